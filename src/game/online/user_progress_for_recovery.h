#pragma once

// The progress snapshot: the whole game state as one record, uploaded after a
// login and a saved e-mail, downloaded by a recovery. Except the profile,
// every member is the text of one stored key carried as a JSON string, so the
// records inside travel exactly as the device stored them. An absent stored
// key travels as empty text.

#include <optional>
#include <string>

#include "engine/json_record.h"
#include "game/records/profile_data.h"

namespace kalvor::UserProgressForRecovery {

struct AllProcessData {
  std::optional<ProfileData::RootObject> profile;  // "profileData", as a record
  std::optional<std::string> inventory;            // "inventoryData"
  std::optional<std::string> unbalancedData;       // "UnbalancedData"
  std::optional<std::string> map;                  // "MapsAndTowersData"
  std::optional<std::string> progress;             // "ProgressData"
  std::optional<std::string> vocabPass;            // "VpUsedHintsData"
  std::optional<std::string> wakpad;               // "WakpadProgressData"
  std::optional<std::string> tutorial;             // "TutorialProgressData"
  int thePlayerVoted = 0;                          // "ThePlayerVoted"
};
KALVOR_JSON_RECORD(AllProcessData, Nulls::Keep, profile, inventory, unbalancedData, map, progress,
                   vocabPass, wakpad, tutorial, thePlayerVoted)

struct Response {
  int id = 0;
  int user_id = 0;
  int current_stair_number = 0;
  int current_tower_number = 0;
  int current_point_on_map_number = 0;
  int tutorial_is_complete = 0;
  int tutorial_level = 0;
  int tutorial_step = 0;
  AllProcessData other_settings;
  std::optional<std::string> reg_date_g;  // the server's; sent as null
  std::optional<std::string> reg_date_j;
};
KALVOR_JSON_RECORD(Response, Nulls::Keep, id, user_id, current_stair_number, current_tower_number,
                   current_point_on_map_number, tutorial_is_complete, tutorial_level, tutorial_step,
                   other_settings, reg_date_g, reg_date_j)

// The download's reply.
struct Root {
  Response response;
};
KALVOR_JSON_RECORD(Root, Nulls::Keep, response)

}  // namespace kalvor::UserProgressForRecovery
