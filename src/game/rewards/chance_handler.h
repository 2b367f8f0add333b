#pragma once

// A weighted draw over choices: x = u * RatioSum with u uniform in [0, 1);
// the first choice whose running weight total reaches x is run.

#include <vector>

#include "game/rewards/chance_percentage.h"

namespace kalvor {

namespace engine {
class Random;
}

class ChanceHandler {
 public:
  // Draws from platform().random unless another source is given.
  explicit ChanceHandler(std::vector<ChancePercentage> parameters,
                         engine::Random* random = nullptr);

  // Draws once and runs the chosen choice; nothing for an empty list.
  void Execute();
  double RatioSum() const;

  std::vector<ChancePercentage> Parameters;

 private:
  engine::Random* random_;
};

}  // namespace kalvor
