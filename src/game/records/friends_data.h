#pragma once

// The server's friend list (memory only). Only the list shape is relied on;
// a friend's other keys are skipped when read.

#include <optional>
#include <string>
#include <vector>

#include "engine/json_record.h"

namespace kalvor::FriendsData {

struct Friend {
  int user_id = 0;
  std::optional<std::string> name;
};
KALVOR_JSON_RECORD(Friend, Nulls::Keep, user_id, name)

struct RootObject {
  std::vector<Friend> response;
};
KALVOR_JSON_RECORD(RootObject, Nulls::Keep, response)

}  // namespace kalvor::FriendsData
