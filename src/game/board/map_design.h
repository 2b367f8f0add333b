#pragma once

// The authored design of one stair's map (content/maps/stair_NN.json): its
// points in order (id = index) with their world positions, links and
// details, and the camera bounds. The map is 10 units wide, x from -5 to 5;
// y grows upward from 0 to `height`.

#include <optional>
#include <string>
#include <vector>

#include "engine/json_record.h"
#include "game/board/point_model.h"
#include "game/board/pre_define_dice_for_tutorials.h"

namespace kalvor {

struct MapPointDesign {
  float x = 0;
  float y = 0;
  PointInformation pointInformation;
  PointDetails pointDetails;
  // The name the tutorial looks the point up by ("Level_Button_07"); empty: none.
  std::string objectName;
  std::optional<PreDefineDiceForTutorials> preDefineDice;
};
KALVOR_JSON_RECORD(MapPointDesign, Nulls::Omit, x, y, pointInformation, pointDetails, objectName,
                   preDefineDice)

struct MapDesign {
  int mapId = 0;  // the stair number
  float height = 0;
  float TopBound = 0;  // highest camera centre
  float BotBound = 0;  // lowest camera centre
  std::vector<MapPointDesign> points;
};
KALVOR_JSON_RECORD(MapDesign, Nulls::Keep, mapId, height, TopBound, BotBound, points)

}  // namespace kalvor
