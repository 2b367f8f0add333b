#pragma once

// The one way a batch of rewards becomes pending ("PendingRewards") and comes
// back from the store: its chests are drawn as it is stored, so the batch on
// disk holds what each chest gave and a restart shows and credits the same.

#include <string_view>

#include "game/records/pending_rewards.h"
#include "game/rewards/reward_batch.h"

namespace kalvor {

class PendingBatches {
 public:
  // Draws the batch's chests into `batch.drawnChests`, stores the batch with
  // them (inside the caller's step) and sets `batch.pendingId`; 0 when there
  // is no inventory or the store refused.
  static int Store(RewardBatch& batch, std::string_view source);
  // A stored batch as the collection popup shows it; assets the catalogue
  // does not know are left out (and stay stored).
  static RewardBatch Reopen(const PendingRewardBatch& stored);
};

}  // namespace kalvor
