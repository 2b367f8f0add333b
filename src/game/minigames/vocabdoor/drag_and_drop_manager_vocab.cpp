/*
 * Turns drags, taps and drops into swaps of two tiles in the controller. A pick-up records the
 * tile and its slot, and a drop writes the new places, asks for both windows to be checked and
 * starts two timed routines: one lands the displaced word, the other ends the lock. VocabSelected
 * says whether a word is held, while playerCanDrag blocks pick-ups during the lock, so both must
 * be kept in step with selectedItem.
 */
#include "game/minigames/vocabdoor/drag_and_drop_manager_vocab.h"

#include <cmath>

#include "game/minigames/vocabdoor/vocab_door_layout.h"

namespace kalvor {

DragAndDropManager_Vocab::DragAndDropManager_Vocab(VocabController& controller, engine::Loop& loop,
                                                   const engine::OwnerToken& owner,
                                                   VocabDoorView& view)
    : controller_(controller), loop_(loop), owner_(owner), view_(&view) {}

bool DragAndDropManager_Vocab::pickable(int tile) const {
  if (tile < 0 || tile >= VocabLoader::kWords) return false;
  const VocabTile& t = controller_.tiles[static_cast<std::size_t>(tile)];
  // Words of a solved window are not interactable, and a flying word has no window to swap with
  // until it lands.
  return t.interactable && t.window != VocabTile::kInFlight && !controller_.won();
}

bool DragAndDropManager_Vocab::BeginDrag(int tile) {
  if (!playerCanDrag || !pickable(tile)) return false;
  // A word still held from a tap is released first, so two tiles are not selected at once.
  if (VocabSelected) DeselectItem();
  SelectItem(tile, false);
  return true;
}

void DragAndDropManager_Vocab::EndDrag(int) {
  // The look settles in the view; a drag that found no tile was handed to
  // DropOutside by the area under it.
}

void DragAndDropManager_Vocab::Tap(int tile) {
  if (!playerCanDrag || !pickable(tile)) return;
  if (!VocabSelected) {
    SelectItem(tile, true);
  } else if (tile == selectedItem) {
    DeselectItem();
  } else {
    Drop(tile);
  }
}

void DragAndDropManager_Vocab::DropOn(int tile) {
  if (!VocabSelected) return;
  // A solved window's words take no drop: the word falls through to the area.
  if (tile == selectedItem || !pickable(tile)) {
    DropOutside();
    return;
  }
  Drop(tile);
}

void DragAndDropManager_Vocab::DropOutside() {
  if (!VocabSelected) return;
  // The return runs before the deselect because it reads selectedItem, which DeselectItem sets to
  // -1.
  BackItemToFirstPosition();
  DeselectItem();
}

void DragAndDropManager_Vocab::SelectItem(int tile, bool byTap) {
  const VocabTile& t = controller_.tiles[static_cast<std::size_t>(tile)];
  selectedItem = tile;
  VocabSelected = true;
  // The home slot is stored here because Drop overwrites the tile's own window and slot.
  itemFirstPosition = {t.window, t.slot};
  selectedItemCategory = t.window;
  controller_.tiles[static_cast<std::size_t>(tile)].hinted = false;
  view_->TileSelected(tile, byTap);
}

void DragAndDropManager_Vocab::DeselectItem() {
  const int tile = selectedItem;
  VocabSelected = false;
  selectedItem = -1;
  playerCanDrag = true;
  if (tile >= 0) view_->TileDeselected(tile);
}

void DragAndDropManager_Vocab::BackItemToFirstPosition() {
  if (selectedItem >= 0) view_->TileReturned(selectedItem);
}

VocabJump DragAndDropManager_Vocab::JumpOf(int tile, SlotPlace from, SlotPlace to) {
  VocabJump jump;
  jump.tile = tile;
  jump.from = VocabDoorLayout::SlotPosition(from.window, from.slot);
  jump.to = VocabDoorLayout::SlotPosition(to.window, to.slot);
  // Down when it starts above its landing place (whether right or left of it).
  jump.height = jump.from.y > jump.to.y ? -kJumpHeight : kJumpHeight;
  const float dx = jump.to.x - jump.from.x;
  const float dy = jump.to.y - jump.from.y;
  // Offsets of 300 across and 300 down give about 424, more than 420, so that jump takes 0.5 s.
  jump.seconds = std::sqrt(dx * dx + dy * dy) > kLongJump ? kLongJumpSeconds : kShortJumpSeconds;
  return jump;
}

void DragAndDropManager_Vocab::Drop(int droppedOn) {
  if (!VocabSelected || selectedItem < 0) return;
  const int moved = selectedItem;
  VocabTile& selected = controller_.tiles[static_cast<std::size_t>(moved)];
  VocabTile& target = controller_.tiles[static_cast<std::size_t>(droppedOn)];
  playerCanDrag = false;
  // Cleared at once, so the end of the same drag does not send the word back; selectedItem stays
  // set until the lock ends.
  VocabSelected = false;
  const SlotPlace old = itemFirstPosition;
  const SlotPlace targetPlace{target.window, target.slot};
  selected.window = targetPlace.window;
  selected.slot = targetPlace.slot;
  // The displaced word is in no window until it lands.
  target.window = VocabTile::kInFlight;
  target.slot = old.slot;
  const VocabJump jump = JumpOf(droppedOn, targetPlace, old);
  view_->TileDropped(moved, jump);
  // The target window has lost one tile and gained one, so between two windows it is full and
  // checked now. The old window holds three and waits for Land. In a swap within one window, both
  // requests wait.
  controller_.CheckForCorrectAnswer(targetPlace.window);
  controller_.CheckForCorrectAnswer(old.window);
  loop_.start(Land(droppedOn, old, jump.seconds), owner_);
  // The 0.75 s lock outlasts even the 0.5 s jump, so the displaced word is down before another
  // pick-up.
  loop_.start(ClearSelectionAfterDrop(moved), owner_);
}

engine::Routine DragAndDropManager_Vocab::Land(int tile, SlotPlace place, double seconds) {
  co_await engine::Wait{seconds};
  VocabTile& t = controller_.tiles[static_cast<std::size_t>(tile)];
  t.window = place.window;
  t.slot = place.slot;
  // The place is written before the view is told and the checks run, as both read the tile's
  // window.
  view_->TileLanded(tile);
  controller_.RunPendingChecks();
}

engine::Routine DragAndDropManager_Vocab::ClearSelectionAfterDrop(int tile) {
  co_await engine::Wait{kDropLockSeconds};
  playerCanDrag = true;
  selectedItem = -1;
  view_->DropLockEnded(tile);
}

}  // namespace kalvor
