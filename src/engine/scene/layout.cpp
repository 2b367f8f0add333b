/*
 * Places a node's children in a row, a column or a grid by writing their local positions, and
 * hashes the inputs that call for placing them again. Both jobs pick children by the same test, so
 * the hash covers just the children that get placed. Coordinates are local to the parent, with its
 * pivot at 0 and y growing upward. Nothing is kept here between calls.
 */
#include "engine/scene/layout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/scene/node.h"

namespace kalvor::engine {

namespace {

// Padded rectangle in the parent's local units, top being the larger y. When padding exceeds the
// parent's width, width() gives 0 instead of a negative.
struct Area {
  float left, right, top, bottom;
  float width() const { return std::max(0.0f, right - left); }
  float centerX() const { return (left + right) / 2; }
  float centerY() const { return (top + bottom) / 2; }
};

// Start of a block of the given extent along x (left edge) by alignment.
float blockLeft(const Area& a, float extent, LayoutAlign align) {
  switch (align) {
    case LayoutAlign::Start:
      return a.left;
    case LayoutAlign::End:
      return a.right - extent;
    case LayoutAlign::Center:
      break;
  }
  return a.centerX() - extent / 2;
}

// Top edge of a block of the given extent along y by alignment.
float blockTop(const Area& a, float extent, LayoutAlign align) {
  switch (align) {
    case LayoutAlign::Start:
      return a.top;
    case LayoutAlign::End:
      // The result is a top edge, so a block resting on the bottom starts its own height above it:
      // bottom -50 and extent 30 give -20.
      return a.bottom + extent;
    case LayoutAlign::Center:
      break;
  }
  return a.centerY() + extent / 2;
}

// Room a child takes in a row or column. The absolute value keeps a mirrored child, scale -1, from
// taking negative room; rotation is not counted.
Vec2 footprint(const Node& n) {
  const Vec2 s = n.size();
  return {std::fabs(s.x * n.scale().x), std::fabs(s.y * n.scale().y)};
}

bool laidOut(const Node& child) {
  return child.activeSelf() && !child.destroyed() && !child.ignoresLayout();
}

void mix(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }
void mix(std::size_t& h, float v) { mix(h, std::hash<float>{}(v)); }
void mix(std::size_t& h, Vec2 v) {
  mix(h, v.x);
  mix(h, v.y);
}

}  // namespace

std::size_t layoutSignature(const Node& parent) {
  std::size_t h = 0x51ed2701;
  const Layout* layout = parent.layout();
  if (!layout) return h;
  mix(h, static_cast<std::size_t>(layout->kind));
  mix(h, static_cast<std::size_t>(layout->enabled));
  mix(h, layout->spacing);
  mix(h, Vec2{layout->padding.left, layout->padding.right});
  mix(h, Vec2{layout->padding.top, layout->padding.bottom});
  mix(h, layout->cellSize);
  mix(h, static_cast<std::size_t>(layout->columns));
  mix(h, static_cast<std::size_t>(layout->rightToLeft));
  mix(h, static_cast<std::size_t>(layout->alignX));
  mix(h, static_cast<std::size_t>(layout->alignY));
  mix(h, parent.size());
  for (Node* c : parent.children()) {
    if (!laidOut(*c)) continue;
    // The running hash feeds into each step, so swapping two siblings counts as a change.
    mix(h, std::hash<const void*>{}(c));
    // Scale is left out: a punch or pop-in on one child must not re-lay
    // the row under a sibling that is moving.
    mix(h, c->size());
  }
  // Node starts its stored signature at 0, so a result other than 0 makes its first comparison
  // fail and the first layout run.
  return h == 0 ? 1 : h;
}

void applyLayout(Node& parent) {
  const Layout* layout = parent.layout();
  if (!layout || !layout->enabled) return;
  std::vector<Node*> items;
  for (Node* c : parent.children())
    if (laidOut(*c)) items.push_back(c);
  if (items.empty()) return;

  const Vec2 size = parent.size();
  const Padding& pad = layout->padding;
  const Area area{-size.x / 2 + pad.left, size.x / 2 - pad.right, size.y / 2 - pad.top,
                  -size.y / 2 + pad.bottom};
  const std::size_t n = items.size();

  switch (layout->kind) {
    case LayoutKind::Horizontal: {
      // Three children 50 wide with spacing 10 total 2 * 10 + 150 = 170. Centred on 0, the row
      // starts at -85 and the centres land at -60, 0 and 60; rightToLeft puts the first child at
      // 60.
      float total = layout->spacing.x * static_cast<float>(n - 1);
      for (Node* c : items) total += footprint(*c).x;
      const float left = blockLeft(area, total, layout->alignX);
      float run = 0;
      for (Node* c : items) {
        const Vec2 f = footprint(*c);
        const float x = layout->rightToLeft ? left + total - run - f.x / 2 : left + run + f.x / 2;
        float y = area.centerY();
        if (layout->alignY == LayoutAlign::Start) y = area.top - f.y / 2;
        if (layout->alignY == LayoutAlign::End) y = area.bottom + f.y / 2;
        c->setPosition({x, y});
        run += f.x + layout->spacing.x;
      }
      break;
    }
    case LayoutKind::Vertical: {
      float total = layout->spacing.y * static_cast<float>(n - 1);
      for (Node* c : items) total += footprint(*c).y;
      const float top = blockTop(area, total, layout->alignY);
      float run = 0;
      for (Node* c : items) {
        const Vec2 f = footprint(*c);
        float x = area.centerX();
        if (layout->alignX == LayoutAlign::Start) x = area.left + f.x / 2;
        if (layout->alignX == LayoutAlign::End) x = area.right - f.x / 2;
        c->setPosition({x, top - run - f.y / 2});
        run += f.y + layout->spacing.y;
      }
      break;
    }
    case LayoutKind::Grid: {
      const Vec2 cell = layout->cellSize;
      const Vec2 gap = layout->spacing;
      int columns = layout->columns;
      if (columns <= 0) {
        const float step = cell.x + gap.x;
        // The last column needs no gap after it, so one gap is added to the width: 320 wide with
        // cells of 100 and gap 10 gives 330 / 110 = 3 columns. A step of 0 or less falls back to
        // one column.
        columns = step > 0 ? static_cast<int>(std::floor((area.width() + gap.x) / step)) : 1;
        columns = std::max(1, columns);
      }
      // With fewer children than columns the block is only as wide as the cells in use, so two
      // children in a five-column grid are still centred.
      const int used = std::min<int>(columns, static_cast<int>(n));
      // Rounds up: 7 children in 3 columns need (7 + 2) / 3 = 3 rows.
      const int rows = static_cast<int>((n + columns - 1) / columns);
      const float blockW = static_cast<float>(used) * cell.x + static_cast<float>(used - 1) * gap.x;
      const float blockH = static_cast<float>(rows) * cell.y + static_cast<float>(rows - 1) * gap.y;
      const float left = blockLeft(area, blockW, layout->alignX);
      const float top = blockTop(area, blockH, layout->alignY);
      for (std::size_t i = 0; i < n; ++i) {
        const int row = static_cast<int>(i) / columns;
        int col = static_cast<int>(i) % columns;
        // Mirrored within the used columns, so a short last row sits against the right edge of the
        // block.
        if (layout->rightToLeft) col = used - 1 - col;
        items[i]->setPosition({left + static_cast<float>(col) * (cell.x + gap.x) + cell.x / 2,
                               top - static_cast<float>(row) * (cell.y + gap.y) - cell.y / 2});
      }
      break;
    }
  }
}

}  // namespace kalvor::engine
