/*
 * Turns pointer events on the tiles into swaps in the puzzle table, with sounds and glides to
 * match. A drag runs BeginDrag, Drag, Drop and EndDrag; Drop has to come before EndDrag, which
 * reads swappedByDrop_ to tell a swapped tile from one that must go back. Drags and taps share
 * draggedTile as the single selection, and both reach Swap, which changes the table first, then
 * moves the nodes and asks for an answer check. Indexes name tiles, not grid places.
 */
#include "game/minigames/sudoku/sudoku_drag_and_drop_manager.h"

#include "game/core/notification_center.h"
#include "game/minigames/sudoku/slot_controller.h"
#include "game/shell/sound_manager.h"

namespace kalvor {

void SudokuDragAndDropManager::Attach(int index) {
  engine::Node* node = board_.tile(index).node();
  if (!node) return;
  board_.onDrag(*node,
                {.begin = [this, index](const engine::PointerEventData& e) { BeginDrag(index, e); },
                 .drag = [this, index](const engine::PointerEventData& e) { Drag(index, e); },
                 .end = [this, index](const engine::PointerEventData&) { EndDrag(index); },
                 .drop = [this, index](const engine::PointerEventData&) { Drop(index); }});
  board_.onTap(*node, [this, index](const engine::PointerEventData&) { Tap(index); });
}

bool SudokuDragAndDropManager::Movable(int index) const {
  // A tile of a solved line (or placed by a letter hint) stays: moving it
  // would break a word the board already counted.
  return board_.SwapsOpen() && !board_.table()->tiles()[static_cast<std::size_t>(index)].solved;
}

void SudokuDragAndDropManager::Select(int index) {
  if (draggedTile >= 0 && draggedTile != index) Unselect();
  draggedTile = index;
  // The place is saved now because Swap sends the other tile to it and EndDrag returns this one to
  // it.
  draggedTileSiblingIndex = board_.table()->tiles()[static_cast<std::size_t>(index)].gridPosition;
  draggedTileFirstPosition = SlotController::CellPosition(draggedTileSiblingIndex);
  if (engine::Node* n = board_.tile(index).node()) {
    board_.tweens().color(*n, SudokuTile::kSelected, kSelectSeconds).setOwner(*n);
  }
}

void SudokuDragAndDropManager::Unselect() {
  if (draggedTile < 0) return;
  const int was = draggedTile;
  draggedTile = -1;
  board_.RestTile(was, kUnselectSeconds);
}

void SudokuDragAndDropManager::BeginDrag(int index, const engine::PointerEventData& e) {
  board_.sound().PlayDragSound();
  if (!playerCanDrag || !Movable(index)) return;
  SudokuTile& tile = board_.tile(index);
  engine::Node* n = tile.node();
  if (!n) return;
  Select(index);
  // The drop must reach the tile under the finger, not this one.
  n->setRaycast(false);
  n->setAsLastSibling();
  n->setPosition(draggedTileFirstPosition);
  // Keeps the gap between finger and tile: with the cell at (100, 200) and the finger at (110,
  // 190) the offset is (-10, 10), so a finger at (150, 190) puts the tile at (140, 200).
  grabOffset_ = draggedTileFirstPosition - board_.grid().toLocal(e.spacePosition);
  // Marks the drag as live; Drag and the return glide of EndDrag skip a tile whose BeginDrag was
  // refused.
  tile.wordSelected = true;
}

void SudokuDragAndDropManager::Drag(int index, const engine::PointerEventData& e) {
  SudokuTile& tile = board_.tile(index);
  if (!tile.wordSelected) return;
  if (engine::Node* n = tile.node())
    n->setPosition(board_.grid().toLocal(e.spacePosition) + grabOffset_);
  playerCanDrop = true;
}

void SudokuDragAndDropManager::EndDrag(int index) {
  SudokuTile& tile = board_.tile(index);
  engine::Node* n = tile.node();
  if (n) n->setRaycast(true);
  if (!tile.wordSelected) return;
  tile.wordSelected = false;
  const bool swapped = swappedByDrop_ == index;
  swappedByDrop_ = -1;
  if (!n || swapped) return;
  // Dropped off the tiles: back to its place, still selected. A tile whose
  // selection a hint took goes back to the place it has now.
  const engine::Vec2 home =
      draggedTile == index
          ? draggedTileFirstPosition
          : SlotController::CellPosition(
                board_.table()->tiles()[static_cast<std::size_t>(index)].gridPosition);
  board_.tweens().moveLocal(*n, home, kReturnSeconds).setOwner(*n);
}

void SudokuDragAndDropManager::Drop(int target) {
  if (draggedTile < 0 || draggedTile == target) return;
  if (!playerCanDrop || !Movable(target)) return;
  board_.sound().PlayDropSound();
  swappedByDrop_ = draggedTile;
  Swap(draggedTile, target);
}

void SudokuDragAndDropManager::Tap(int index) {
  if (!playerCanDrag || !board_.SwapsOpen()) return;
  board_.sound().PlayDragSound();
  // Tested before Movable, so a selected tile can be let go even if it has been solved since.
  if (draggedTile == index) {
    Unselect();
  } else if (!Movable(index)) {
    return;
  } else if (draggedTile < 0) {
    Select(index);
  } else {
    Swap(draggedTile, index);
  }
}

void SudokuDragAndDropManager::Swap(int selected, int target) {
  SudokuTile& moving = board_.tile(selected);
  SudokuTile& other = board_.tile(target);
  // Read before the table swap, which exchanges the two gridPosition values: with tiles 2 and 7 on
  // places 2 and 7 this is 7, but afterwards it would be 2.
  const int targetPosition = board_.table()->tiles()[static_cast<std::size_t>(target)].gridPosition;
  if (!board_.table()->Swap(selected, target)) return;
  draggedTile = -1;
  if (engine::Node* n = moving.node()) {
    // Ends the 0.5 s colour tween of Select, which could still be pulling towards the selected
    // colour.
    board_.tweens().killTarget(*n);
    board_.tweens().color(*n, SudokuTile::kPlain, kUnselectSeconds).setOwner(*n);
    board_.tweens()
        .moveLocal(*n, SlotController::CellPosition(targetPosition), kSelectedJumpSeconds)
        .setOwner(*n);
  }
  if (engine::Node* n = other.node()) {
    board_.tweens().moveLocal(*n, draggedTileFirstPosition, kTargetGlideSeconds).setOwner(*n);
  }
  // Locked before the notification goes out, so its listeners already see the lock. Its 0.5 s
  // outlast both glides (0.08 s and 0.3 s). The delay reopens playerCanDrag alone; playerCanDrop
  // waits for the next Drag move.
  playerCanDrag = false;
  playerCanDrop = false;
  NotificationCenter::DefaultCenter().PostNotification(&board_,
                                                       NotificationsName::CheckForCorrectAnswer);
  board_.tweens().delay(kSwapLockSeconds).setOwner(board_.handlers()).onComplete([this] {
    playerCanDrag = true;
  });
}

}  // namespace kalvor
