#pragma once

// Wakpad_Tile: one letter tile of the row: a tile picture whose tint is its
// background (white, green when solved, the drag colour while selected) and
// the letter drawn from the font on it. Wakpad_DragTile's pointer handlers
// are wired by the board to the drag-and-drop manager.

#include <string>

#include "engine/scene/node.h"

namespace kalvor {

struct Wakpad_Tile {
  int id = 0;
  engine::NodeRef node;
  engine::NodeRef letterImage;
  std::string letterCharacter;  // what the letter image shows
};

}  // namespace kalvor
