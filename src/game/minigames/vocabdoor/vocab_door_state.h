#pragma once

// The state the door puzzle's parts share: the windows' states, the sixteen
// word tiles, and what the parts tell the board's look (VocabDoorView). The
// rules never touch a node; the board draws what they report.

#include <string>

#include "engine/scene/geometry.h"

namespace kalvor {

// One window (a column of four slots) of the door.
struct ColumnState_Vocab {
  enum class State { None = 0, Revealed = 1, Locked = 2, Solved = 3 };
  int columnIndex = 0;
  std::string usedHint;  // the category the clue hint gave the window; empty otherwise
  State state = State::None;
};

// A word tile. Its place is a window and a slot (0 at the top); a tile that
// jumps to its new place belongs to no window until it lands.
struct VocabTile {
  static constexpr int kInFlight = -1;
  int id = 0;
  std::string text;  // unshaped, as the content has it
  int window = kInFlight;
  int slot = 0;
  bool interactable = true;  // false once its window is solved
  bool hinted = false;       // shown green by the relative-words hint
};

// Where a displaced tile jumps after a drop.
struct VocabJump {
  int tile = 0;
  engine::Vec2 from, to;
  float height = 0;  // -100 when it starts above its landing place, else 100
  double seconds = 0;
};

// What the rules report to the board's look. Every hook does nothing by default.
class VocabDoorView {
 public:
  virtual ~VocabDoorView() = default;
  // Moving words.
  virtual void TileSelected(int /*tile*/, bool /*byTap*/) {}
  virtual void TileDeselected(int /*tile*/) {}
  virtual void TileReturned(int /*tile*/) {}
  virtual void TileDropped(int /*selected*/, const VocabJump& /*jump*/) {}
  virtual void TileLanded(int /*tile*/) {}
  virtual void DropLockEnded(int /*selected*/) {}
  // Solving.
  virtual void WindowSolved(int /*window*/, int /*category*/) {}
  virtual void Won() {}
  // Hints.
  virtual void WordShown(int /*tile*/) {}
  virtual void ClueStarted() {}
  virtual void WindowBlinked(int /*window*/) {}
  virtual void WindowNamed(int /*window*/, const std::string& /*category*/) {}
  virtual void WindowStateChanged(int /*window*/) {}

  // The view that shows nothing (rules run without a board).
  static VocabDoorView& None() {
    static VocabDoorView none;
    return none;
  }
};

}  // namespace kalvor
