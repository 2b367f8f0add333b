#pragma once

// The map record, stored under "MapsAndTowersData": one entry per map ever
// loaded. The board writes it; the palace reads it to light the stairs and to
// open the doors.

#include <vector>

#include "engine/json_record.h"
#include "game/board/point_model.h"

namespace kalvor {

struct MapData {
  int mapId = 0;
  int lastActivePoint = 0;
  int maxStars = 0;
  int requireStars = 0;  // the VocabPass points: the stars the door asks for
  int claimedStars = 0;
  std::vector<PointCondition> pointConditions;  // one per point, in point order
  // A roll paid for whose walk from lastActivePoint has not landed yet: the
  // steps still to walk (0: none). Stored with the roll's spend, cleared
  // with the landing, so a restart walks what was paid for.
  int walkSteps = 0;
};
KALVOR_JSON_RECORD(MapData, Nulls::Keep, mapId, lastActivePoint, maxStars, requireStars,
                   claimedStars, pointConditions, walkSteps)

struct MapsAndTowersData {
  std::vector<::kalvor::MapData> MapData;  // qualified: the member shares the type's name
};
KALVOR_JSON_RECORD(MapsAndTowersData, Nulls::Keep, MapData)

}  // namespace kalvor
