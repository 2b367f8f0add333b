#include "app/letterbox.h"

#include <algorithm>

#include "engine/scene/space.h"

namespace kalvor::app {

using engine::kCanvasHeight;
using engine::kCanvasWidth;

Letterbox Letterbox::fit(float outputWidth, float outputHeight) {
  Letterbox box;
  box.outputWidth = std::max(outputWidth, 1.f);
  box.outputHeight = std::max(outputHeight, 1.f);
  box.scale = std::min(box.outputWidth / kCanvasWidth, box.outputHeight / kCanvasHeight);
  box.offsetX = (box.outputWidth - kCanvasWidth * box.scale) / 2;
  box.offsetY = (box.outputHeight - kCanvasHeight * box.scale) / 2;
  return box;
}

engine::Vec2 Letterbox::canvasToScreen(engine::Vec2 c) const {
  return {offsetX + c.x * scale, offsetY + (kCanvasHeight - c.y) * scale};
}

engine::Vec2 Letterbox::screenToCanvas(engine::Vec2 s) const {
  return {(s.x - offsetX) / scale, kCanvasHeight - (s.y - offsetY) / scale};
}

engine::Rect Letterbox::screenRect() const {
  return {offsetX, offsetY, kCanvasWidth * scale, kCanvasHeight * scale};
}

}  // namespace kalvor::app
