#pragma once

// Hints_Vocab: the door's two paid hints. The relative-words hint (125 coins)
// lights up the next two unshown words of the first unsolved category; the
// clue hint (500 coins) names the first open category on the first free
// window, which from then on only that category solves, and locks the other
// free windows until a window is solved. Both share a 4 s cooldown. Nothing
// of it is saved.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/loop/loop.h"
#include "engine/loop/owner_token.h"
#include "engine/loop/routine.h"
#include "game/minigames/vocabdoor/vocab_controller.h"

namespace kalvor {

class Hints_Vocab {
 public:
  static constexpr int kRelativePrice = 125;
  static constexpr int kCluePrice = 500;
  static constexpr double kCooldownSeconds = 4;
  static constexpr int kBlinkPasses = 3;
  static constexpr double kBlinkGapSeconds = 0.1;
  static constexpr double kAfterPassSeconds = 0.2;
  static constexpr double kNameSeconds = 0.35;

  // What a hint costs and says outside the board.
  struct Setup {
    std::function<int()> coins;  // the coin balance
    // Takes the price (source "VocabDoor"), or opens the coin notice and takes
    // nothing; whether it was paid.
    std::function<bool(int price)> pay;
    std::function<void()> showCoinNotice;  // short of coins during the clue's cooldown
    std::function<void(std::string_view id)> designEvent;  // analytics, with the full id
    std::function<void()> playHintCategory, playHintCategoryEnd, playHintPlace;
  };

  Hints_Vocab(VocabController& controller, engine::Loop& loop, const engine::OwnerToken& owner,
              Setup setup, VocabDoorView& view = VocabDoorView::None());
  void setView(VocabDoorView& view) { view_ = &view; }
  // "Level_<n>_Id_<id>" of the point, for the hints' analytics ids.
  void setLevelIds(std::string ids) { levelIds_ = std::move(ids); }

  void ResetHints();
  void ShowRelativeVocabs();
  void SelectVocab();
  // The tile that shows the word now (window 1 slot 0, window 2 slot 0, ...,
  // then slot 1 of each window ...); -1 when no tile shows it.
  int FindVocab(const std::string& _vocab) const;
  void ShowClue();
  void ShowClueForTutorial();
  void LockColumns();
  void UnlockColumns();
  void RemoveClue(int index);
  void RemoveClue(const std::string& item);
  void ChangeCooldownStat();
  // A clue sequence is running (its windows blink before they are named).
  bool clueRunning() const { return clueRunning_; }

  std::array<ColumnState_Vocab, VocabLoader::kWindows>& columnsState;
  std::vector<std::string> clue;
  int _foundVocab = 0;
  bool isOnCooldown = false;

 private:
  engine::Routine ClueAnimation(bool tutorial);
  engine::Routine Cooldown();
  engine::Routine BlinkPasses(std::vector<int> windows);
  std::vector<int> freeWindows() const;
  std::vector<int> openCategories() const;
  void nameWindow(int window, int category);

  VocabController& controller_;
  engine::Loop& loop_;
  const engine::OwnerToken& owner_;
  Setup setup_;
  VocabDoorView* view_;
  std::string levelIds_;
  bool clueRunning_ = false;
};

}  // namespace kalvor
