/*
 * Builds a tile without a letter; ShowLetter puts one on it later.
 */
#include "game/minigames/sudoku/sudoku_tile.h"

namespace kalvor {

SudokuTile::SudokuTile(engine::Node& parent, std::string name, float size)
    : look_(LetterTile::Make(parent, std::move(name), "", size, {}, kLook)) {}

}  // namespace kalvor
