#pragma once

// LevelCompleteReward: what a finished puzzle pays besides its stars, by the
// point's puzzle type.

#include "game/board/point_model.h"
#include "game/rewards/reward_batch.h"

namespace kalvor {

class LevelCompleteReward {
 public:
  static constexpr int kVocabDoorCoins = 250;
  static constexpr int kWakpadCoinsPerWord = 3;

  // Coins per needed word of a VocabPass board, by the point's difficulty.
  static int VocabPassCoinsPerWord(PuzzleDifficulty difficulty);

  // The rewards of the current puzzle. Wakpad reads the point's stored
  // record (before the popup rolls it over) and the board's score; VocabPass
  // the board's rewardMultiplier. An asset missing from the catalogue is
  // left out, with a log line.
  RewardBatch GetRewardsAmount(const PointDetails& details, const PointInformation& information);

  RewardBatch levelRewardItems;
};

}  // namespace kalvor
