#pragma once

// The unbalanced ledger, stored under "UnbalancedData": item changes still to
// be reported to the server. One entry per asset id, never removed.

#include <optional>
#include <string>
#include <vector>

#include "engine/json_record.h"

namespace kalvor::UnbalancedData {

struct Data {
  int user_id = 0;  // account id when the entry was created
  int asset_id = 0;
  int qty = 0;       // after a decrease: the new balance, plus every increase since
  int qty_used = 0;  // total spent since the entry was created
};
KALVOR_JSON_RECORD(Data, Nulls::Keep, user_id, asset_id, qty, qty_used)

struct RootObject {
  std::vector<Data> data;
  std::optional<std::vector<std::string>> next_service;  // null until the ledger is first sent
  int user_id = 0;
};
KALVOR_JSON_RECORD(RootObject, Nulls::Keep, data, next_service, user_id)

}  // namespace kalvor::UnbalancedData
