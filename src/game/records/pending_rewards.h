#pragma once

// Rewards handed to the player but not yet collected, stored under
// "PendingRewards": each batch the collection popup shows is written in the
// same commit as the step that earned it (a point taken, a win) and removed
// in the commit that credits it, so a kill between the two reopens the
// popup with the same batch after a restart. A chest is drawn when its batch
// is stored, so a restart shows and credits what the chest gave.

#include <string>
#include <vector>

#include "engine/json_record.h"

namespace kalvor {

struct PendingRewardItem {
  int asset_id = 0;
  int amount = 0;
};
KALVOR_JSON_RECORD(PendingRewardItem, Nulls::Keep, asset_id, amount)

// What one chest of a batch gave (its items and amounts).
struct PendingChestDraw {
  int chest_id = 0;
  std::vector<PendingRewardItem> contents;
};
KALVOR_JSON_RECORD(PendingChestDraw, Nulls::Keep, chest_id, contents)

struct PendingRewardBatch {
  int id = 0;  // unique over the record's life; 0 is never used
  std::string source;
  std::vector<PendingRewardItem> items;
  // A chest of `items` without a draw here (a batch stored before chests were
  // drawn with it) is drawn when shown.
  std::vector<PendingChestDraw> chests;
};
KALVOR_JSON_RECORD(PendingRewardBatch, Nulls::Keep, id, source, items, chests)

struct PendingRewards {
  int nextId = 1;
  std::vector<PendingRewardBatch> batches;
};
KALVOR_JSON_RECORD(PendingRewards, Nulls::Keep, nextId, batches)

}  // namespace kalvor
