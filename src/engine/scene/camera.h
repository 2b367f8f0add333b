// Camera: the orthographic view of the world layers. Its view is centred on
// its position and spans 2 x halfHeight world units from bottom to top of the
// canvas; the width follows the canvas aspect (1080 : 1920).
//
// The camera's position lives in a node of its own (not on any layer), so
// tweens and routines can move and own it like any node.
#pragma once

#include "engine/scene/geometry.h"
#include "engine/scene/node.h"
#include "engine/scene/space.h"

namespace kalvor::engine {

class Camera {
 public:
  // The half-height at which the view is exactly kWorldWidth units wide.
  static constexpr float kDefaultHalfHeight = kWorldWidth * kCanvasHeight / kCanvasWidth / 2;

  Camera();

  Vec2 position() const { return node_.position(); }
  void setPosition(Vec2 p) { node_.setPosition(p); }
  float halfHeight() const { return halfHeight_; }
  void setHalfHeight(float h);  // kept above 0
  Node& node() { return node_; }

  // Canvas units per world unit.
  float pixelsPerUnit() const { return kCanvasHeight / (2 * halfHeight_); }
  Vec2 worldToCanvas(Vec2 world) const;
  Vec2 canvasToWorld(Vec2 canvas) const;
  Rect worldRectToCanvas(const Rect& world) const;
  // The part of the world on view.
  Rect visibleWorldRect() const;

 private:
  Node node_{"Camera"};
  float halfHeight_ = kDefaultHalfHeight;
};

}  // namespace kalvor::engine
