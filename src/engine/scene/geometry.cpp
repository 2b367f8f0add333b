/*
 * Builds, inverts, chains and applies 2D affine maps, with a, b as the image of the x axis and c,
 * d as that of the y axis.
 */
#include "engine/scene/geometry.h"

#include <algorithm>
#include <numbers>

namespace kalvor::engine {

Transform2D Transform2D::fromTRS(Vec2 position, float rotationDegrees, Vec2 scale) {
  Transform2D t;
  // Skipping the trigonometry leaves unrotated maps free of rounding. For 90 degrees and scale (2,
  // 1), b is 2 and c is -1, so (1, 0) maps to about (0, 2).
  if (rotationDegrees == 0) {
    t.a = scale.x;
    t.d = scale.y;
  } else {
    const double r = rotationDegrees * std::numbers::pi / 180.0;
    const float cs = static_cast<float>(std::cos(r));
    const float sn = static_cast<float>(std::sin(r));
    t.a = cs * scale.x;
    t.b = sn * scale.x;
    t.c = -sn * scale.y;
    t.d = cs * scale.y;
  }
  t.tx = position.x;
  t.ty = position.y;
  return t;
}

Transform2D Transform2D::inverse() const {
  const float det = a * d - b * c;
  // A tiny scale counts as singular too: 1e-7 on both axes gives about 1e-14.
  if (std::fabs(det) <= 1e-12f) return {};
  Transform2D r;
  r.a = d / det;
  r.b = -b / det;
  r.c = -c / det;
  r.d = a / det;
  // The old translation must pass through the inverted linear part, so r.a to r.d are set first.
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  return r;
}

Transform2D Transform2D::operator*(const Transform2D& o) const {
  Transform2D r;
  r.a = a * o.a + c * o.b;
  r.b = b * o.a + d * o.b;
  r.c = a * o.c + c * o.d;
  r.d = b * o.c + d * o.d;
  r.tx = a * o.tx + c * o.ty + tx;
  r.ty = b * o.tx + d * o.ty + ty;
  return r;
}

Rect Transform2D::applyRect(const Rect& r) const {
  // Rotation can make any corner the extreme one, so all four are mapped.
  const Vec2 corners[4] = {apply({r.x, r.y}), apply({r.x + r.width, r.y}),
                           apply({r.x, r.y + r.height}), apply({r.x + r.width, r.y + r.height})};
  Vec2 lo = corners[0];
  Vec2 hi = corners[0];
  for (const Vec2& p : corners) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

}  // namespace kalvor::engine
