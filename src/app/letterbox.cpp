/*
 * Finds the largest uniform scale at which the canvas fits the output, centres it, and converts
 * points both ways through one transform.
 */
#include "app/letterbox.h"

#include <algorithm>

#include "engine/scene/space.h"

namespace kalvor::app {

using engine::kCanvasHeight;
using engine::kCanvasWidth;

Letterbox Letterbox::fit(float outputWidth, float outputHeight) {
  Letterbox box;
  // At least one pixel a side keeps the scale above zero, so the transform can be inverted.
  box.outputWidth = std::max(outputWidth, 1.f);
  box.outputHeight = std::max(outputHeight, 1.f);
  // The tighter side decides; the other one gets the bars.
  box.scale = std::min(box.outputWidth / kCanvasWidth, box.outputHeight / kCanvasHeight);
  box.offsetX = (box.outputWidth - kCanvasWidth * box.scale) / 2;
  box.offsetY = (box.outputHeight - kCanvasHeight * box.scale) / 2;
  return box;
}

engine::Transform2D Letterbox::canvasToScreen() const {
  engine::Transform2D t;
  t.a = scale;
  t.d = -scale;
  t.tx = offsetX;
  // Canvas y = 0 lands on the bottom edge of the area.
  t.ty = offsetY + kCanvasHeight * scale;
  return t;
}

engine::Vec2 Letterbox::screenToCanvas(engine::Vec2 s) const {
  return canvasToScreen().inverse().apply(s);
}

engine::Rect Letterbox::screenRect() const {
  return {offsetX, offsetY, kCanvasWidth * scale, kCanvasHeight * scale};
}

}  // namespace kalvor::app
