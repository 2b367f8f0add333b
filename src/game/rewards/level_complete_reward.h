#pragma once

// LevelCompleteReward: what a finished puzzle pays besides its stars, by the
// reward rule of its kind.

#include <optional>

#include "game/board/point_model.h"
#include "game/core/mini_game_result.h"
#include "game/rewards/reward_batch.h"

namespace kalvor {

class LevelCompleteReward {
 public:
  // Coins per needed word of a VocabPass board, by the point's difficulty.
  static int VocabPassCoinsPerWord(PuzzleDifficulty difficulty);

  // The rewards of a finished game. The count-based rules count the result's
  // rewardCount; Wakpad's pays only when the point's stored record gained
  // stars (read before the popup rolls it over). An asset missing from the
  // catalogue is left out, with a log line. No point: nothing.
  RewardBatch GetRewardsAmount(const MiniGameResult& result);
  // The same for a point whose game counted `rewardCount`.
  RewardBatch GetRewardsAmount(const PointDetails& details, const PointInformation& information,
                               int rewardCount = 0);

  RewardBatch levelRewardItems;

  // What the finish step credited for the win of `point` (the coins paid, the
  // chests stored as the pending batch `pendingId`), kept for the victory
  // popup, which then only shows it. One win is kept: a new one replaces it.
  static void KeepCredited(const PointInformation* point, RewardBatch credited);
  // The credited rewards of `point`'s win, taken (once); none for another point.
  static std::optional<RewardBatch> TakeCredited(const PointInformation* point);
};

}  // namespace kalvor
