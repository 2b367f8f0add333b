#pragma once

// The map point whose puzzle was loaded last. The level manager owns one and
// sets both links when it loads a mini-game (its `pointDetails` and
// `pointInformation`); the progress records and the mini-games read the
// point through it. Null links: no puzzle was loaded yet.

#include "game/board/point_model.h"

namespace kalvor {

struct LoadedPoint {
  PointDetails* pointDetails = nullptr;
  PointInformation* pointInformation = nullptr;

  bool isSet() const { return pointDetails != nullptr && pointInformation != nullptr; }
};

}  // namespace kalvor
