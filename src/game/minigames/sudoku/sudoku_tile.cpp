#include "game/minigames/sudoku/sudoku_tile.h"

#include "engine/scene/hit_shape.h"

namespace kalvor {

SudokuTile::SudokuTile(engine::Node& parent, std::string name, float size)
    : look_(LetterTile::Make(parent, std::move(name), "", size, {}, kLook)) {
  if (engine::Node* n = look_.node()) n->setHitShape(engine::HitShape::rectangle({size, size}));
}

}  // namespace kalvor
