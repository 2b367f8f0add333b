#pragma once

// What the magic machine is making, as "get_remain_timing_assets" answers it.

#include <string>
#include <vector>

#include "engine/json_record.h"

namespace kalvor::MagicMachineData {

struct MagicMachineAsset {
  int asset_id = 0;
  int cnt = 0;             // ready to be claimed; only above 0 is paid out
  double remain_time = 0;  // seconds until the round is complete
  std::string start_time;  // "YYYY-MM-DD HH:MM:SS"
  std::string end_time;
};
KALVOR_JSON_RECORD(MagicMachineAsset, Nulls::Keep, asset_id, cnt, remain_time, start_time, end_time)

struct AssetList {
  std::vector<MagicMachineAsset> asset_list;
};
KALVOR_JSON_RECORD(AssetList, Nulls::Keep, asset_list)

struct AvailableData {
  AssetList data;
};
KALVOR_JSON_RECORD(AvailableData, Nulls::Keep, data)

// Seconds from `start` to `end`, both "YYYY-MM-DD HH:MM:SS"; 0 when either
// does not read.
double SecondsBetween(const std::string& start, const std::string& end);

}  // namespace kalvor::MagicMachineData
