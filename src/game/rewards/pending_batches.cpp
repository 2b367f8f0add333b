/*
 * Converts between a RewardBatch and the form the inventory stores. Store lists the items, draws
 * the contents of each composite one and records the draw both in the batch and in the stored
 * lists; Reopen rebuilds a batch with the same draws from a stored record and draws nothing
 * itself.
 */
#include "game/rewards/pending_batches.h"

#include <string>
#include <vector>

#include "game/core/handy_logger.h"
#include "game/records/asset_finder.h"
#include "game/records/player_inventory.h"
#include "game/rewards/chests_content_handler.h"

namespace kalvor {

namespace {

// The player's item is preferred over the catalogue entry with the same id; null when neither
// knows it.
const GameAssetData::GameAsset* AssetOf(int id) {
  if (const auto* item = AssetFinder::FindPlayerItemByID(id)) return &item->PlayerAsset;
  return AssetFinder::FindAssetByID(id);
}

}  // namespace

int PendingBatches::Store(RewardBatch& batch, std::string_view source) {
  PlayerInventory* inventory = PlayerInventory::refrence;
  // Returns before any chest is drawn, so the batch is left as it was.
  if (!inventory) return 0;
  std::vector<PendingRewardItem> items;
  std::vector<PendingChestDraw> chests;
  for (const auto& [asset, amount] : batch.items) {
    items.push_back({asset.id, amount});
    if (asset.is_composite != 1) continue;
    // A reference into the batch: the draw lands there first and is then copied for the store, so
    // the two cannot differ.
    CompositeData::Root& drawn = batch.drawnChests[asset.id];
    drawn = ChestsContentHandler::GetChestContentByID(asset.id);
    PendingChestDraw draw;
    draw.chest_id = asset.id;
    for (const CompositeData::Composite& entry : drawn.response)
      draw.contents.push_back({entry.asset_id, entry.qty});
    chests.push_back(std::move(draw));
  }
  batch.pendingId = inventory->AddPendingRewards(std::move(items), source, std::move(chests));
  return batch.pendingId;
}

RewardBatch PendingBatches::Reopen(const PendingRewardBatch& stored) {
  RewardBatch batch;
  batch.pendingId = stored.id;
  for (const PendingRewardItem& item : stored.items) {
    const GameAssetData::GameAsset* asset = AssetOf(item.asset_id);
    if (!asset) {
      HandyLogger::Reference().Log("Pending reward of unknown asset " +
                                   std::to_string(item.asset_id) + " is kept");
      continue;
    }
    batch.Add(*asset, item.amount);
  }
  // Runs apart from the items, so the draw of a chest skipped above is still restored.
  for (const PendingChestDraw& draw : stored.chests) {
    CompositeData::Root& drawn = batch.drawnChests[draw.chest_id];
    drawn.response.clear();
    for (const PendingRewardItem& entry : draw.contents) {
      CompositeData::Composite member;
      member.cmp_asset_id = draw.chest_id;
      member.asset_id = entry.asset_id;
      member.qty = entry.amount;
      drawn.response.push_back(member);
    }
  }
  return batch;
}

}  // namespace kalvor
