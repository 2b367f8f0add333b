#pragma once

// OnUserClick: touches on the map. A checkpoint takes the piece there for
// free (and a puzzle checkpoint acts); a puzzle point under the piece acts,
// or asks for a ticket when its machine is inactive. Touches during a walk,
// over an open popup or outside the map state are ignored. The stairs
// screen's doors are the palace's.

#include "game/board/map_point.h"

namespace kalvor {

class MapController;

class OnUserClick {
 public:
  explicit OnUserClick(MapController& map) : map_(map) {}

  // A touch on a point's plate or on its machine.
  void CheckClickResult(MapPoint& point);
  void CheckTutorialsActions();
  bool TouchesAllowed() const;

 private:
  MapController& map_;
};

}  // namespace kalvor
