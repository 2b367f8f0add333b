/*
 * Decides when a window is solved and when the door is won. Requests to check a window go into a
 * pending list, and a window leaves it for checking once four tiles rest there, either at once or
 * after a flying tile lands. A solve marks category, window and tiles, frees the windows the hints
 * had locked, and then tells the view. Each check ends by testing for victory. PlaceTiles has to
 * run after the loader has dealt, as it copies the loader's slots.
 */
#include "game/minigames/vocabdoor/vocab_controller.h"

#include <algorithm>

#include "game/core/handy_logger.h"
#include "game/minigames/vocabdoor/hints_vocab.h"

namespace kalvor {

VocabController::VocabController(VocabLoader& loader, VocabDoorView& view)
    : loadedVocabs(loader), view_(&view) {
  for (int w = 0; w < kWindows; ++w) columnStates[static_cast<std::size_t>(w)].columnIndex = w;
}

void VocabController::PlaceTiles() {
  for (int k = 0; k < VocabLoader::kWords; ++k) {
    VocabTile& tile = tiles[static_cast<std::size_t>(k)];
    tile = VocabTile{};
    tile.id = k;
    // With four slots a window, tile 6 goes to window 1, slot 2.
    tile.window = k / kSlots;
    tile.slot = k % kSlots;
    tile.text = loadedVocabs.Slot(tile.window, tile.slot);
  }
  for (ColumnState_Vocab& column : columnStates) {
    column.state = ColumnState_Vocab::State::None;
    column.usedHint.clear();
  }
  // Requests left from an earlier deal would otherwise check windows of the new one.
  pending_.clear();
  vocabs.clear();
  won_ = false;
}

int VocabController::TilesIn(int window) const {
  return static_cast<int>(std::count_if(
      tiles.begin(), tiles.end(), [window](const VocabTile& t) { return t.window == window; }));
}

VocabTile* VocabController::TileAt(int window, int slot) {
  for (VocabTile& t : tiles)
    if (t.window == window && t.slot == slot) return &t;
  return nullptr;
}

std::vector<std::string> VocabController::WordsIn(int window) const {
  std::vector<const VocabTile*> in;
  for (const VocabTile& t : tiles)
    if (t.window == window) in.push_back(&t);
  std::sort(in.begin(), in.end(),
            [](const VocabTile* a, const VocabTile* b) { return a->slot < b->slot; });
  std::vector<std::string> words;
  for (const VocabTile* t : in) words.push_back(t->text);
  return words;
}

void VocabController::CheckForCorrectAnswer(int window) {
  if (window < 0 || window >= kWindows) return;
  // A swap within one window asks for it twice while a tile is in flight; one entry is enough.
  if (std::find(pending_.begin(), pending_.end(), window) == pending_.end())
    pending_.push_back(window);
  RunPendingChecks();
}

void VocabController::RunPendingChecks() {
  // A check can solve a window and win; the list is taken first.
  std::vector<int> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (TilesIn(*it) == kSlots) {
      due.push_back(*it);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (int window : due) check(window);
}

// Reached with four resting tiles. That matters because an empty word list would pass the all_of
// test below for the first category.
void VocabController::check(int window) {
  ColumnState_Vocab& column = columnStates[static_cast<std::size_t>(window)];
  vocabs = WordsIn(window);
  // A solved window never changes again.
  if (column.state != ColumnState_Vocab::State::Solved) {
    for (int i = 0; i < static_cast<int>(loadedVocabs.vocabColumns.size()); ++i) {
      const VocabLoader::VocabColumn& category =
          loadedVocabs.vocabColumns[static_cast<std::size_t>(i)];
      const bool all = std::all_of(vocabs.begin(), vocabs.end(), [&](const std::string& word) {
        return std::find(category.vocabs.begin(), category.vocabs.end(), word) !=
               category.vocabs.end();
      });
      if (!all) continue;
      // A free window takes any matching category, a named one takes the category in usedHint. On
      // a mismatch the loop goes on, so a later category can still fit.
      if (column.state == ColumnState_Vocab::State::None ||
          column.usedHint == category.categoryName) {
        SetColumnStateSolved(window, i);
        break;
      }
      HandyLogger::Reference().Log("Hint And Content not matched");
    }
  }
  CheckForVictory();
}

void VocabController::SetColumnStateSolved(int window, int category) {
  VocabLoader::VocabColumn& solved = loadedVocabs.vocabColumns[static_cast<std::size_t>(category)];
  solved.categoryRevealed = true;
  solved.solved = true;
  ColumnState_Vocab& column = columnStates[static_cast<std::size_t>(window)];
  column.state = ColumnState_Vocab::State::Solved;
  if (hints_) {
    // The window is already Solved here, so unlocking touches the other windows. Dropping the name
    // keeps the clue list's front on a category still open.
    hints_->UnlockColumns();
    hints_->RemoveClue(solved.categoryName);
  }
  // The drag manager refuses tiles that are not interactable, which fixes these words in place.
  MakeColumnDiable(window);
  view_->WindowSolved(window, category);
}

void VocabController::MakeColumnDiable(int window) {
  for (VocabTile& t : tiles)
    if (t.window == window) t.interactable = false;
}

void VocabController::CheckForVictory() {
  if (won_) return;
  const auto& categories = loadedVocabs.vocabColumns;
  // all_of is true for an empty list, so a door without categories would count as won.
  if (categories.empty()) return;
  if (!std::all_of(categories.begin(), categories.end(),
                   [](const VocabLoader::VocabColumn& c) { return c.solved; }))
    return;
  // Set before the view is told, so whatever the win starts already sees won() as true.
  won_ = true;
  view_->Won();
}

}  // namespace kalvor
