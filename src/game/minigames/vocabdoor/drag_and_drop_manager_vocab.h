#pragma once

// DragAndDropManager_Vocab: moving words. A word is picked up by a drag or a
// tap and dropped on another word (drag onto it, or tap it): the two change
// places, the displaced word jumping to where the first one was. A drop
// anywhere else puts the word back. For 0.75 s after a drop nothing can be
// picked up.

#include "engine/loop/loop.h"
#include "engine/loop/owner_token.h"
#include "engine/loop/routine.h"
#include "game/minigames/vocabdoor/vocab_controller.h"

namespace kalvor {

class DragAndDropManager_Vocab {
 public:
  static constexpr double kDropLockSeconds = 0.75;
  static constexpr float kJumpHeight = 100;
  static constexpr float kLongJump = 420;
  static constexpr double kLongJumpSeconds = 0.5;
  static constexpr double kShortJumpSeconds = 0.25;

  struct SlotPlace {
    int window = VocabTile::kInFlight;
    int slot = 0;
  };

  // Routines run on `loop` under `owner` (the board's).
  DragAndDropManager_Vocab(VocabController& controller, engine::Loop& loop,
                           const engine::OwnerToken& owner,
                           VocabDoorView& view = VocabDoorView::None());
  void setView(VocabDoorView& view) { view_ = &view; }

  // Pointer events of a tile and of the area around the windows.
  bool BeginDrag(int tile);
  void EndDrag(int tile);
  void Tap(int tile);
  void DropOn(int tile);
  void DropOutside();

  void SelectItem(int tile, bool byTap);
  void DeselectItem();
  void BackItemToFirstPosition();
  void Drop(int droppedOn);
  int GetSelectedItem() const { return selectedItem; }

  // The jump of a tile from one slot to another, as a drop makes it.
  static VocabJump JumpOf(int tile, SlotPlace from, SlotPlace to);

  SlotPlace itemFirstPosition;
  bool playerCanDrag = true;
  bool VocabSelected = false;
  int selectedItem = -1;
  int selectedItemCategory = VocabTile::kInFlight;  // the window that held it

 private:
  engine::Routine Land(int tile, SlotPlace place, double seconds);
  engine::Routine ClearSelectionAfterDrop(int tile);
  bool pickable(int tile) const;

  VocabController& controller_;
  engine::Loop& loop_;
  const engine::OwnerToken& owner_;
  VocabDoorView* view_;
};

}  // namespace kalvor
