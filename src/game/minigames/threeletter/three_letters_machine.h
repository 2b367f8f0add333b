#pragma once

// ThreeLettersMachine: the rules and timing of one ThreeLetter game, apart
// from how it looks. Row 0 shows a solved example; the active row shows the
// first two letters of a word, its description is the hint, and five buttons
// offer candidates for the third letter. A right pick catches the shown
// prize and brings the next word up the conveyor; the first wrong pick or
// the end of the 32 s countdown shuts the machine down, once, and hands the
// catches on. The board implements the View and animates what it is told.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/loop.h"
#include "engine/loop/owner_token.h"
#include "engine/loop/routine.h"
#include "game/content/letters.h"
#include "game/content/vocab_db.h"
#include "game/minigames/threeletter/three_letters_item_droper.h"
#include "game/minigames/threeletter/three_letters_ui_effect.h"
#include "game/rewards/reward_batch.h"

namespace kalvor {

class ThreeLettersMachine {
 public:
  static constexpr int kRowTiles = 3;
  static constexpr int kAnswerButtons = 5;
  static constexpr int kDefaultRows = 4;
  static constexpr int kMinimumRows = 3;
  // Letters that flash during a spin: the first entries of the letter table.
  static constexpr int kSpinLetters = 34;
  static constexpr int kSpinPasses = 10;
  static constexpr double kSpinStep = 0.015;
  static constexpr double kInitialWait = 1.5;
  static constexpr double kRightTileStep = 0.05;
  static constexpr double kShutdownTileStep = 0.5;
  static constexpr std::string_view kClearedHint = "Hint";
  static constexpr int kLastHintIndex = 9;

  // The moments of a game the board shows; all empty by default.
  class View : public ThreeLettersItemDroper::View, public ThreeLetters_UI_Effect::View {
   public:
    // Set-up: the tiles slide in, one column after another.
    virtual void StartAnimation() {}
    virtual void StartSound() {}
    // A tile shows a letter (empty: no letter).
    virtual void ShowTile(int /*row*/, int /*tile*/, const std::string& /*letter*/) {}
    virtual void ShowAnswer(int /*button*/, const std::string& /*letter*/) {}
    virtual void ShowHintText(const std::string& /*text*/) {}
    // One tile of a right row turns green and pulses.
    virtual void RightTileEffect(int /*row*/, int /*tile*/) {}
    // Tile 2 of the row shakes, its letter turns red and fades.
    virtual void WrongPickEffect(int /*row*/) {}
    // Every row moves up one place; `recycledRow` fades and goes to the bottom.
    virtual void MoveConveyor(int /*recycledRow*/) {}
    // The music stops and the machine-off sound plays.
    virtual void ShutdownStarted() {}
    // The catches are final (at the switch-off, 1.5 s before they are shown):
    // the board keeps them so that a kill before «دریافت» loses nothing.
    virtual void KeepCatches(const RewardBatch& /*catches*/) {}
    // Tile `tile` of every row slides out.
    virtual void SlideOutTiles(int /*tile*/) {}
    // The game is over: the catches go to the collection popup.
    virtual void ShowCatches(const RewardBatch& /*catches*/) {}
  };

  struct Setup {
    std::shared_ptr<const Letters> letters;
    // The point's three-letter words with their descriptions.
    std::vector<VocabDB::Vocabulary> words;
    View* view = nullptr;
    int rows = kDefaultRows;
  };

  ThreeLettersMachine(engine::Loop& loop, Setup setup);
  ~ThreeLettersMachine();
  ThreeLettersMachine(const ThreeLettersMachine&) = delete;
  ThreeLettersMachine& operator=(const ThreeLettersMachine&) = delete;

  // The set-up; fewer than two playable words shut the machine down at once.
  void Start();
  // A pick of one of the five buttons.
  void SelectLetter(int button);
  void Pause() { countdown.Pause(); }
  void Unpause() { countdown.Unpause(); }
  // The frame's time for the countdown; the owner calls it from a frame hook
  // that runs only while its board does.
  void Advance(double seconds) { countdown.Advance(seconds); }
  void ShowHint();
  void ClearHint();
  // The first button showing the current word's third letter, or -1.
  int CorrectAnswerButton() const;
  int GetPuzzleIndex() const { return puzzleIndex; }
  // Ends the game; only the first call counts.
  void ShutdownMachine();
  // The player left mid-game: the machine stops at once, and what it caught
  // is kept as at a switch-off (the popup shows it on the next map).
  void Abandon();

  // The current word (entry puzzleIndex - 1), or null before the set-up.
  const VocabDB::Vocabulary* CurrentWord() const;
  // The letter a pick of the current word must match.
  std::string CurrentAnswer() const;
  bool shutDown() const { return shutDown_; }
  // The words ran out: no picks until the countdown ends.
  bool idle() const { return idle_; }
  // The answer spin is running.
  bool spinning() const { return spin_.running(); }
  bool playerCanClick() const { return _playerCanClick; }
  int rowCount() const { return static_cast<int>(rowLetters.size()); }

  std::vector<std::array<std::string, kRowTiles>> rowLetters;
  std::array<std::string, kAnswerButtons> answers;
  std::string hint;
  std::vector<VocabDB::Vocabulary> puzzleContent;
  int puzzleIndex = 0;
  int activeRowIndex = 0;
  int previousRowIndex = 0;
  bool _playerCanClick = false;
  ThreeLettersItemDroper droper;
  ThreeLetters_UI_Effect countdown;

 private:
  // Stops the machine and keeps what it caught; false when it stopped before.
  bool StopAndKeepCatches();
  engine::Routine Initialization();
  engine::Routine GenerateAnswers();
  engine::Routine RightPick();
  engine::Routine Shutdown();
  void NextWord();
  void SetTile(int row, int tile, std::string letter);
  void SetAnswer(int button, std::string letter);
  std::string SpinLetter() const;
  std::vector<std::string> Candidates() const;

  engine::Loop& loop_;
  std::shared_ptr<const Letters> letters_;
  View* view_;
  View silent_;
  engine::RoutineHandle spin_;
  bool shutDown_ = false;
  bool idle_ = false;
  // A right pick whose prize is not caught yet (its tile effects run).
  bool catchDue_ = false;
  // Last: routines stop before the fields they use go.
  engine::OwnerToken owner_;
};

}  // namespace kalvor
