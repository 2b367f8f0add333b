#pragma once

// MiniGameBoard: one mini-game's board under its screen layer. The level
// manager makes a board from the registered builder of the puzzle type when
// the game is loaded, and destroys it (with everything it started) when the
// map is loaded again. Each mini-game derives its controller from it.

#include <functional>
#include <memory>

#include "game/board/loaded_point.h"
#include "game/shell/screen.h"

namespace kalvor {

class MiniGameBoard : public Screen {
 public:
  using Screen::Screen;
  // Wakpad's continue and final-result actions; other boards ignore them.
  virtual void ContinueGame() {}
  virtual void GiveUp() {}
  // The count the level reward is based on (VocabPass: its rewardMultiplier;
  // Wakpad: its score, the words solved); 0 for boards that pay none.
  virtual int RewardCount() const { return 0; }
};

// Builds a board under `layerRoot` (its root becomes the layer's first child);
// the board reads its level from `point`.
using BoardBuilder = std::function<std::unique_ptr<MiniGameBoard>(
    ShellContext context, engine::Node& layerRoot, LoadedPoint point)>;

}  // namespace kalvor
