/*
 * Runs one of several weighted choices, found by taking the weights in turn off a random share of
 * their sum.
 */
#include "game/rewards/chance_handler.h"

#include <utility>

#include "engine/random.h"
#include "game/core/handy_logger.h"
#include "game/core/platform.h"

namespace kalvor {

ChanceHandler::ChanceHandler(std::vector<ChancePercentage> parameters, engine::Random* random)
    : Parameters(std::move(parameters)), random_(random != nullptr ? random : platform().random) {}

double ChanceHandler::RatioSum() const {
  double sum = 0;
  for (const auto& choice : Parameters) sum += choice.Ratio;
  return sum;
}

void ChanceHandler::Execute() {
  if (Parameters.empty()) return;
  if (random_ == nullptr) {
    HandyLogger::Reference().Log("ChanceHandler: no random source; nothing drawn");
    return;
  }
  // With weights 70 and 30 and a unit draw of 0.8, x starts at 80, falls to 10, then to -20, so
  // the second choice runs.
  double x = random_->unit() * RatioSum();
  for (auto& choice : Parameters) {
    x -= choice.Ratio;
    // Less-or-equal: a draw of exactly 0 picks the first choice even at weight 0.
    if (x <= 0) {
      // An empty function is allowed; the draw is then spent without effect.
      if (choice.Func) choice.Func();
      return;
    }
  }
}

}  // namespace kalvor
