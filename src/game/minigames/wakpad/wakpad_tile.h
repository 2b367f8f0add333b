#pragma once

// Wakpad_Tile: one letter tile of the row: the shared letter tile (the letter
// drawn from the font on a tile sprite) whose tint is its background: white,
// green when solved, the drag colour while selected. Wakpad_DragTile's pointer
// handlers are wired by the board to the drag-and-drop manager.

#include <string>

#include "game/shell/letter_tile.h"

namespace kalvor {

struct Wakpad_Tile {
  int id = 0;
  LetterTile tile;
  std::string letterCharacter;  // what the letter shows
};

}  // namespace kalvor
