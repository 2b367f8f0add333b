#pragma once

// VocabPassController: the letter-column machine. One column per letter of
// the level's words; the tiles on the centre line, read right to left (the
// rightmost column is the first letter), form the current word. With clues
// only the shown clue's word counts, without clues every answer does. When
// enough words are found the board finishes with one star (credited and
// booked at once) and the victory popup opens when the machine has shut down.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/routine.h"
#include "game/board/loaded_point.h"
#include "game/content/letters.h"
#include "game/content/vocab_pass_data.h"
#include "game/core/mini_game_board.h"
#include "game/core/notification_center.h"
#include "game/minigames/vocabpass/scroll_manager.h"
#include "game/shell/back_keys.h"

namespace kalvor {

class VocabPass_HintManager;
class VP_Hint_ScrollManager;
class SoundManager;

enum class MachineSkin { GOLDEN, VIOLET, BRONZE };

class VocabPassController : public MiniGameBoard, public NotificationObserver {
 public:
  static constexpr int kLetterHintPrice = 125;
  static constexpr double kSetUpSeconds = 1.0;
  static constexpr double kColumnStartGap = 0.25;
  static constexpr double kFoundUnlockSeconds = 1.5;
  static constexpr double kCoinBurstSeconds = 4.75;
  static constexpr double kWinPauseSeconds = 1.5;
  static constexpr double kColumnLeaveGap = 0.5;
  static constexpr engine::Color kCorrectTile{0, 1, 0, 1};

  // What the board needs from outside. `letters` is the letter table (it
  // outlives the board); `showCoinRefill` opens the coin offer.
  struct Setup {
    std::shared_ptr<const Letters> letters;
    std::function<void()> showCoinRefill;
  };

  VocabPassController(ShellContext context, engine::Node& layerRoot, LoadedPoint point,
                      Setup setup);
  ~VocabPassController() override;

  // The registered builder of the VocabPass puzzle type.
  static BoardBuilder Builder(Setup setup);

  int RewardCount() const override { return rewardMultiplier; }

  // Set-up steps.
  void RefreshGame();
  void CreateLevel();
  void CreateColumnsAndRows();
  void RemoveDuplicatesInColumns();
  void RandomizeContent(const std::string& unmeaningVocab);
  void FindUnmeaningVocab();
  void CreateTiles();
  void InitialColumns();
  // The first letter-table entry for the letter, or null.
  const Letters::Letter* GetLetterByChar(const std::string& c) const;

  // The current word on the centre line, first letter first.
  std::string CurrentWord();
  void CheckForCorrectAnswer();
  void LevelSolvedBefore();
  void ShowWinAnimations();

  // Tutorial (phase VP_01).
  void CreateTutorialMission();
  void CreateMissionLevel();
  void CreateColumnsAndRowsForTutorial();
  void SetScrollManagersForTutorial();
  void NextStepForTutorial();

  // Runs a routine bound to this board (the hint panel's sequences).
  void Launch(engine::Routine routine) { start(std::move(routine)); }
  SoundManager& sound() const;

  // Fields of the board, read and changed by the hint panel.
  Letters alphabet;
  std::vector<std::unique_ptr<Scroll_Manager>> scroll_Managers;  // 0 = first letter, rightmost
  int contentColumnSize = 0;
  int contentRowSize = 0;
  VocabPassData::Content vocabPassData;
  std::unique_ptr<VP_Hint_ScrollManager> vpHintScrollManager;
  std::unique_ptr<VocabPass_HintManager> hintManager;
  MachineSkin machineSkin = MachineSkin::GOLDEN;
  std::map<int, std::vector<std::string>> _columns;
  int unmeaningFinderCounter = 0;
  std::vector<std::string> answers;
  std::vector<std::string> foundBefore;
  int rewardMultiplier = 0;
  int answerNeedToPassLevel = 0;
  engine::Color repetitiveColor{0.95f, 0.55f, 0.15f, 1};
  LoadedPoint details;      // the current point (ids only: the map owns the records)
  bool levelReady = false;  // a level was chosen and the board is playable
  bool hasWon() const { return finished(); }
  // The board shows clues (the point's description flag; the tutorial mission's own).
  bool withClues() const { return clues_; }
  // The machine's last animation state (for the look and for tests).
  std::string machineAnimation;
  std::function<void()> showCoinRefill;

  // Nodes scripts and tests use.
  engine::Node& root() const { return *root_.get(); }
  engine::Node* columnNode(int k) const;
  engine::Node* remainingText() const { return remaining_.get(); }
  void SetRemainingText(int value);

 private:
  engine::Routine SetUpAfter();
  engine::Routine StartColumns();
  engine::Routine VocabFound(std::string correctAnswer);
  engine::Routine FoundVocabBeforeEffect();
  engine::Routine WinSequence();
  engine::Routine MissionAfter();
  void buildScene();
  void layoutColumns();
  void makeColumns(int count);
  void applySkin();
  void tileEffect(VP_Tile& tile, engine::Color colour, bool whiteLetter);
  void reportWin();
  int computeNeeded() const;

  engine::NodeRef root_;
  engine::NodeRef machine_;
  engine::NodeRef columnsHolder_;
  engine::NodeRef questionHolder_;
  engine::NodeRef remaining_;
  engine::NodeRef coinBurst_;
  std::vector<engine::NodeRef> columnNodes_;
  bool clues_ = false;
  bool tutorialMission_ = false;
};

}  // namespace kalvor
