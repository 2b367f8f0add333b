#pragma once

// The account a recovery code was sent for: the reply of "recover_user_confirm".
// The game uses "user_id", "name" (the login user name) and "confirm_code"
// (from now on the password).

#include <optional>
#include <string>

#include "engine/json_record.h"

namespace kalvor::RecoveryCodeConfirm {

struct Data {
  int user_id = 0;
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::optional<std::string> mobile;
  std::optional<std::string> birth_date;
  std::optional<std::string> regdate;
  int gender = 0;
  std::optional<std::string> ref_code;
  std::optional<std::string> agent_ref_code;
  int status = 0;
  std::optional<std::string> confirm_code;
  std::optional<std::string> regtime;
};
KALVOR_JSON_RECORD(Data, Nulls::Keep, user_id, name, email, mobile, birth_date, regdate, gender,
                   ref_code, agent_ref_code, status, confirm_code, regtime)

struct Root {
  Data data;
};
KALVOR_JSON_RECORD(Root, Nulls::Keep, data)

}  // namespace kalvor::RecoveryCodeConfirm
