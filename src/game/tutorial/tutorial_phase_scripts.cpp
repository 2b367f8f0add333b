/*
 * Plays the first six tutorial phases as coroutines, one script class per phase. A script waits
 * for its screen and usually a step, blocks touches while dialogs, rings and the finger explain
 * something, then unblocks them so the player can act. The step counter is the link to the rest of
 * the game: phase listeners raise it when feature code reports an event, and the scripts here only
 * read it. Most scripts move the phase on themselves at the end; VP_02 leaves that to its
 * listener. The TutorialScript helpers log a missing dialog, node or item and carry on, so a
 * content gap doesn't stall a lesson.
 */
#include "game/tutorial/tutorial_phase_scripts.h"

#include <memory>

#include "game/board/dice_controller.h"
#include "game/board/map_controller.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/vocabpass/scroll_manager.h"
#include "game/minigames/vocabpass/vocab_pass_controller.h"
#include "game/minigames/vocabpass/vocab_pass_hint_manager.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/shell/popup_manager.h"
#include "game/shell/ui_hud.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

constexpr std::string_view kTutorialSource = "Tutorial";
constexpr std::string_view kDiceButton = "RollDiceButton";
constexpr int kPicturesSiblingIndex = 2;  // after the backdrop and the touch block

// Map_01
constexpr double kMap01FirstWait = 1.0;
constexpr int kMap01Jumps = 5;
constexpr double kMap01AfterJumps = 3.0;
constexpr double kMap01BeforeRing = 0.75;
constexpr double kMap01BeforeFinger = 1.25;
constexpr float kDiceRingScale = 2.5f;
// Map_02
constexpr int kMap02CoinsUpTo = 124;
// One more than the threshold, so a single grant settles it: a balance of 0 becomes 125, which is
// above 124, and the check fails the next time.
constexpr int kMap02Coins = 125;
constexpr float kCoinRingScale = 1.5f;
// VP_01
constexpr double kVp01FirstWait = 2.25;
constexpr double kVp01BeforeSecond = 1.0;
// VP_02
constexpr double kVp02FirstWait = 1.0;
constexpr float kVp02RemainingRing = 2.0f;
constexpr float kVp02ArrowRing = 1.0f;
constexpr float kVp02HintRing = 2.0f;
// Map_03
constexpr float kStarRingScale = 1.75f;

// Dereferences without a check, so the level manager must be registered before a script runs.
LevelManager& lm() { return *refs().levelManager; }

void log(const std::string& line) { HandyLogger::Reference().Log("Tutorial: " + line, "red"); }

}  // namespace

// ---- the framework

void TutorialScript::OnEnable() { routine_ = tutorial_.RunScript(Run()); }

// Shows one numbered line and suspends the calling script until the manager reports readyForNext.
// An unknown number returns at once without waiting, and the script goes on to its next step. In
// the scripts below, `last` is true for the dialog that closes a run, just before the player gets
// control or the pointers go.
engine::Routine TutorialScript::Dialog(int number, bool last, bool backdrop) {
  const TutorialDialogLine* line = tutorial_.dialogs.Find(number);
  if (!line) {
    log("dialog " + std::to_string(number) + " is not in the content; skipped");
    co_return;
  }
  tutorial_.ShowDialog(number, line->speaker, line->text, last, backdrop, line->standRight);
  co_await engine::Until{[this] { return tutorial_.readyForNext; }};
}

// Null is a normal result here: RingOn, ClickOn and DragOn then point at nothing and the lesson
// continues without the hint.
engine::Node* TutorialScript::Find(std::string_view name) {
  engine::Node* node = refs().tutorialAndDialogManager->scene().findByName(name);
  if (!node) log("no " + std::string(name) + " to point at");
  return node;
}

void TutorialScript::RingOn(std::string_view node, float scale) {
  if (engine::Node* target = Find(node))
    tutorial_.actionCircle().ShowCircleActionOn(*target, scale);
}

void TutorialScript::ClickOn(std::string_view node, ShowDirection direction, float fixX,
                             float fixY) {
  if (engine::Node* target = Find(node))
    tutorial_.pointerFinger().ShowClickOn(*target, direction, fixX, fixY);
}

// Stops every kind of pointer, whichever is up, so a script needn't remember what it started
// before it points at something else.
void TutorialScript::StopPointing() {
  tutorial_.actionCircle().StopShowCircleAction();
  tutorial_.pointerFinger().StopShowClickOn();
  tutorial_.pointerFinger().StopShowPointTo();
  tutorial_.pointerFinger().StopShowDragAndDrop();
  tutorial_.pointerFinger().StopShowPointAndClick();
}

engine::Node& TutorialScript::Picture(std::string name, std::string sprite, engine::Vec2 size,
                                      engine::Vec2 position) {
  engine::Node& picture =
      ui::picture(tutorial_.layerRoot(), std::move(name), std::move(sprite), size, position);
  // Over the backdrop and the touch block, under the ring, the finger and the
  // box (all built before any script runs).
  picture.setSiblingIndex(kPicturesSiblingIndex);
  return picture;
}

void TutorialScript::Grant(std::string_view itemName, int amount) {
  auto* item = AssetFinder::FindPlayerItemByName(itemName);
  if (!item) return log("no " + std::string(itemName) + " in the inventory to grant");
  ItemManager::Increase(item->PlayerAsset, amount, kTutorialSource);
}

// An item missing from the inventory counts as 0. In Map_02 that passes the balance check, and
// Grant then logs the missing item instead of adding coins.
int TutorialScript::Balance(std::string_view itemName) {
  auto* item = AssetFinder::FindPlayerItemByName(itemName);
  return item ? item->Quantity : 0;
}

// The state alone is not enough: a fade may still be running over a loaded screen, and the lesson
// would start underneath it.
bool TutorialScript::ScreenIs(LoadingState state) {
  return lm().loadingState() == state && lm().fadesRunning() == 0;
}

bool TutorialScript::NoPopupOpen() { return !refs().popupManager->IsAnyPopupActive(); }

namespace {

// ---- 1 Map_01: the first look at the map and the die.
class Map01Script : public TutorialScript {
 public:
  using TutorialScript::TutorialScript;

 protected:
  engine::Routine Run() override {
    // No step is awaited here, unlike in the later scripts: the default listener for Map_01
    // ignores events, so nothing would raise it.
    co_await engine::Until{[] { return ScreenIs(LoadingState::MapLoaded); }};
    tutorial_.BlockTouchBackground();
    co_await engine::Wait{kMap01FirstWait};
    // Without a MapController the jumps are skipped, but the waits and dialogs still run.
    if (auto* map = dynamic_cast<MapController*>(refs().mapController))
      map->dice().JumpInCurrentPlace(kMap01Jumps, DiceController::kGoldenPinJumpDelay,
                                     DiceController::kGoldenPinJumpPower);
    co_await engine::Wait{kMap01AfterJumps};
    co_await Dialog(1, false);
    co_await Dialog(2, true);
    refs().HUD_Manager->ShowIndicatorById(AssetIds::NormalDice);
    co_await engine::Wait{kMap01BeforeRing};
    RingOn(kDiceButton, kDiceRingScale);
    co_await engine::Wait{kMap01BeforeFinger};
    ClickOn(kDiceButton, ShowDirection::Bot);
    // The roll takes the ring and the finger away (the dice tells the tutorial).
    tutorial_.UnblockTouchBackground();
    // The phase moves on without waiting for the roll, so Map_02's listener is the one to hear of
    // the items collected, which is the step Map02Script waits for.
    tutorial_.IncreaseAndSetActiveTutorial();
  }
};

// ---- 2 Map_02: coins, then the fixed roll to the first board.
class Map02Script : public TutorialScript {
 public:
  using TutorialScript::TutorialScript;

 protected:
  engine::Routine Run() override {
    // Step 1 comes from Map_02's listener when items are collected. The test is >= so that a
    // counter already further on does not hang the script.
    co_await engine::Until{
        [this] { return ScreenIs(LoadingState::MapLoaded) && tutorial_.Step >= 1; }};
    tutorial_.BlockTouchBackground();
    refs().HUD_Manager->ShowIndicatorById(AssetIds::Coin);
    // Granted by the balance, not by a flag: a restart after the grant finds
    // the coins there and grants nothing more.
    if (Balance(TagsAndPrefs::Coin) <= kMap02CoinsUpTo) Grant(TagsAndPrefs::Coin, kMap02Coins);
    RingOn("CoinIndicator", kCoinRingScale);
    ClickOn("CoinIndicator", ShowDirection::Bot);
    co_await Dialog(3, true);
    // Takes the ring and finger off the coins before the finger goes to the dice button.
    StopPointing();
    ClickOn(kDiceButton, ShowDirection::Bot);
    tutorial_.UnblockTouchBackground();
    // Looks up the current point afresh on each check. The wait ends once the point's predefined
    // roll is marked Passed, and also when there is no map, no point or no such roll, so a missing
    // piece cannot block the phase.
    co_await engine::Until{[] {
      MapPoint* point = nullptr;
      if (auto* map = dynamic_cast<MapController*>(refs().mapController))
        point = map->dice().currentPoint;
      return !point || !point->preDefineDice || point->preDefineDice->Passed;
    }};
    tutorial_.IncreaseAndSetActiveTutorial();
  }
};

// ---- 3 VP_01: the first board, two words made with one column each.
class Vp01Script : public TutorialScript {
 public:
  using TutorialScript::TutorialScript;

 protected:
  // Null when there is no board or it is of another type. Callers ask again after each wait
  // instead of keeping the pointer, since the board may have gone in the meantime.
  static VocabPassController* Board() {
    return dynamic_cast<VocabPassController*>(lm().board(PuzzleType::VocabPass));
  }
  // The mission's columns are in place and locked for the lesson.
  static bool BoardReady() {
    // At least three columns are needed because the lesson uses columns 0 and 2. A column that
    // still accepts drags means the lock is not in place yet, so the board is not ready.
    VocabPassController* board = Board();
    if (!board || board->scroll_Managers.size() < 3) return false;
    for (const auto& column : board->scroll_Managers)
      if (!column->columnInitilized || column->acceptsDrags()) return false;
    return true;
  }
  static void LetColumnScroll(std::size_t column) {
    // Unlocks one column and locks all the others, leaving the lesson's move as the one drag
    // possible. A missing board or an index out of range changes nothing.
    VocabPassController* board = Board();
    if (!board || column >= board->scroll_Managers.size()) return;
    for (std::size_t k = 0; k < board->scroll_Managers.size(); ++k) {
      if (k == column)
        board->scroll_Managers[k]->EnableEventTriggers();
      else
        board->scroll_Managers[k]->DisableEventTriggers();
    }
  }
  void DragOn(std::string_view from, std::string_view to) {
    // Both nodes are looked up before the test, so each missing one gets its own log line.
    engine::Node* start = Find(from);
    engine::Node* end = Find(to);
    if (start && end) tutorial_.pointerFinger().ShowDragAndDropOn(*start, *end);
  }
  // The hint would give the lesson's letters away.
  static void LetterHintTakesTouches(bool on) {
    if (engine::Node* hint = refs().tutorialAndDialogManager->scene().findByName("VpLetterHint"))
      hint->setRaycast(on);
  }

  engine::Routine Run() override {
    // The listener raises the step from 0 to 1 when the board comes up, to 2 at the first word and
    // to 3 at the second; the tests on Step below follow that count.
    co_await engine::Until{[this] {
      return ScreenIs(LoadingState::MiniGameLoaded) && tutorial_.Step >= 1 && Board();
    }};
    tutorial_.BlockTouchBackground();
    LetterHintTakesTouches(false);
    co_await engine::Wait{kVp01FirstWait};
    // The second condition ends the wait if the board goes away, as it would otherwise never be
    // ready.
    co_await engine::Until{[] { return BoardReady() || !Board(); }};
    // Any other step means the first word is already found, so the script goes straight to dialog
    // 8 and the second word.
    if (tutorial_.Step == 1) {
      co_await Dialog(4, false);
      if (engine::Node* head = Find("VpQuestions"))
        tutorial_.pointerFinger().ShowPointTo(*head, ShowDirection::Bot);
      co_await Dialog(5, false);
      co_await Dialog(6, false);
      StopPointing();
      co_await Dialog(7, true);
      // Unlocked while touches are still blocked, so the column and the finger are set before the
      // player can drag.
      LetColumnScroll(0);
      DragOn("VpTile0_0", "VpTile0_1");
      tutorial_.UnblockTouchBackground();
      co_await engine::Until{[this] { return tutorial_.Step != 1; }};
      // Touches and columns are locked again for the pause, so no drag can slip in between the two
      // words.
      tutorial_.BlockTouchBackground();
      StopPointing();
      if (VocabPassController* board = Board())
        for (auto& column : board->scroll_Managers) column->DisableEventTriggers();
      co_await engine::Wait{kVp01BeforeSecond};
    }
    co_await Dialog(8, true);
    LetColumnScroll(2);
    DragOn("VpTile2_1", "VpTile2_0");
    tutorial_.UnblockTouchBackground();
    // The first word left the step at 2, so the second one ends this wait. If the step is already
    // past 2, it ends at once.
    co_await engine::Until{[this] { return tutorial_.Step != 2; }};
    StopPointing();
    // Undoes the switch-off from the start of Run; VP_02 later asks the player to press this same
    // hint.
    LetterHintTakesTouches(true);
    tutorial_.IncreaseAndSetActiveTutorial();
  }
};

// ---- 4 Map_03: the stars the boards give.
class Map03Script : public TutorialScript {
 public:
  using TutorialScript::TutorialScript;

 protected:
  engine::Routine Run() override {
    co_await engine::Until{
        [this] { return ScreenIs(LoadingState::MapLoaded) && tutorial_.Step >= 1; }};
    tutorial_.BlockTouchBackground();
    // The indicator is brought up before the ring and the finger look for it by name.
    refs().HUD_Manager->ShowIndicatorById(AssetIds::Star);
    RingOn("StarIndicator", kStarRingScale);
    ClickOn("StarIndicator", ShowDirection::Bot);
    co_await Dialog(9, true);
    StopPointing();
    tutorial_.UnblockTouchBackground();
    // Nothing is asked of the player here, so the phase ends as soon as the dialog is read.
    tutorial_.IncreaseAndSetActiveTutorial();
  }
};

// ---- 5 VP_02: the second board teaches what it shows and the letter hint.
class Vp02Script : public TutorialScript {
 public:
  using TutorialScript::TutorialScript;

 protected:
  static VocabPassController* Board() {
    return dynamic_cast<VocabPassController*>(lm().board(PuzzleType::VocabPass));
  }

  engine::Routine Run() override {
    // The board is tested before its hintManager is touched, and the hints must be loaded because
    // the script asks for the next hint box further down.
    co_await engine::Until{[this] {
      VocabPassController* board = Board();
      return ScreenIs(LoadingState::MiniGameLoaded) && tutorial_.Step >= 1 && board &&
             board->hintManager->loaded;
    }};
    // Once the hint is used the lesson is over (the escape point ends the phase).
    if (tutorial_.Step != 1) co_return;
    tutorial_.BlockTouchBackground();
    co_await engine::Wait{kVp02FirstWait};
    RingOn("VpRemaining", kVp02RemainingRing);
    co_await Dialog(10, false);
    StopPointing();
    RingOn("VpPreviousBox", kVp02ArrowRing);
    // The next box comes up while the player reads about the arrows.
    if (VocabPassController* board = Board()) board->hintManager->ShowNextHintBox();
    co_await Dialog(11, false);
    StopPointing();
    co_await Dialog(12, false);
    // Ring and finger are already up while dialog 13 is read, but the hint can't be pressed until
    // the touch block goes.
    RingOn("VpLetterHint", kVp02HintRing);
    ClickOn("VpLetterHint", ShowDirection::Top);
    co_await Dialog(13, true);
    tutorial_.UnblockTouchBackground();
    // Using the hint raises the step from 1 to 2. The phase is not moved here: the VP_02 listener
    // does that when the piece enters the action point with amount 0, and a second call here would
    // skip a phase.
    co_await engine::Until{[this] { return tutorial_.Step != 1; }};
    StopPointing();
  }
};

// ---- 6 Stairs_01: the palace, and the door of the second stair.
class Stairs01Script : public TutorialScript {
 public:
  using TutorialScript::TutorialScript;

 protected:
  engine::Routine Run() override {
    co_await engine::Until{
        [this] { return ScreenIs(LoadingState::StairsLoaded) && tutorial_.Step >= 1; }};
    // A step past 1 means the door was already touched, so the lesson is skipped and only the
    // phase moves on.
    if (tutorial_.Step == 1) {
      tutorial_.BlockTouchBackground();
      co_await Dialog(14, false);
      co_await Dialog(15, true);
      ClickOn("Door_2", ShowDirection::Bot);
      tutorial_.UnblockTouchBackground();
      // The listener raises the step for a touched door and also for a tap on a map point, so
      // either one ends the wait.
      co_await engine::Until{[this] { return tutorial_.Step != 1; }};
      StopPointing();
    }
    tutorial_.IncreaseAndSetActiveTutorial();
  }
};

}  // namespace

// Rebuilds the manager's script list from scratch, so scripts put there before this call are lost.
// The slot is the phase's value minus one, which puts phase 1 in slot 0, and a slot that no
// installer fills stays null.
void InstallPhaseScripts(TutorialAndDialogManager& tutorial) {
  tutorial.tutorials.clear();
  tutorial.tutorials.resize(static_cast<std::size_t>(TutorialPhase::Last));
  auto put = [&tutorial](TutorialPhase phase, std::unique_ptr<TutorialPhaseScript> script) {
    tutorial.tutorials[static_cast<std::size_t>(phase) - 1] = std::move(script);
  };
  // Each script keeps using the manager it is given here for as long as it runs, so the manager
  // must outlive it.
  put(TutorialPhase::Map_01, std::make_unique<Map01Script>(tutorial));
  put(TutorialPhase::Map_02, std::make_unique<Map02Script>(tutorial));
  put(TutorialPhase::VP_01, std::make_unique<Vp01Script>(tutorial));
  put(TutorialPhase::Map_03, std::make_unique<Map03Script>(tutorial));
  put(TutorialPhase::VP_02, std::make_unique<Vp02Script>(tutorial));
  put(TutorialPhase::Stairs_01, std::make_unique<Stairs01Script>(tutorial));
  InstallPinsDiceAndDoorScripts(tutorial);
  InstallMiniGameScripts(tutorial);
  InstallMachineAndBoardsScripts(tutorial);
}

}  // namespace kalvor
