/*
 * Converts between world and canvas units with a single scale, pixelsPerUnit(), around the camera
 * position, which lands on the canvas centre. There is no rotation or axis flip, so a rectangle
 * converts by its two opposite corners alone.
 */
#include "engine/scene/camera.h"

#include <algorithm>

namespace kalvor::engine {

namespace {
constexpr Vec2 kCanvasCenter{kCanvasWidth / 2, kCanvasHeight / 2};
}

Camera::Camera() = default;

// The floor keeps pixelsPerUnit() from dividing by zero.
void Camera::setHalfHeight(float h) { halfHeight_ = std::max(h, 1e-4f); }

Vec2 Camera::worldToCanvas(Vec2 world) const {
  return (world - position()) * pixelsPerUnit() + kCanvasCenter;
}

Vec2 Camera::canvasToWorld(Vec2 canvas) const {
  return (canvas - kCanvasCenter) / pixelsPerUnit() + position();
}

Rect Camera::worldRectToCanvas(const Rect& world) const {
  const Vec2 lo = worldToCanvas(world.min());
  const Vec2 hi = worldToCanvas(world.max());
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Rect Camera::visibleWorldRect() const {
  const float ppu = pixelsPerUnit();
  return Rect::centered(position(), {kCanvasWidth / ppu, kCanvasHeight / ppu});
}

}  // namespace kalvor::engine
