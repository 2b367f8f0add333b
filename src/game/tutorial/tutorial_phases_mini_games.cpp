// Phases 13 ThreeLetterMachine and 14 Wakpad: the two machines that pay
// prizes and time. The chain ends at 15 Last, where the level manager stores
// the tutorial as complete (IncreaseAndSetActiveTutorial).

#include <initializer_list>
#include <string>
#include <variant>

#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/threeletter/three_letters_controller.h"
#include "game/minigames/threeletter/ui_threleter_button_handler.h"
#include "game/minigames/wakpad/wakpad_controller.h"
#include "game/shell/widgets.h"
#include "game/tutorial/tutorial_phase_scripts.h"

namespace kalvor {

namespace {

// ThreeLetterMachine
constexpr double kStarsRecheckSeconds = 1.0;
constexpr engine::Vec2 kMachinePictureSize{560, 750};
constexpr engine::Vec2 kMachinePicturePosition{ui::kCanvasCentreX, 1360};  // above the box
constexpr double kMachineGrowSeconds = 0.5;
constexpr double kMachineShrinkSeconds = 0.25;
constexpr float kMachineButtonRing = 5.0f;
constexpr float kMachineButtonFixX = 50;
constexpr float kMachineButtonFixY = 150;
constexpr double kAfterTimerDialog = 3.0;
constexpr std::string_view kMachineButton = "ThreeLetterButton";
constexpr std::string_view kMachinePopup = "ThreeLetterPopup";
constexpr std::string_view kMachineEnter = "ThreeLetterEnter";
// Wakpad
constexpr double kWakpadFirstWait = 2.0;
constexpr double kWakpadBetweenWords = 2.0;
constexpr engine::Color kSpinOff{0.55f, 0.55f, 0.55f, 1};

LevelManager& lm() { return *refs().levelManager; }

void log(const std::string& line) { HandyLogger::Reference().Log("Tutorial: " + line, "red"); }

// What the two phases share: a dialog whose text takes a filling, and a
// picture the tutorial shows over its backdrop.
class MiniGameScript : public TutorialScript {
 public:
  using TutorialScript::TutorialScript;

 protected:
  engine::Routine FilledDialog(int number, std::string_view filling, bool last) {
    const TutorialDialogLine* line = tutorial_.dialogs.Find(number);
    if (!line) {
      log("dialog " + std::to_string(number) + " is not in the content; skipped");
      co_return;
    }
    tutorial_.ShowDialog(number, line->speaker, TutorialDialogs::Filled(line->text, filling), last,
                         true, line->standRight);
    co_await engine::Until{[this] { return tutorial_.readyForNext; }};
  }
  // On the tutorial's layer, just over the backdrop (the dialog box stays above).
  engine::Node* Picture(std::string_view name, std::string_view sprite, engine::Vec2 size,
                        engine::Vec2 position) {
    engine::Node* backdrop = tutorial_.scene().findByName("TutorialBackdrop");
    if (!backdrop || !backdrop->parent()) return nullptr;
    engine::Node& picture =
        ui::picture(*backdrop->parent(), std::string(name), std::string(sprite), size, position);
    picture.setSiblingIndex(backdrop->siblingIndex() + 1);
    return &picture;
  }
  // Active on screen, looked up without a complaint when it is not there.
  bool Showing(std::string_view name) const {
    const engine::Node* node = tutorial_.scene().findByName(name);
    return node && node->activeInHierarchy();
  }
};

// ---- 13 ThreeLetterMachine: the machine of the stairs, then its first word.
class ThreeLetterMachineScript : public MiniGameScript {
 public:
  using MiniGameScript::MiniGameScript;

  // The popup opened: the lesson's step, and the ticket the machine asks
  // for (a player who spent theirs on the maps would be stuck here for good).
  static void PopupOpened(const TutorialMoment& m) {
    if (!m.running) return;
    if (Balance(TagsAndPrefs::Ticket) < 1) Grant(TagsAndPrefs::Ticket, 1);
    if (m.tutorial.Step == 0) m.tutorial.IncreaseTutorialStep();
  }

 protected:
  static ThreeLettersController* Machine() {
    return dynamic_cast<ThreeLettersController*>(lm().board(PuzzleType::ThreeLetter));
  }
  static bool MachineOnScreen() { return ScreenIs(LoadingState::MiniGameLoaded) && Machine(); }

  engine::Routine Run() override {
    lessonDone_ = false;
    for (;;) {
      co_await engine::Until{
          [] { return ScreenIs(LoadingState::StairsLoaded) || MachineOnScreen(); }};
      if (MachineOnScreen()) {
        co_await InTheMachine();
        if (lessonDone_) co_return;
        // Off before its first word (too few words) or left: the next game teaches.
        co_await engine::Until{[] { return !MachineOnScreen(); }};
        continue;
      }
      co_await OnTheStairs();
    }
  }

  engine::Routine OnTheStairs() {
    while (ScreenIs(LoadingState::StairsLoaded) &&
           Balance(TagsAndPrefs::Star) <= UI_ThreLeterButtonHandler::kStarsNeeded)
      co_await engine::Wait{kStarsRecheckSeconds};
    // The rating prompt of a stair comes with the towers: the king waits
    // until the player has answered it.
    co_await engine::Until{[] { return !ScreenIs(LoadingState::StairsLoaded) || NoPopupOpen(); }};
    if (!ScreenIs(LoadingState::StairsLoaded)) co_return;
    // The button stays hidden in this phase until the lesson shows it.
    if (engine::Node* button = Find(kMachineButton)) button->setActive(true);
    if (tutorial_.Step == 0) {
      tutorial_.BlockTouchBackground();
      tutorial_.ShowBlackBackground();
      engine::NodeRef picture =
          Picture("TutorialThreeLetterMachine",
                  ThreeLettersController::MachineSprite(PuzzleDifficulty::Easy),
                  kMachinePictureSize, kMachinePicturePosition);
      if (engine::Node* p = picture.get()) {
        p->setScale(0);
        co_await tutorial_.tweens().scale(*p, 1.0f, kMachineGrowSeconds).setOwner(*p);
      }
      co_await Dialog(47, false);
      co_await Dialog(48, false);
      if (engine::Node* p = picture.get()) {
        co_await tutorial_.tweens().scale(*p, 0.0f, kMachineShrinkSeconds).setOwner(*p);
        if (engine::Node* gone = picture.get()) gone->destroy();
      }
      co_await Dialog(49, true);
      RingOn(kMachineButton, kMachineButtonRing);
      ClickOn(kMachineButton, ShowDirection::BotLeft, kMachineButtonFixX, kMachineButtonFixY);
      tutorial_.UnblockTouchBackground();
    }
    co_await engine::Until{
        [this] { return !ScreenIs(LoadingState::StairsLoaded) || Showing(kMachinePopup); }};
    StopPointing();
    if (!Showing(kMachinePopup)) co_return;
    ClickOn(kMachineEnter, ShowDirection::Bot);
    co_await engine::Until{[this] { return !Showing(kMachinePopup); }};
    StopPointing();
  }

  // The first word: the clock, the right letter, and off the player goes.
  engine::Routine InTheMachine() {
    co_await engine::Until{[] {
      ThreeLettersController* machine = Machine();
      return !machine || machine->machine().playerCanClick() || machine->machine().shutDown();
    }};
    ThreeLettersController* machine = Machine();
    if (!machine || machine->machine().shutDown()) co_return;
    tutorial_.BlockTouchBackground();
    machine->Pause();
    if (engine::Node* ring = Find(ThreeLettersController::kTimerRingName))
      tutorial_.pointerFinger().ShowPointTo(*ring, ShowDirection::Bot);
    co_await Dialog(50, false);
    co_await engine::Wait{kAfterTimerDialog};
    StopPointing();
    const int word = Machine() ? Machine()->GetPuzzleIndex() : 0;
    // Under the box while the king speaks; it stays for the pick.
    if (Machine())
      if (engine::Node* right = Machine()->CorrectAnswerTransform())
        tutorial_.pointerFinger().ShowClickOn(*right, ShowDirection::Top);
    co_await Dialog(51, false);
    co_await Dialog(52, false);
    co_await Dialog(53, true);
    if (Machine()) Machine()->Unpause();
    tutorial_.UnblockTouchBackground();
    co_await engine::Until{[word] {
      ThreeLettersController* m = Machine();
      return !m || m->GetPuzzleIndex() != word || m->machine().shutDown();
    }};
    StopPointing();
    lessonDone_ = true;
    tutorial_.IncreaseAndSetActiveTutorial();
  }

 private:
  bool lessonDone_ = false;
};

// ---- 14 Wakpad: two words put right with one drag each, then the clock runs.
class WakpadScript : public MiniGameScript {
 public:
  using MiniGameScript::MiniGameScript;

 protected:
  static WakpadController* Board() {
    return dynamic_cast<WakpadController*>(lm().board(PuzzleType::Wakpad));
  }
  // Laid out and still: the letters stand where the lesson's drag expects.
  static bool BoardStill() {
    WakpadController* board = Board();
    return board && board->play() && board->ready() && !board->spinning();
  }
  static int Score() { return Board() && Board()->play() ? Board()->play()->score : -1; }
  static void TilesTakeTouches(std::initializer_list<int> slots, bool on) {
    if (WakpadController* board = Board())
      for (int slot : slots)
        if (engine::Node* tile = board->tileAt(slot)) tile->setRaycast(on);
  }
  static void SpinButtonUsable(bool on) {
    if (WakpadController* board = Board())
      if (engine::Node* spin = board->ui()->spinButton()) {
        spin->setRaycast(on);
        spin->setColor(on ? engine::Color::white() : kSpinOff);
      }
  }
  void DragSlot(int from, int to) {
    WakpadController* board = Board();
    engine::Node* start = board ? board->tileAt(from) : nullptr;
    engine::Node* end = board ? board->tileAt(to) : nullptr;
    if (start && end) tutorial_.pointerFinger().ShowDragAndDropOn(*start, *end);
  }
  static std::string Answer() { return Board() ? Board()->GetCurrentAnswer() : std::string(); }

  engine::Routine Run() override {
    lessonDone_ = false;
    for (;;) {
      co_await engine::Until{[] {
        return ScreenIs(LoadingState::MiniGameLoaded) && lm().loadedPoint.pointDetails &&
               lm().loadedPoint.pointDetails->puzzleType == PuzzleType::Wakpad && Board();
      }};
      co_await engine::Wait{kWakpadFirstWait};
      co_await engine::Until{[] { return BoardStill() || !Board(); }};
      if (!Board()) continue;
      co_await Lesson();
      if (lessonDone_) co_return;
      // The board went mid-lesson: the next one starts it over.
      tutorial_.UnblockTouchBackground();
      StopPointing();
    }
  }

  // Sets lessonDone_ when it ran to its end on one board.
  engine::Routine Lesson() {
    SpinButtonUsable(false);
    Board()->StopDecreasingTimer();
    tutorial_.BlockTouchBackground();
    co_await Dialog(54, false);
    co_await Dialog(55, false);
    co_await Dialog(56, false);
    co_await FilledDialog(57, Answer(), true);
    if (!Board()) co_return;
    // Letters 1 and 3 were exchanged: only they take touches.
    TilesTakeTouches({0, 2}, false);
    DragSlot(3, 1);
    tutorial_.UnblockTouchBackground();
    co_await engine::Until{[] { return Score() != 0; }};
    StopPointing();
    TilesTakeTouches({0, 2}, true);
    if (!Board()) co_return;
    co_await engine::Wait{kWakpadBetweenWords};
    co_await engine::Until{[] { return BoardStill() || !Board(); }};
    if (!Board()) co_return;
    tutorial_.BlockTouchBackground();
    co_await FilledDialog(58, Answer(), true);
    if (!Board()) co_return;
    // Now letters 0 and 2.
    TilesTakeTouches({3, 1}, false);
    DragSlot(0, 2);
    tutorial_.UnblockTouchBackground();
    co_await engine::Until{[] { return Score() != 1; }};
    StopPointing();
    TilesTakeTouches({3, 1}, true);
    if (!Board()) co_return;
    co_await engine::Wait{kWakpadBetweenWords};
    tutorial_.BlockTouchBackground();
    co_await Dialog(59, true);
    tutorial_.UnblockTouchBackground();
    if (WakpadController* board = Board()) {
      board->StartTimerAfterTutorial();
      SpinButtonUsable(true);
    }
    lessonDone_ = true;
    tutorial_.IncreaseAndSetActiveTutorial();
  }

 private:
  bool lessonDone_ = false;
};

}  // namespace

void InstallMiniGameScripts(TutorialAndDialogManager& tutorial) {
  auto put = [&tutorial](TutorialPhase phase, std::unique_ptr<TutorialPhaseScript> script) {
    tutorial.tutorials[static_cast<std::size_t>(phase) - 1] = std::move(script);
  };
  put(TutorialPhase::ThreeLetterMachine, std::make_unique<ThreeLetterMachineScript>(tutorial));
  put(TutorialPhase::Wakpad, std::make_unique<WakpadScript>(tutorial));
  tutorial.SetPhaseListener(TutorialPhase::ThreeLetterMachine, [](const TutorialMoment& m) {
    if (std::holds_alternative<tutorial::ThreeLetterPopupOpened>(m.event))
      ThreeLetterMachineScript::PopupOpened(m);
  });
}

}  // namespace kalvor
