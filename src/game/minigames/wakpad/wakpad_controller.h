#pragma once

// WakpadController: the timed word machine. The machine shows a clue and a
// row of tiles holding the clue's word shuffled; the player swaps tiles (drag
// one onto another, or tap one and then another) until the row spells the
// word right to left. Each solved word scores, gives time back and spins to
// the next; stars come at a quarter, a half and all of maxScore. When the
// time runs out a Ticket buys more or the game is given up; the final result
// pays the stars above the point's best and opens the victory popup.
//
// The game's rules live in WakpadPlay; this board animates them on time.

#include <memory>
#include <vector>

#include "engine/loop/routine.h"
#include "game/board/loaded_point.h"
#include "game/content/letters.h"
#include "game/core/mini_game_board.h"
#include "game/core/notification_center.h"
#include "game/minigames/wakpad/wakpad_drag_and_drop_manager.h"
#include "game/minigames/wakpad/wakpad_play.h"
#include "game/minigames/wakpad/wakpad_tile.h"
#include "game/minigames/wakpad/wakpad_ui_and_effects.h"
#include "game/shell/countdown.h"

namespace kalvor {

class WakpadController : public MiniGameBoard, public NotificationObserver {
 public:
  struct Setup {
    std::shared_ptr<const Letters> letters;
  };

  WakpadController(ShellContext context, engine::Node& layerRoot, LoadedPoint point, Setup setup);
  ~WakpadController() override;

  // The registered builder of the Wakpad puzzle type.
  static BoardBuilder Builder(Setup setup);

  // The level manager's continue and give-up.
  void ContinueGame() override { OnContinueButtonClicked(); }
  void GiveUp() override { ShowFinalResult(); }
  // Coins of the result: 3 per solved word.
  int RewardCount() const override { return play_ ? play_->score : 0; }

  void SpinTitles(bool playerSpined);
  void StartDecreaseTimer();
  void StopDecreasingTimer();
  void AddTime(float seconds);
  bool CheckForCorrectAnswer();
  void OnContinueButtonClicked();
  void ShowFinalResult();
  // The tutorial starts the countdown when its Wakpad lesson ends.
  void StartTimerAfterTutorial();
  std::string GetCurrentAnswer() const;

  // For the screen's readers (tests, scripts).
  WakpadPlay* play() const { return play_.get(); }
  Wakpad_DragAndDropManager* dragAndDrop() const { return dragAndDrop_.get(); }
  Wakpad_UIAndEffects* ui() const { return ui_.get(); }
  engine::Node& root() const { return *root_.get(); }
  // The tile node at a reading place (0 = rightmost).
  engine::Node* tileAt(int slot) const;
  bool ready() const { return ready_; }
  // The spin's letter passes or its flashing clues are running.
  bool spinning() const { return spinning_ || clueRoutine_.running(); }

 private:
  engine::Routine SetUpAfter();
  engine::Routine SpinLock();
  engine::Routine ClueFlash(std::vector<std::string> clues, std::string description);
  engine::Routine TilePasses(int passes);
  engine::Routine TimerAfterFirstSpin();
  engine::Routine SolvedEffects(bool wordsRemain);
  engine::Routine FinalResultAfter();
  engine::Routine SwapTiming();
  engine::Routine NextSpinAfterLock();

  void buildTiles(int count);
  void placeTiles();
  engine::Vec2 slotPosition(int slot) const;
  Wakpad_Tile* tile(int id);
  void showLetters();
  void showLetter(Wakpad_Tile& tile, const std::string& letter);
  void onChecked(const WakpadPlay::Check& check);
  void timeRanOut();
  void onSecondsLeft(int secondsLeft);
  void startCountdown();
  void showNoGame(std::string_view text);

  engine::NodeRef root_;
  LoadedPoint point_;
  Letters alphabet_;
  std::unique_ptr<WakpadPlay> play_;
  std::unique_ptr<Wakpad_UIAndEffects> ui_;
  std::unique_ptr<Wakpad_DragAndDropManager> dragAndDrop_;
  std::vector<Wakpad_Tile> tiles_;  // by id
  float tileSize_ = 150;
  float tilePitch_ = 170;
  Countdown countdown_;
  engine::RoutineHandle clueRoutine_;
  engine::RoutineHandle passRoutine_;
  bool ready_ = false;
  bool spinning_ = false;
};

}  // namespace kalvor
