#pragma once

// One point of the loaded map: its two design parts, where it stands, and
// the nodes that draw it. Points are owned by the map controller and keep
// their address while the map is loaded (the flow holds links to them).

#include <optional>
#include <string>

#include "engine/scene/geometry.h"
#include "engine/scene/node.h"
#include "game/board/loaded_point.h"
#include "game/board/point_model.h"
#include "game/board/pre_define_dice_for_tutorials.h"

namespace kalvor {

struct MapPoint {
  PointInformation pointInformation;
  PointDetails pointDetails;
  engine::Vec2 position;
  std::string objectName;
  std::optional<PreDefineDiceForTutorials> preDefineDice;
  // The point's node (tag "Points"), its item picture and its machine (tag "Machine").
  engine::NodeRef node;
  engine::NodeRef item;
  engine::NodeRef machine;
  bool portalEffectShown = false;
  // The catalogue asset a secret-item point shows (0: none).
  int secretAssetId = 0;

  int id() const { return pointInformation.pointId; }
  const std::vector<int>& links() const { return pointInformation.nextPoint; }
  Condition condition() const { return pointInformation.pointCondition.condition; }
  bool isCheckPoint() const { return pointInformation.pointCondition.checkPoint; }
  LoadedPoint loaded() { return {&pointDetails, &pointInformation}; }
};

}  // namespace kalvor
