#pragma once

// Wakpad_DragAndDropManager: the swap rules of the tile row. A tile is
// dragged along the row and dropped on another (swap) or elsewhere (it goes
// back); or one tile is tapped and then another (swap). While a swap's
// target glides home, and for kSwapPauseSeconds after its answer check, no
// tile moves. The manager decides; the board's View draws and times it: after
// swapStarted it calls SwapFrameAfter on the next frame and SwapPauseEnded
// kSwapPauseSeconds after that.

#include <functional>

#include "engine/scene/geometry.h"

namespace kalvor {

class WakpadPlay;

class Wakpad_DragAndDropManager {
 public:
  struct View {
    std::function<void(int tileId, engine::Color)> setBackground;
    // Drawn above the others and let pointer hits through (so that a drop
    // reaches the tile beneath), and back.
    std::function<void(int tileId)> lift;
    std::function<void(int tileId)> lower;
    // Back to the place it stands at in the row (a refused or missed drop).
    std::function<void(int tileId)> returnHome;
    // A swap: `selected` jumps to its new place, `target` glides to its own.
    std::function<void(int selected, int target)> swapStarted;
    // Posts the answer check (the "CheckForCorrectAnswer" event).
    std::function<void()> checkAnswer;
  };

  Wakpad_DragAndDropManager(WakpadPlay& play, View view);

  // Pointer events of the tile with this id.
  void BeginDrag(int tileId);
  // True when the dragged tile follows the pointer.
  bool Drag(int tileId);
  void DropOn(int targetId);
  void EndDrag(int tileId);
  void Tap(int tileId);

  // Swap timing, called by the board.
  void SwapFrameAfter();
  void SwapPauseEnded();

  // Swapping on (the first spin, a continue) and off (time out, the end); off
  // sends a selected tile back to where it was selected.
  void SwitchOn();
  void SwitchOff();
  bool switchedOn() const { return switchedOn_; }
  bool swapPending() const { return swapPending_; }

  int draggedTile = -1;              // the selected tile's id, -1 for none
  int draggedTileSiblingIndex = -1;  // its reading place when selected
  bool playerCanDrag = false;
  bool playerCanDrop = false;
  bool wordSelected = false;  // a tile is being dragged
  engine::Color dragColor{1.0f, 0.86f, 0.45f, 1};
  engine::Color dropColor = engine::Color::white();

 private:
  void select(int tileId);
  void unselect();
  void swapWith(int targetId);

  WakpadPlay& play_;
  View view_;
  bool switchedOn_ = false;
  bool swapPending_ = false;
  bool dropSeen_ = false;  // the dragged tile landed on a tile this release
};

}  // namespace kalvor
