#pragma once

// MiniGameResult: what a finished mini-game hands on, as one value. The
// board's finish step books it and the victory popup and the level reward
// read only this; nothing downstream asks the registry which point or board
// it was.

#include "game/board/loaded_point.h"
#include "game/core/shared_enums.h"

namespace kalvor {

struct MiniGameResult {
  int starsClaimed = 0;  // the stars the point holds now
  int starsBefore = 0;   // the stars it held before this game
  int starTotal = 0;     // the stars the point can hold (the kind's star scale)
  int rewardCount = 0;   // what the reward rule counts (VocabPass: words needed)
  LoadedPoint point;     // the map point that was played (ids: the map owns it)
  PuzzleType puzzleType = PuzzleType::None;
  // The stars this game adds to the player's count.
  int newStars() const { return starsClaimed > starsBefore ? starsClaimed - starsBefore : 0; }

  // A one-star game (VocabPass, VocabDoor) won: one star now, none before, one
  // in all. A one-star point is played once: it becomes a checkpoint when won.
  static MiniGameResult OneStarWon(PuzzleType type, LoadedPoint point, int rewardCount) {
    return {1, 0, 1, rewardCount, point, type};
  }
};

}  // namespace kalvor
