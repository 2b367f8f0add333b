#pragma once

#include "engine/scene/geometry.h"

namespace kalvor::app {

// Fits the portrait canvas (origin bottom-left, y up) into an output of
// width x height pixels (origin top-left, y down), centred, keeping its
// shape; the rest is bars.
struct Letterbox {
  float scale = 1;  // output pixels per canvas unit
  float offsetX = 0;
  float offsetY = 0;
  float outputWidth = 0;
  float outputHeight = 0;

  static Letterbox fit(float outputWidth, float outputHeight);

  // What the renderer draws through, and its inverse for pointer events.
  engine::Transform2D canvasToScreen() const;
  engine::Vec2 screenToCanvas(engine::Vec2 screen) const;
  // The canvas area in output pixels.
  engine::Rect screenRect() const;
};

}  // namespace kalvor::app
