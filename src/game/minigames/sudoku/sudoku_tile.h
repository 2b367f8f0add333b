#pragma once

// SudokuTile: one letter tile of the sudoku grid, the shared letter tile
// (white, the letter in black) with the sudoku's tints: white at rest, grey
// while selected, green once solved. The tile's rules (letter, place, solved)
// live in the SudokuTable; this is what the player sees and touches.

#include <string>
#include <string_view>

#include "engine/scene/node.h"
#include "game/shell/letter_tile.h"

namespace kalvor {

class SudokuTile {
 public:
  static constexpr engine::Color kPlain{1, 1, 1, 1};
  static constexpr engine::Color kSelected{0.5f, 0.5f, 0.5f, 1};
  static constexpr engine::Color kSolved{0.35f, 0.85f, 0.4f, 1};
  static constexpr engine::Color kLetterHintFlash{0, 0, 1, 1};
  static constexpr engine::Color kClueHintFlash{1, 0, 1, 1};
  static constexpr LetterTileStyle kLook = [] {
    LetterTileStyle look;
    look.sprite = "SdTile";
    look.letterScale = 0.62f;
    look.plain = kPlain;
    look.highlight = kSelected;
    look.correct = kSolved;
    look.revealed = kSolved;
    look.takesTouches = true;  // dragged and tapped on its square
    return look;
  }();

  // Makes the tile `name` under `parent`, `size` canvas units square.
  SudokuTile(engine::Node& parent, std::string name, float size);

  engine::Node* node() const { return look_.node(); }
  engine::Node* letterImage() const { return look_.letterNode(); }

  // Shows a letter (the deal's spin shows letters that are not the tile's own).
  void ShowLetter(std::string_view letter) { look_.SetLetter(letter); }
  std::string shownLetter() const { return look_.letter(); }

  // The colour a tile returns to after a flash or a selection.
  static engine::Color RestColor(bool solved) { return solved ? kSolved : kPlain; }

  // SudokuDragTile's flag: the tile is being dragged.
  bool wordSelected = false;

 private:
  LetterTile look_;
};

}  // namespace kalvor
