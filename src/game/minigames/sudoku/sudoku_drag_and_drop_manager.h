#pragma once

// SudokuDragAndDropManager: how the player swaps two tiles. A tile is picked
// up by a drag (it follows the finger over the grid) or selected by a tap; a
// drop on another tile, or a tap on another tile, swaps the two; a drop
// anywhere else sends the tile back to its place, still selected. After a
// swap the tiles are locked for half a second while they glide.

#include "engine/scene/geometry.h"
#include "engine/scene/pointer_handlers.h"

namespace kalvor {

class SlotController;

class SudokuDragAndDropManager {
 public:
  static constexpr double kSelectSeconds = 0.5;
  static constexpr double kUnselectSeconds = 0.1;
  static constexpr double kTargetGlideSeconds = 0.3;
  static constexpr double kSelectedJumpSeconds = 0.08;
  static constexpr double kReturnSeconds = 0.15;
  static constexpr double kSwapLockSeconds = 0.5;

  explicit SudokuDragAndDropManager(SlotController& board) : board_(board) {}

  // Wires the handlers of tile `index` (creation order).
  void Attach(int index);

  void BeginDrag(int index, const engine::PointerEventData& e);
  void Drag(int index, const engine::PointerEventData& e);
  void EndDrag(int index);
  void Drop(int target);
  void Tap(int index);

  int draggedTile = -1;                   // the selected tile, or -1
  engine::Vec2 draggedTileFirstPosition;  // its local position when selected
  int draggedTileSiblingIndex = -1;       // its grid position when selected
  bool playerCanDrag = true;
  bool playerCanDrop = true;

 private:
  bool Movable(int index) const;
  void Select(int index);
  void Unselect();
  void Swap(int selected, int target);

  SlotController& board_;
  engine::Vec2 grabOffset_;
  int swappedByDrop_ = -1;  // the dragged tile a drop swapped (it glides on by itself)
};

}  // namespace kalvor
