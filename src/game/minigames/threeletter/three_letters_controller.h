#pragma once

// ThreeLettersController: the ThreeLetter board. It draws the machine (its
// skin by the point's difficulty), the conveyor of rows of three tiles, the
// hint strip, the five letter buttons, the ring timer and the dropped prize,
// and plays the moments the machine's rules call for. A letter button's tap
// is a pick. When the machine shuts down the catches go to the collection
// popup with the source "ThreeLetter"; collecting there loads the stairs.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "game/board/loaded_point.h"
#include "game/content/letters.h"
#include "game/core/mini_game_board.h"
#include "game/minigames/threeletter/three_letters_machine.h"
#include "game/shell/letter_tile.h"
#include "game/shell/ring_timer.h"

namespace kalvor {

class SoundManager;

// A conveyor tile or a letter button: the shared letter tile, drawn black on white.
using ThreeLettersTile = LetterTile;

class ThreeLettersController : public MiniGameBoard, public ThreeLettersMachine::View {
 public:
  static constexpr double kTileSlideSeconds = 0.5;
  static constexpr double kTileSlideGap = 0.5;
  static constexpr float kTileSlideFrom = 800;
  static constexpr float kTileSlideTo = -800;
  static constexpr double kConveyorSeconds = 0.5;
  static constexpr double kRecycleFadeSeconds = 1.5;
  static constexpr double kRecycleJumpSeconds = 0.55;
  static constexpr double kRingFillSeconds = 0.75;
  static constexpr int kRingDots = 32;
  // The ring timer's node (the tutorial points at it).
  static constexpr std::string_view kTimerRingName = "Timer_Circle_Image";

  struct Setup {
    std::shared_ptr<const Letters> letters;
  };

  ThreeLettersController(ShellContext context, engine::Node& layerRoot, LoadedPoint point,
                         Setup setup);
  ~ThreeLettersController() override;

  // The registered builder of the ThreeLetter puzzle type.
  static BoardBuilder Builder(Setup setup);

  // The machine's skin sprite: bronze for easy and normal points, violet for hard ones.
  static std::string_view MachineSprite(PuzzleDifficulty difficulty);

  // The rules of this game (picks, countdown, catches).
  ThreeLettersMachine& machine() { return *machine_; }
  void SelectLetter(int button) { machine_->SelectLetter(button); }
  // The countdown's own pause (the tutorial's): the second begun still runs
  // out. Pause(bool) of the board stops every frame hook at once.
  using MiniGameBoard::Pause;
  void Pause() { machine_->Pause(); }
  void Unpause() { machine_->Unpause(); }
  // For the tutorial: the button to point at, and how far the words went.
  engine::Node* CorrectAnswerTransform() const;
  int GetPuzzleIndex() const { return machine_->GetPuzzleIndex(); }

  engine::Node& root() const { return *root_.get(); }
  engine::Node* tileNode(int row, int tile) const;
  engine::Node* answerNode(int button) const;
  // The text a tile or a button shows.
  std::string tileLetter(int row, int tile) const;
  std::string answerLetter(int button) const;
  std::string timerText() const;
  std::string hintText() const;
  // The prize on view ("Coin", ...), empty when none.
  std::string prizeShown() const;
  float ringFill() const { return ring_->shownFill(); }
  const RingTimer& ring() const { return *ring_; }
  std::string_view skin() const { return skin_; }

  float rowDistance = 0;
  float lastRowPosition = 0;

 private:
  // ThreeLettersMachine::View
  void StartAnimation() override;
  void StartSound() override;
  void ShowTile(int row, int tile, const std::string& letter) override;
  void ShowAnswer(int button, const std::string& letter) override;
  void ShowHintText(const std::string& text) override;
  void RightTileEffect(int row, int tile) override;
  void WrongPickEffect(int row) override;
  void MoveConveyor(int recycledRow) override;
  void ShutdownStarted() override;
  void KeepCatches(const RewardBatch& catches) override;
  void SlideOutTiles(int tile) override;
  void ShowCatches(const RewardBatch& catches) override;
  void ShowPrize(ActiveItem kind) override;
  void HidePrize() override;
  void CatchPrize(ActiveItem kind) override;
  void ShowRemaining(int seconds, float fill) override;
  void ShowRingColor(engine::Color color) override;
  // MiniGameBoard: left before the switch-off (the exit popup), the catches stay.
  void OnLeave() override;

  struct Row {
    engine::NodeRef node;
    std::array<ThreeLettersTile, ThreeLettersMachine::kRowTiles> tiles;
    float slotY = 0;
  };

  void buildScene(int rows);
  engine::Routine SlideTilesIn();
  SoundManager& sound() const;

  std::unique_ptr<ThreeLettersMachine> machine_;
  std::string skin_;
  engine::NodeRef root_, machineNode_, rowsHolder_, hint_, prize_, burst_, catchFx_;
  std::vector<Row> rows_;
  std::array<ThreeLettersTile, ThreeLettersMachine::kAnswerButtons> answers_;
  std::unique_ptr<RingTimer> ring_;
  ActiveItem prizeKind_ = ActiveItem::COIN;
  // The stored pending batch of the catches (0: none stored).
  int pendingId_ = 0;
  bool prizeOn_ = false;
};

}  // namespace kalvor
