#pragma once

// Messages received from the server, stored under "serverMessages". Written
// and read with null values left out.

#include <optional>
#include <string>
#include <vector>

#include "engine/json_record.h"

namespace kalvor::ServerMessages {

struct Response {
  int id = 0;  // identifies the message when lists are merged
  int user_id = 0;
  std::optional<std::string> title;
  std::optional<std::string> msg;
  std::optional<std::string> reg_date;
  std::optional<std::string> regtime;
  int user_reg = 0;
  int is_read = 0;  // 0 = unread
  std::optional<std::string> expire_date;
  std::optional<std::string> evnt_usr_reward_his_id;
  int file_id = 0;
  int show_frame = 0;
  std::optional<std::string> action;
  int frame_file_id = 0;
};
KALVOR_JSON_RECORD(Response, Nulls::Omit, id, user_id, title, msg, reg_date, regtime, user_reg,
                   is_read, expire_date, evnt_usr_reward_his_id, file_id, show_frame, action,
                   frame_file_id)

struct RootObject {
  std::vector<Response> response;
};
KALVOR_JSON_RECORD(RootObject, Nulls::Omit, response)

}  // namespace kalvor::ServerMessages
