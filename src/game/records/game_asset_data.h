#pragma once

// The catalogue asset record: the `PlayerAsset` of an inventory entry and one
// element of the server's catalogue reply. Missing texts are written as null.

#include <optional>
#include <string>
#include <vector>

#include "engine/json_record.h"

namespace kalvor::GameAssetData {

// `main_type` of a secret item: a composite whose member is revealed on the map.
inline constexpr int kSecretItemMainType = 13;

struct GameAsset {
  int id = 0;
  std::optional<std::string> name;        // the item name the game looks items up by
  std::optional<std::string> local_name;  // Persian display name
  int enable = 0;
  int main_type = 0;
  int file_id = 0;
  int is_composite = 0;
};
KALVOR_JSON_RECORD(GameAsset, Nulls::Keep, id, name, local_name, enable, main_type, file_id,
                   is_composite)

// The catalogue (memory only); the server's catalogue reply has this form.
struct Root {
  std::vector<GameAsset> response;
};
KALVOR_JSON_RECORD(Root, Nulls::Keep, response)

}  // namespace kalvor::GameAssetData
