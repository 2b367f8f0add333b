#pragma once

// The item balances, stored under "inventoryData".

#include <vector>

#include "engine/json_record.h"
#include "game/records/game_asset_data.h"

namespace kalvor::InventoryData {

// One inventory entry: which item, and its balance.
struct Data {
  GameAssetData::GameAsset PlayerAsset;
  int Quantity = 0;
};
KALVOR_JSON_RECORD(Data, Nulls::Keep, PlayerAsset, Quantity)

struct RootObject {
  std::vector<Data> data;
};
KALVOR_JSON_RECORD(RootObject, Nulls::Keep, data)

}  // namespace kalvor::InventoryData
