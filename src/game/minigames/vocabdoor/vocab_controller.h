#pragma once

// VocabController: the door's rules of solving. It keeps the sixteen tiles and
// the four windows; a window holding exactly four tiles is checked, and when
// its words are one category's four (and the clue hint does not hold the
// window for another) it is solved. When every category is solved the door is
// won, once.

#include <array>
#include <string>
#include <vector>

#include "game/minigames/vocabdoor/vocab_door_state.h"
#include "game/minigames/vocabdoor/vocab_loader.h"

namespace kalvor {

class Hints_Vocab;

class VocabController {
 public:
  static constexpr int kWindows = VocabLoader::kWindows;
  static constexpr int kSlots = VocabLoader::kSlots;

  explicit VocabController(VocabLoader& loader, VocabDoorView& view = VocabDoorView::None());

  // The hints the solves free and take clues from (set once by the board).
  void setHints(Hints_Vocab* hints) { hints_ = hints; }
  void setView(VocabDoorView& view) { view_ = &view; }

  // Puts the loader's dealt slots into the tiles and starts the windows free.
  void PlaceTiles();

  // Checks the window once it holds four tiles (now, or when a tile lands).
  void CheckForCorrectAnswer(int window);
  // The checks that waited for a tile to land.
  void RunPendingChecks();
  void SetColumnStateSolved(int window, int category);
  void MakeColumnDiable(int window);
  void CheckForVictory();
  bool won() const { return won_; }

  // Tiles resting in the window (a tile in flight is in none).
  int TilesIn(int window) const;
  VocabTile* TileAt(int window, int slot);
  // The window's words, top to bottom.
  std::vector<std::string> WordsIn(int window) const;

  VocabLoader& loadedVocabs;
  std::vector<std::string> vocabs;  // the words of the window checked last
  std::array<VocabTile, VocabLoader::kWords> tiles;
  std::array<ColumnState_Vocab, kWindows> columnStates;

 private:
  void check(int window);

  VocabDoorView* view_;
  Hints_Vocab* hints_ = nullptr;
  std::vector<int> pending_;
  bool won_ = false;
};

}  // namespace kalvor
