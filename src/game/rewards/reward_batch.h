#pragma once

// A batch of rewards handed to the item-collection popup: catalogue assets
// with their amounts, in the order they were added. Adding an asset that is
// already there (same id) adds to its amount.

#include <map>
#include <utility>
#include <vector>

#include "game/records/composite_data.h"
#include "game/records/game_asset_data.h"

namespace kalvor {

struct RewardBatch {
  std::vector<std::pair<GameAssetData::GameAsset, int>> items;
  // The stored pending batch this one is (PlayerInventory::pendingRewards); 0: not stored.
  int pendingId = 0;
  // What each chest gave (by chest id), drawn when the batch was stored; a
  // chest missing here is drawn by the popup.
  std::map<int, CompositeData::Root> drawnChests;
  // Credited already, in the commit that earned it (a reward message's
  // composite, paid with the server's allocation): the popup shows and flies
  // it, and collect credits nothing.
  bool credited = false;

  void Add(const GameAssetData::GameAsset& asset, int amount) {
    for (auto& [a, n] : items)
      if (a.id == asset.id) {
        n += amount;
        return;
      }
    items.emplace_back(asset, amount);
  }
  bool empty() const { return items.empty(); }
  std::size_t size() const { return items.size(); }
};

}  // namespace kalvor
