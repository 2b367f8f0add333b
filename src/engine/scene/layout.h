// Automatic placement of a node's active children: a row, a column or a grid.
// The loop lays out every enabled layout whose row changed (before late
// updates), so tweens and drags of laid-out children are not undone; children
// that ignore layout (Node::setIgnoreLayout) are left alone and take no room.
// Node::applyLayout() brings one up to date at once.
#pragma once

#include <cstddef>

#include "engine/scene/geometry.h"

namespace kalvor::engine {

class Node;

struct Padding {
  float left = 0;
  float right = 0;
  float top = 0;
  float bottom = 0;
};

enum class LayoutKind { Horizontal, Vertical, Grid };

// Where the block of children sits inside the padded area along each axis.
enum class LayoutAlign { Start, Center, End };

struct Layout {
  LayoutKind kind = LayoutKind::Horizontal;
  bool enabled = true;
  // Gap between neighbours: spacing.x between columns, spacing.y between rows.
  // A row uses spacing.x, a column spacing.y.
  Vec2 spacing;
  Padding padding;
  // Grid only: every child sits in a cell of this size (its own size is left
  // alone). Rows and columns use each child's size() times its scale.
  Vec2 cellSize;
  // Grid only: cells per row; 0 fits as many as the padded width holds (at
  // least one). The grid fills row by row from the top.
  int columns = 0;
  // Rows and grid rows run left to right; reversed they run right to left, as
  // Persian reads. Columns always run top to bottom.
  bool rightToLeft = false;
  // Start is left/top, End is right/bottom (rightToLeft does not swap these).
  LayoutAlign alignX = LayoutAlign::Center;
  LayoutAlign alignY = LayoutAlign::Center;
};

// Places the active, live children of `parent` by its layout (nothing when it
// has none or it is disabled). The padded area is the parent's size(); a parent
// of size 0 centres the block on its pivot.
void applyLayout(Node& parent);

// A hash of what decides when the row is laid out again: the layout, the
// parent's size and each laid-out child with its size (not its scale, which
// tweens punch and pop). Never 0.
std::size_t layoutSignature(const Node& parent);

}  // namespace kalvor::engine
