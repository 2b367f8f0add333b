#pragma once

// The replies of a message's reward ("get_event_user_reward_history_info_by_id")
// and of a voucher ("assign_ticket_reward").

#include <optional>
#include <string>
#include <vector>

#include "engine/json_record.h"

namespace kalvor::RewardDetailsData {

struct Member {
  int cmp_asset_id = 0;
  int asset_id = 0;
  int to_qty = 0;
};
KALVOR_JSON_RECORD(Member, Nulls::Keep, cmp_asset_id, asset_id, to_qty)

struct Data {
  int asset_id = 0;
  int qty = 0;
  int asset_id_is_composite = 0;
  std::vector<Member> cmp_list;
  std::optional<std::string> id;  // the allocation, written to the log
};
KALVOR_JSON_RECORD(Data, Nulls::Keep, asset_id, qty, asset_id_is_composite, cmp_list, id)

struct RootObject {
  std::vector<Data> response;
};
KALVOR_JSON_RECORD(RootObject, Nulls::Keep, response)

}  // namespace kalvor::RewardDetailsData

namespace kalvor::VoucherData {

struct Prize {
  int asset_id = 0;
  int qty = 0;
};
KALVOR_JSON_RECORD(Prize, Nulls::Keep, asset_id, qty)

struct RootObject {
  std::vector<Prize> data;
};
KALVOR_JSON_RECORD(RootObject, Nulls::Keep, data)

}  // namespace kalvor::VoucherData
