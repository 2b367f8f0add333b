#pragma once

// SudokuTile: one letter tile of the sudoku grid, a white tile with its letter
// in black. The background is tinted: white at rest, grey while selected,
// green once solved. The tile's rules (letter, place, solved) live in the
// SudokuTable; this is what the player sees and touches.

#include <string>
#include <string_view>

#include "engine/scene/node.h"

namespace kalvor {

class SudokuTile {
 public:
  static constexpr engine::Color kPlain{1, 1, 1, 1};
  static constexpr engine::Color kSelected{0.5f, 0.5f, 0.5f, 1};
  static constexpr engine::Color kSolved{0.35f, 0.85f, 0.4f, 1};
  static constexpr engine::Color kLetterHintFlash{0, 0, 1, 1};
  static constexpr engine::Color kClueHintFlash{1, 0, 1, 1};

  // Makes the tile `name` under `parent`, `size` canvas units square.
  SudokuTile(engine::Node& parent, std::string name, float size);

  engine::Node* node() const { return node_.get(); }
  engine::Node* letterImage() const { return letter_.get(); }

  // Shows a letter (the deal's spin shows letters that are not the tile's own).
  void ShowLetter(std::string_view letter);
  const std::string& shownLetter() const { return shown_; }

  // The colour a tile returns to after a flash or a selection.
  static engine::Color RestColor(bool solved) { return solved ? kSolved : kPlain; }

  // SudokuDragTile's flag: the tile is being dragged.
  bool wordSelected = false;

 private:
  engine::NodeRef node_;
  engine::NodeRef letter_;
  std::string shown_;
};

}  // namespace kalvor
