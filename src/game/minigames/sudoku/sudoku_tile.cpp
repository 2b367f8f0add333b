#include "game/minigames/sudoku/sudoku_tile.h"

#include "engine/scene/hit_shape.h"
#include "game/shell/widgets.h"

namespace kalvor {

SudokuTile::SudokuTile(engine::Node& parent, std::string name, float size) {
  engine::Node& tile = parent.createChild(std::move(name));
  tile.setSprite("SdTile", {size, size});
  tile.setColor(kPlain);
  tile.setHitShape(engine::HitShape::rectangle({size, size}));
  node_ = &tile;
  // The letter is drawn from the font, large enough to read on a phone.
  letter_ =
      &ui::label(tile, "Letter", "", {0, -size * 0.04f},
                 {size * 0.62f, engine::Color{0, 0, 0, 1}, 0, true, engine::TextAlign::Center});
}

void SudokuTile::ShowLetter(std::string_view letter) {
  shown_ = std::string(letter);
  if (engine::Node* l = letter_.get()) ui::setLabelText(*l, letter);
}

}  // namespace kalvor
