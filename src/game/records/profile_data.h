#pragma once

// The account profile, stored under "profileData" (encrypted at rest: it holds
// the password). The same text is uploaded for account recovery, so the keys
// and their order stay as they are.

#include <optional>
#include <string>

#include "engine/json_record.h"

namespace kalvor::ProfileData {

struct Response {
  int user_id = 0;  // 0 until an account exists
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::optional<std::string> mobile;
  std::optional<std::string> birth_date;
  std::optional<std::string> regdate;
  std::optional<std::string> regtime;
  std::optional<std::string> last_login_date_time;
  int gender = 0;  // -1 when not given
  int is_login = 0;
  std::optional<std::string> ref_code;  // empty: the player has no account yet
  std::optional<std::string> agent_ref_code;
  int status = 0;
  int is_complete = 0;
  int tutorial_level = 0;
};
KALVOR_JSON_RECORD(Response, Nulls::Keep, user_id, username, password, name, email, mobile,
                   birth_date, regdate, regtime, last_login_date_time, gender, is_login, ref_code,
                   agent_ref_code, status, is_complete, tutorial_level)

struct RootObject {
  Response response;
};
KALVOR_JSON_RECORD(RootObject, Nulls::Keep, response)

}  // namespace kalvor::ProfileData
