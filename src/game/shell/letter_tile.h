#pragma once

// LetterTile: one letter drawn from the font on a tile sprite, the way every
// word mini-game shows its letters (VocabPass's columns and clue boxes, the
// sudoku grid, the Wakpad wheel, the ThreeLetter slots). The tile is tinted
// by its state; the letter label is a child named "Letter". A LetterTile is a
// light handle on the two nodes: copy it freely, it never owns them (the
// nodes go with their parent).

#include <string>
#include <string_view>

#include "engine/loop/tweener.h"
#include "engine/scene/geometry.h"
#include "engine/scene/node.h"

namespace kalvor {

enum class LetterTileState {
  Plain,      // at rest
  Highlight,  // under the player's finger or on the centre line
  Correct,    // part of a found word
  Wrong,      // part of a rejected word
  Revealed,   // shown by a hint
  Repeated,   // a word found before, shown again
};

struct LetterTileStyle {
  std::string_view sprite = "VpTile";
  float letterScale = 0.6f;          // font size as a part of the tile's side
  engine::Vec2 letterOffset{0, -4};  // the font's baseline sits a little low
  engine::Color letter{0, 0, 0, 1};  // the letter's colour on a light tile
  engine::Color letterOnDark{1, 1, 1, 1};
  bool bold = true;
  // The tile takes taps and drags on its square (the board wires them with
  // onTap on node()); VocabPass's column takes the drags instead.
  bool takesTouches = false;
  // The tile's tint by state.
  engine::Color plain{0.5f, 0.5f, 0.5f, 1};
  engine::Color highlight{1, 1, 1, 1};
  engine::Color correct{0, 1, 0, 1};
  engine::Color wrong{1, 0.3f, 0.3f, 1};
  engine::Color revealed{0, 1, 0, 1};
  engine::Color repeated{0.95f, 0.55f, 0.15f, 1};
};

class LetterTile {
 public:
  static constexpr float kPopScale = 1.5f;
  static constexpr double kPopSeconds = 0.15;

  LetterTile() = default;
  // Wraps a tile made before (its "Letter" child is found by name).
  explicit LetterTile(engine::Node& tile, LetterTileStyle style = {});

  // A new tile under `parent`, `side` canvas units square.
  static LetterTile Make(engine::Node& parent, std::string name, std::string_view letter,
                         float side, engine::Vec2 position = {}, LetterTileStyle style = {});
  // Dresses an existing node as a tile (the sprite, the plain tint, the letter).
  static LetterTile Dress(engine::Node& node, std::string_view letter, float side,
                          LetterTileStyle style = {});

  engine::Node* node() const { return tile_.get(); }
  engine::Node* letterNode() const { return letter_.get(); }
  explicit operator bool() const { return node() != nullptr; }

  std::string letter() const;
  // "" leaves the tile blank (a hidden letter).
  void SetLetter(std::string_view letter);
  // Tints the tile for the state. The letter is dark at rest, highlighted and
  // revealed, light on Repeated, and kept as it was on Correct and Wrong.
  void SetState(LetterTileState state);
  LetterTileState state() const { return state_; }
  void SetTint(engine::Color tint);
  void SetLetterColor(engine::Color colour);
  // The short grow-and-back of a found letter, bound to the tile's node.
  void Pop(engine::Tweener& tweens, float scale = kPopScale, double seconds = kPopSeconds);

  const LetterTileStyle& style() const { return style_; }

 private:
  engine::NodeRef tile_;
  engine::NodeRef letter_;
  LetterTileStyle style_;
  LetterTileState state_ = LetterTileState::Plain;
};

}  // namespace kalvor
