/*
 * Turns drags and taps on the tile row into swaps in WakpadPlay and tells the view what to draw.
 * Both routes meet in swapWith, which locks the row. The lock opens in two steps: SwapFrameAfter
 * drops the selection and asks for the answer check, then SwapPauseEnded allows moves again if
 * swapping is still switched on. In a drag, DropOn has to come before EndDrag, which otherwise
 * clears the selection.
 */
#include "game/minigames/wakpad/wakpad_drag_and_drop_manager.h"

#include <utility>

#include "game/minigames/wakpad/wakpad_play.h"

namespace kalvor {

Wakpad_DragAndDropManager::Wakpad_DragAndDropManager(WakpadPlay& play, View view)
    : play_(play), view_(std::move(view)) {}

void Wakpad_DragAndDropManager::select(int tileId) {
  draggedTile = tileId;
  draggedTileSiblingIndex = play_.SlotOf(tileId);
  if (view_.setBackground) view_.setBackground(tileId, dragColor);
}

void Wakpad_DragAndDropManager::unselect() {
  if (draggedTile >= 0 && view_.setBackground) view_.setBackground(draggedTile, dropColor);
  draggedTile = -1;
  draggedTileSiblingIndex = -1;
}

void Wakpad_DragAndDropManager::BeginDrag(int tileId) {
  if (!playerCanDrag || wordSelected) return;
  // A tile chosen earlier by a tap gives way to the one dragged.
  unselect();
  dropSeen_ = false;
  if (view_.lift) view_.lift(tileId);
  wordSelected = true;
  select(tileId);
}

bool Wakpad_DragAndDropManager::Drag(int tileId) {
  if (!wordSelected || tileId != draggedTile) return false;
  if (!playerCanDrag) {
    if (view_.returnHome) view_.returnHome(tileId);
    return false;
  }
  // A swap leaves playerCanDrop false, so a drop in the next drag counts only once the tile has
  // moved.
  playerCanDrop = true;
  return true;
}

void Wakpad_DragAndDropManager::DropOn(int targetId) {
  if (!wordSelected || draggedTile < 0 || targetId == draggedTile) return;
  // Set even for a refused drop, so EndDrag does not send the tile home a second time.
  dropSeen_ = true;
  if (playerCanDrop && playerCanDrag) {
    swapWith(targetId);
    return;
  }
  if (view_.returnHome) view_.returnHome(draggedTile);
}

void Wakpad_DragAndDropManager::EndDrag(int tileId) {
  if (!wordSelected || tileId != draggedTile) return;
  wordSelected = false;
  if (view_.lower) view_.lower(tileId);
  if (swapPending_) {
    // The swap clears the selection on its next frame.
    if (view_.setBackground) view_.setBackground(tileId, dropColor);
    return;
  }
  // Dropped beside the tiles, or refused: home again, unselected.
  if (!dropSeen_ && view_.returnHome) view_.returnHome(tileId);
  unselect();
}

void Wakpad_DragAndDropManager::Tap(int tileId) {
  if (!playerCanDrag || wordSelected) return;
  if (draggedTile < 0) {
    select(tileId);
    return;
  }
  if (tileId == draggedTile) {
    unselect();
    return;
  }
  swapWith(tileId);
  if (view_.setBackground) view_.setBackground(tileId, dropColor);
}

void Wakpad_DragAndDropManager::swapWith(int targetId) {
  const int from = play_.SlotOf(draggedTile);
  const int to = play_.SlotOf(targetId);
  if (from < 0 || to < 0) return;
  // Ids stay with their tiles while places change: from ids 0 1 2 3, tile 3 onto tile 1 gives 0 3
  // 2 1. Swapping first means SlotOf already gives the new places when swapStarted runs.
  play_.Swap(from, to);
  playerCanDrag = false;
  playerCanDrop = false;
  swapPending_ = true;
  if (view_.swapStarted) view_.swapStarted(draggedTile, targetId);
}

void Wakpad_DragAndDropManager::SwapFrameAfter() {
  if (!swapPending_) return;
  unselect();
  if (view_.checkAnswer) view_.checkAnswer();
}

void Wakpad_DragAndDropManager::SwapPauseEnded() {
  if (!swapPending_) return;
  swapPending_ = false;
  // Not after the time ran out (or the game ended) in the meantime.
  if (switchedOn_) playerCanDrag = true;
}

void Wakpad_DragAndDropManager::SwitchOn() {
  switchedOn_ = true;
  // During a pending swap the row stays locked; SwapPauseEnded then gives dragging back.
  playerCanDrag = !swapPending_;
  playerCanDrop = !swapPending_;
}

void Wakpad_DragAndDropManager::SwitchOff() {
  switchedOn_ = false;
  // A pending swap keeps its selection, since SwapFrameAfter still has to clear it and post the
  // check.
  if (draggedTile >= 0 && !swapPending_) {
    if (view_.returnHome) view_.returnHome(draggedTile);
    if (wordSelected && view_.lower) view_.lower(draggedTile);
    wordSelected = false;
    unselect();
  }
  playerCanDrag = false;
  playerCanDrop = false;
}

}  // namespace kalvor
