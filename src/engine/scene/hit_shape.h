// The touch area of a node, in the node's local units, centred on its pivot
// plus an offset.
#pragma once

#include "engine/scene/geometry.h"

namespace kalvor::engine {

struct HitShape {
  enum class Kind { Rectangle, Circle };
  Kind kind = Kind::Rectangle;
  Vec2 size;         // rectangle size; {0, 0} uses the node's size()
  float radius = 0;  // circle radius; 0 uses half the smaller side of size()
  Vec2 offset;

  static HitShape rectangle(Vec2 size = {}, Vec2 offset = {}) {
    return {Kind::Rectangle, size, 0, offset};
  }
  static HitShape circle(float radius = 0, Vec2 offset = {}) {
    return {Kind::Circle, {}, radius, offset};
  }
};

}  // namespace kalvor::engine
