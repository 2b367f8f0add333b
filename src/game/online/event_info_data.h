/*
 * Plain records for the decoded replies, with no logic of their own. Each of the three namespaces
 * wraps its row type in a RootObject whose data list holds the rows, so the same wrapper name
 * stands for a different reply depending on the namespace.
 */
#pragma once

// The events replies: the active events ("get_active_event_info"), an
// event's rank rewards ("event_reward") and a leaderboard
// ("get_total_winner_leader_board", "get_weekly_leader_board").

#include <optional>
#include <string>
#include <vector>

#include "engine/json_record.h"

namespace kalvor::EventInfoData {

struct Event {
  int id = 0;
  // Unset and empty stay distinct in the optional strings, while the numbers start at 0, so one
  // that was not filled in looks like a real 0.
  std::optional<std::string> name;
  std::optional<std::string> local_name;
  std::optional<std::string> from_date;
  std::optional<std::string> to_date;
  int asset_id = 0;
  int file_pic_id = 0;
  int file_icon_id = 0;
  int prnt_id = 0;  // 1 main, 2 weekly, other: side
};
// A field added to the struct has to be named here too.
KALVOR_JSON_RECORD(Event, Nulls::Keep, id, name, local_name, from_date, to_date, asset_id,
                   file_pic_id, file_icon_id, prnt_id)

struct RootObject {
  std::vector<Event> data;
  std::optional<std::string> jalaliCurrentDate;
  std::optional<std::string> timeInMss;
};
KALVOR_JSON_RECORD(RootObject, Nulls::Keep, data, jalaliCurrentDate, timeInMss)

}  // namespace kalvor::EventInfoData

namespace kalvor::EventRewardsData {

struct Rewards {
  int from_row = 0;
  int to_row = 0;
  int asset_id = 0;
  int qty = 0;
};
KALVOR_JSON_RECORD(Rewards, Nulls::Keep, from_row, to_row, asset_id, qty)

struct RootObject {
  std::vector<Rewards> data;
};
KALVOR_JSON_RECORD(RootObject, Nulls::Keep, data)

}  // namespace kalvor::EventRewardsData

namespace kalvor::LeaderBoardData {

struct Row {
  int rank = 0;
  int cnt = 0;
  int user_id = 0;
  std::optional<std::string> profile_name;
};
KALVOR_JSON_RECORD(Row, Nulls::Keep, rank, cnt, user_id, profile_name)

struct RootObject {
  std::vector<Row> data;
};
KALVOR_JSON_RECORD(RootObject, Nulls::Keep, data)

}  // namespace kalvor::LeaderBoardData
