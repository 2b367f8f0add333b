#pragma once

// Lookups by id and by name over the catalogue and the inventory of the
// running records store. Each returns the first match in list order, or null;
// names match exactly, case and spaces included.

#include <string_view>

#include "game/records/game_asset_data.h"
#include "game/records/inventory_data.h"

namespace kalvor {

class AssetFinder {
 public:
  static GameAssetData::GameAsset* FindAssetByID(int id);
  static GameAssetData::GameAsset* FindAssetByName(std::string_view assetName);
  static InventoryData::Data* FindPlayerItemByID(int id);
  static InventoryData::Data* FindPlayerItemByName(std::string_view itemName);
};

}  // namespace kalvor
