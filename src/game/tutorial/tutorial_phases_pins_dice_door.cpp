// Phases 7 to 10: the golden pin on stair 2, the portal trap and the golden
// die, the minister running off with the magic machine to stair 4, and the
// door of stair 4 played with the tutorial's words.

#include <algorithm>
#include <memory>
#include <string>

#include "game/board/dice_controller.h"
#include "game/board/golden_dice_popup.h"
#include "game/board/map_camera.h"
#include "game/board/map_controller.h"
#include "game/core/flow_interfaces.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/vocabdoor/vocab_door_board.h"
#include "game/records/progress_data.h"
#include "game/shell/popup_manager.h"
#include "game/shell/ui_hud.h"
#include "game/tutorial/tutorial_phase_scripts.h"

namespace kalvor {

namespace {

constexpr std::string_view kDiceButton = "RollDiceButton";
constexpr double kFrame = 1.0 / 60;

// Map_04
constexpr int kPinJumps = 4;
constexpr engine::Vec2 kSamplePinSize{260, 260};
constexpr engine::Vec2 kSamplePinPosition{540, 1250};
constexpr float kPinRingScale = 1.5f;
// Map_05
constexpr double kMap05FirstWait = 4.0;
constexpr double kAfterTrap = 1.0;  // the piece lands on the checkpoint
constexpr int kStairBeforeTheDice = 2;
constexpr int kGoldenDieFace = 6;
constexpr int kTrapCheckpoint = 0;  // where stair 2's portal throws the piece
constexpr float kGoldenDiceRingScale = 1.5f;
// Map_06
constexpr engine::Vec2 kMachineSize{560, 560};
constexpr engine::Vec2 kMachinePosition{540, 1200};
constexpr double kMachineGrowSeconds = 0.5;
constexpr double kMachineShrinkSeconds = 0.5;
constexpr float kTicketRingScale = 3.0f;
// Map_06 and Door: stair 4, the fourth of tower 0.
constexpr int kDoorTower = 0;
constexpr int kDoorStairIndex = 3;
constexpr int kDoorStair = 4;
// Door
constexpr double kDoorBoardSettles = 2.0;  // the tiles slide in
constexpr double kDoorClueNames = 3.0;     // the windows blink and get their names
constexpr double kDoorWindowDrops = 1.5;   // a solved window swings away
constexpr float kClueRingScale = 1.5f;

LevelManager& lm() { return *refs().levelManager; }
MapController* Map() { return dynamic_cast<MapController*>(refs().mapController); }
ProgressData& progress() { return *refs().progressManager; }

bool PieceResting() {
  MapController* map = Map();
  return map && !map->dice().playerIsMoving;
}

// The die takes no touch while a lesson needs another control.
void DiceTakesTouches(bool on) {
  if (engine::Node* die = refs().tutorialAndDialogManager->scene().findByName(kDiceButton))
    die->setRaycast(on);
}

// Scales a node over `seconds`, frame by frame (the scripts own no tweens).
engine::Routine ScaleOver(engine::NodeRef node, float from, float to, double seconds) {
  const int frames = std::max(1, static_cast<int>(seconds / kFrame));
  for (int f = 1; f <= frames; ++f) {
    engine::Node* n = node.get();
    if (!n) co_return;
    n->setScale(from + (to - from) * static_cast<float>(f) / static_cast<float>(frames));
    co_await engine::Wait{kFrame};
  }
}

bool OnMapOfStair(int stair) {
  MapController* map = Map();
  return lm().loadingState() == LoadingState::MapLoaded && lm().fadesRunning() == 0 && map &&
         map->mapLoaded() && map->mapID == stair;
}

// ---- 7 Map_04: the golden pin, then a roll to the tutorial's point.
class Map04Script : public TutorialScript {
 public:
  using TutorialScript::TutorialScript;

 protected:
  engine::Routine Run() override {
    co_await engine::Until{[] { return ScreenIs(LoadingState::MapLoaded); }};
    MapController* map = Map();
    if (!map) co_return;
    if (tutorial_.Step == 0) {
      tutorial_.BlockTouchBackground();
      DiceTakesTouches(false);
      engine::NodeRef sample =
          &Picture("TutorialSamplePin", "GoldenPin", kSamplePinSize, kSamplePinPosition);
      map->dice().JumpInCurrentPlace(kPinJumps, DiceController::kGoldenPinJumpDelay,
                                     DiceController::kGoldenPinJumpPower);
      co_await Dialog(16, false);
      co_await Dialog(17, false);
      co_await Dialog(18, true);
      refs().HUD_Manager->ShowIndicatorById(AssetIds::GoldenPin);
      MapPoint* here = map->currentPoint();
      if (Balance(TagsAndPrefs::GoldenPin) >= 1) {
        // Collected before the game went: the lesson goes on.
        tutorial_.IncreaseTutorialStep();
      } else if (here && here->condition() == Condition::None) {
        // The point under the piece hands over the pin (once: it is then achieved,
        // and a batch not yet collected comes back with the map).
        here->pointDetails.itemType = ItemType::GoldenPin;
        here->pointDetails.ItemAmount = 1;
        map->RunCurrentPointAction();
      }
      tutorial_.UnblockTouchBackground();
      co_await engine::Until{[this] { return tutorial_.Step >= 1; }};
      if (engine::Node* n = sample.get()) n->destroy();
    }
    if (tutorial_.Step == 1) {
      DiceTakesTouches(false);
      // The pin takes no touch while the collection popup is still going.
      co_await engine::Until{[] { return !refs().popupManager->IsAnyPopupActive(); }};
      refs().HUD_Manager->ShowIndicatorById(AssetIds::GoldenPin);
      RingOn("GoldenPinIndicator", kPinRingScale);
      ClickOn("GoldenPinIndicator", ShowDirection::Top);
      co_await engine::Until{[this] { return tutorial_.Step >= 2; }};
      StopPointing();
    }
    if (tutorial_.Step == 2) {
      tutorial_.BlockTouchBackground();
      co_await Dialog(19, false);
      co_await Dialog(20, false);
      co_await Dialog(21, true);
      // The roll is watched from the piece.
      if (MapPoint* here = map->currentPoint()) map->camera().Follow(here->position.y);
      map->EnableCameraDrag(false);
      DiceTakesTouches(true);
      ClickOn(kDiceButton, ShowDirection::Bot);
      tutorial_.UnblockTouchBackground();
      // The tutorial's point at the end of the fixed roll moves the step.
      co_await engine::Until{[this] { return tutorial_.Step >= 3 && PieceResting(); }};
      map->EnableCameraDrag(true);
    }
    DiceTakesTouches(true);
    tutorial_.IncreaseAndSetActiveTutorial();
  }
};

// ---- 8 Map_05: thrown back by a portal, the golden die jumps over it.
class Map05Script : public TutorialScript {
 public:
  using TutorialScript::TutorialScript;

 protected:
  engine::Routine Run() override {
    co_await engine::Wait{kMap05FirstWait};
    co_await engine::Until{
        [] { return ScreenIs(LoadingState::MapLoaded) || ScreenIs(LoadingState::MainMenuLoaded); }};
    if (ScreenIs(LoadingState::MainMenuLoaded) &&
        progress().playerProgress.CurrentStairNumber == kStairBeforeTheDice)
      refs().towerAndStairHandler->IncreaseCurrentStair();
    co_await engine::Until{[] { return ScreenIs(LoadingState::MapLoaded); }};
    MapController* map = Map();
    if (!map) co_return;
    if (tutorial_.Step == 0) {
      // The fixed roll from the tutorial's point lands on the portal.
      DiceTakesTouches(true);
      ClickOn(kDiceButton, ShowDirection::Bot);
      co_await engine::Until{[map] { return map->portalTraps >= 1 && PieceResting(); }};
      // No roll more before the golden die: it goes from the start point.
      DiceTakesTouches(false);
      StopPointing();
      co_await engine::Wait{kAfterTrap};
      tutorial_.IncreaseTutorialStep();
    }
    // The offer was open when the game went: it is offered again.
    if (tutorial_.Step == 2) tutorial_.SetTutorialStepTo(1);
    if (tutorial_.Step == 1) {
      tutorial_.BlockTouchBackground();
      DiceTakesTouches(false);
      // A roll the player made past the trap (the die took touches during the
      // first wait) would carry the golden six over the tutorial's point: the
      // lesson starts from the start point the portal throws the piece to.
      if (MapPoint* here = map->currentPoint(); here && here->id() != kTrapCheckpoint)
        map->MovePlayerToPoint(kTrapCheckpoint);
      co_await Dialog(22, false);
      co_await Dialog(23, false);
      co_await Dialog(24, false);
      co_await Dialog(25, false);
      refs().HUD_Manager->ShowIndicatorById(AssetIds::GoldenDice);
      co_await Dialog(26, true);
      // By the balance: a restart after the grant finds the die and grants none.
      if (Balance(TagsAndPrefs::GoldenDice) < 1) Grant(TagsAndPrefs::GoldenDice, 1);
      RingOn("GoldenDiceIndicator", kGoldenDiceRingScale);
      ClickOn("GoldenDiceIndicator", ShowDirection::Top);
      tutorial_.UnblockTouchBackground();
      co_await engine::Until{[this] { return tutorial_.Step >= 2; }};
      StopPointing();
      GoldenDicePopup& offer = map->goldenDicePopup();
      if (engine::Node* faces = Find("GoldenDiceFaces"))
        if (engine::Node* six = faces->find(std::to_string(kGoldenDieFace)))
          tutorial_.pointerFinger().ShowClickOn(*six, ShowDirection::Bot);
      co_await engine::Until{
          [this, &offer] { return offer.tutorialDieChosen || tutorial_.Step >= 3; }};
      StopPointing();
      ClickOn("GoldenDiceRollButton", ShowDirection::Bot);
      co_await engine::Until{[this] { return tutorial_.Step >= 3; }};
      StopPointing();
    }
    // The golden walk ends on the tutorial's point, which moves the step.
    co_await engine::Until{[this] { return tutorial_.Step >= 4 && PieceResting(); }};
    tutorial_.BlockTouchBackground();
    co_await Dialog(27, true);
    DiceTakesTouches(true);
    tutorial_.UnblockTouchBackground();
    tutorial_.IncreaseAndSetActiveTutorial();
  }
};

// Stair 4's map with the piece on its door; the map is loaded when another shows.
engine::Routine ToTheDoorOfStairFour() {
  MapController* map = Map();
  if (!map) co_return;
  if (map->mapID != kDoorStair) {
    progress().SetTowerAndStairIndex(kDoorTower, kDoorStairIndex, kDoorStair);
    map->HideMap();
    lm().LoadMapScene();
    co_await engine::Until{[] { return OnMapOfStair(kDoorStair); }};
  }
  const int door = static_cast<int>(map->points.size()) - 1;
  MapPoint* here = map->currentPoint();
  if (door >= 0 && (!here || here->id() != door)) map->MovePlayerToPoint(door);
}

// Moved past the map change (LoadLevelSelection reads 1 as stair 3).
constexpr int kMap06OnStairFour = 2;

// ---- 9 Map_06: the minister takes the machine to stair 4; the tickets.
class Map06Script : public TutorialScript {
 public:
  using TutorialScript::TutorialScript;

 protected:
  engine::Routine Run() override {
    co_await engine::Until{[] { return ScreenIs(LoadingState::MapLoaded); }};
    MapController* map = Map();
    if (!map) co_return;
    tutorial_.BlockTouchBackground();
    if (map->mapID != kDoorStair) co_await Dialog(28, true);
    co_await ToTheDoorOfStairFour();
    if (tutorial_.Step != kMap06OnStairFour) tutorial_.SetTutorialStepTo(kMap06OnStairFour);
    tutorial_.BlockTouchBackground();
    refs().HUD_Manager->ShowIndicatorById(AssetIds::Ticket);
    engine::NodeRef machine =
        &Picture("TutorialMagicMachine", "MagicMachine_1", kMachineSize, kMachinePosition);
    machine.get()->setScale(0);
    co_await ScaleOver(machine, 0, 1, kMachineGrowSeconds);
    co_await Dialog(29, false);
    co_await Dialog(30, false);
    co_await Dialog(31, true);
    co_await ScaleOver(machine, 1, 0, kMachineShrinkSeconds);
    if (engine::Node* n = machine.get()) n->destroy();
    RingOn("TicketIndicator", kTicketRingScale);
    ClickOn("TicketIndicator", ShowDirection::Bot);
    co_await Dialog(32, true);
    StopPointing();
    tutorial_.UnblockTouchBackground();
    tutorial_.IncreaseAndSetActiveTutorial();
  }
};

// ---- 10 Door: the door of stair 4 with the tutorial's words.
class DoorScript : public TutorialScript {
 public:
  using TutorialScript::TutorialScript;

 protected:
  static VocabDoorBoard* Board() {
    return dynamic_cast<VocabDoorBoard*>(lm().board(PuzzleType::VocabDoor));
  }
  // Touches blocked for a dialog shown once `step` is reached.
  engine::Routine DialogAtStep(int step, int number) {
    co_await engine::Until{[this, step] { return tutorial_.Step >= step || !Board(); }};
    if (!Board()) co_return;
    tutorial_.BlockTouchBackground();
    co_await engine::Wait{step == 2 ? kDoorClueNames : kDoorWindowDrops};
    co_await Dialog(number, true);
    tutorial_.UnblockTouchBackground();
  }

  engine::Routine Run() override {
    co_await engine::Until{[] { return ScreenIs(LoadingState::MapLoaded); }};
    if (!Map()) co_return;
    tutorial_.DoNotShowBlackBackground();
    co_await ToTheDoorOfStairFour();
    MapPoint* door = Map() ? Map()->currentPoint() : nullptr;
    if (door && door->condition() == Condition::Solved) {
      // Won before the game went: the phase ends as the door's victory ends
      // it, and the door is not played (nor the stair climbed) again.
      lm().LoadLevelSelection();
      co_return;
    }
    tutorial_.SetTutorialStepTo(0);
    // The door under the piece opens its board (the deal moves the step to 1).
    refs().mapController->RunCurrentPointAction();
    co_await engine::Until{[this] {
      VocabDoorBoard* board = Board();
      return ScreenIs(LoadingState::MiniGameLoaded) && board && board->ready() &&
             tutorial_.Step >= 1;
    }};
    tutorial_.BlockTouchBackground();
    co_await engine::Wait{kDoorBoardSettles};
    co_await Dialog(33, false);
    co_await Dialog(34, false);
    co_await Dialog(35, false);
    co_await Dialog(36, false);
    RingOn("VdClueHint", kClueRingScale);
    ClickOn("VdClueHint", ShowDirection::Top);
    co_await Dialog(37, true);
    tutorial_.UnblockTouchBackground();
    co_await engine::Until{[this] { return tutorial_.Step >= 2 || !Board(); }};
    StopPointing();
    co_await DialogAtStep(2, 38);
    co_await DialogAtStep(3, 39);
    co_await DialogAtStep(4, 40);
    // The won door's victory leads to the stairs, which ends the phase.
  }
};

}  // namespace

void InstallPinsDiceAndDoorScripts(TutorialAndDialogManager& tutorial) {
  auto put = [&tutorial](TutorialPhase phase, std::unique_ptr<TutorialPhaseScript> script) {
    const auto index = static_cast<std::size_t>(phase) - 1;
    if (index < tutorial.tutorials.size()) tutorial.tutorials[index] = std::move(script);
  };
  put(TutorialPhase::Map_04, std::make_unique<Map04Script>(tutorial));
  put(TutorialPhase::Map_05, std::make_unique<Map05Script>(tutorial));
  put(TutorialPhase::Map_06, std::make_unique<Map06Script>(tutorial));
  put(TutorialPhase::Door, std::make_unique<DoorScript>(tutorial));
}

}  // namespace kalvor
