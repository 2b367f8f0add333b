// Phases 11 and 12: the magic machine given back to the hero, then the
// leaderboards and the events once the game talks to the server.

#include <memory>
#include <string>

#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/enter_name_popup.h"
#include "game/online/service_manager.h"
#include "game/online/ui_leader_board.h"
#include "game/online/ui_magic_machine.h"
#include "game/records/asset_finder.h"
#include "game/records/player_inventory.h"
#include "game/shell/main_menu_ui.h"
#include "game/shell/popup_manager.h"
#include "game/shell/ui_hud.h"
#include "game/shell/ui_side_menu.h"
#include "game/tutorial/tutorial_phase_scripts.h"

namespace kalvor {

namespace {

constexpr std::string_view kMachineButton = "MachineButton";
constexpr std::string_view kPlayButton = "PlayButton";
constexpr std::string_view kClaimButton = "MagicMachineClaim";
constexpr std::string_view kStarBoardButton = "MainEventIndicator";
constexpr std::string_view kWeeklyBoardButton = "WeeklyEventIndicator";
constexpr std::string_view kGrantSource = "Tutorial";

// MagicMachine
constexpr double kMachineFirstWait = 2.0;
constexpr double kMachineBeforeClaim = 1.5;
constexpr float kMachineRingScale = 2.0f;
constexpr float kClaimRingScale = 1.5f;
// Step: 0 the machine to touch, 1 its panel open (the round to claim), 2 claimed.
constexpr int kMachineTouched = 1;
// LeaderBoardsAndEvents
constexpr float kBoardRingScale = 1.0f;
// The badges stand at the right edge of the screen: a finger on their right
// would stand outside it.
constexpr ShowDirection kBoardFinger = ShowDirection::MiddleLeft;
constexpr double kBeforeWeekly = 0.5;

void log(const std::string& line) { HandyLogger::Reference().Log("Tutorial: " + line, "red"); }

// The phase waits for a login, not only for the network: the flag alone comes
// back with the retry loop, where every request of the phase would fail.
bool Connected() {
  const ServiceManager* sm = ServiceManager::refrence;
  return sm && sm->connectedToInternet && sm->_token.has_value();
}

// The round's batch is stored in a commit before the step that says it was
// claimed: found pending after a stop between the two, it was claimed.
bool TutorialRoundPending() {
  const PlayerInventory* inv = PlayerInventory::refrence;
  if (!inv) return false;
  for (const auto& batch : inv->pendingRewards.batches)
    if (batch.source == UI_MagicMachine::kSource) return true;
  return false;
}

bool OwnsAMachine() {
  for (std::string_view name : {TagsAndPrefs::MagicMachine, TagsAndPrefs::MagicMachineLvl2,
                                TagsAndPrefs::MagicMachineLvl3, TagsAndPrefs::MagicMachineLvl4})
    if (const auto* item = AssetFinder::FindPlayerItemByName(name); item && item->Quantity > 0)
      return true;
  return false;
}

// ---- 11 MagicMachine: the radio the minister stole is the hero's again.
class MagicMachineScript : public TutorialScript {
 public:
  using TutorialScript::TutorialScript;

 protected:
  engine::Routine Run() override {
    // The machine stands on the main menu: there, and not under a popup.
    co_await engine::Until{[] { return ScreenIs(LoadingState::MainMenuLoaded) && NoPopupOpen(); }};
    // «بازی» waits for the lesson: a player gone to the palace before it could
    // not come back (the back key is ignored up to this phase).
    PlayButtonTakesTouches(false);
    co_await engine::Wait{kMachineFirstWait};
    co_await engine::Until{[] { return ScreenIs(LoadingState::MainMenuLoaded) && NoPopupOpen(); }};
    UI_MagicMachine& machine = *refs().magicMachine;
    bool toldMachine = false, toldClaim = false;
    // Until the round is claimed; a panel closed without the claim (or gone
    // with an earlier run) shows the machine again.
    while (tutorial_.Step <= kMachineTouched) {
      if (tutorial_.Step == kMachineTouched && !machine.panelOpen()) {
        if (TutorialRoundPending()) {
          log("the machine's round is pending from before the stop; it is not made again");
          tutorial_.SetTutorialStepTo(kMachineTouched + 1);
          break;
        }
        tutorial_.SetTutorialStepTo(0);
      }
      if (tutorial_.Step == 0) {
        tutorial_.BlockTouchBackground();
        // A login in the first phases hid it (offline mode).
        refs().mainMenuUI->ShowMachineButton();
        machine.SetProductionImageForTutorial();
        if (!toldMachine) co_await Dialog(41, true);
        toldMachine = true;
        RingOn(kMachineButton, kMachineRingScale);
        ClickOn(kMachineButton, ShowDirection::Bot);
        tutorial_.UnblockTouchBackground();
        co_await engine::Until{[this] { return tutorial_.Step != 0; }};
        continue;
      }
      tutorial_.BlockTouchBackground();
      if (!toldClaim) {
        co_await engine::Wait{kMachineBeforeClaim};
        co_await Dialog(42, false);
        co_await Dialog(43, true);
      }
      toldClaim = true;
      RingOn(kClaimButton, kClaimRingScale);
      ClickOn(kClaimButton, ShowDirection::BotRight);
      tutorial_.UnblockTouchBackground();
      co_await engine::Until{
          [this, &machine] { return tutorial_.Step != kMachineTouched || !machine.panelOpen(); }};
      StopPointing();
    }
    Finish();
  }

  static void PlayButtonTakesTouches(bool on) {
    if (!registryReady()) return;
    if (engine::Node* play = Find(kPlayButton)) play->setRaycast(on);
  }

  void OnDisable() override {
    PlayButtonTakesTouches(true);
    TutorialScript::OnDisable();
  }

  void Finish() {
    PlayButtonTakesTouches(true);
    refs().sideMenu->Show();
    GiveFirstMachine();
    GoOnline();
    // Advanced last: a restart before this point finds the machine owned and
    // gives nothing more.
    tutorial_.IncreaseAndSetActiveTutorial();
  }

  // Once, by what the player owns: the grant is booked on the device with the
  // ledger, so a failed post goes with the next ledger sync (the next login).
  static void GiveFirstMachine() {
    if (OwnsAMachine()) return log("the first machine is owned already; none given");
    ServiceManager::refrence->GiveMagicMachineToUser(TagsAndPrefs::MagicMachine, kGrantSource);
  }

  // A login during the machine's phase left out what the next phases show:
  // the events (phase 12 waits for their buttons) and the messages.
  static void GoOnline() {
    if (!Connected()) return;
    ServiceManager::refrence->GetEventInformation();
    ServiceManager::refrence->GetUserMessages();
  }
};

void magicMachineListener(const TutorialMoment& m) {
  if (!m.running) return;
  if (std::holds_alternative<tutorial::MachineTouched>(m.event)) {
    if (m.tutorial.Step != 0) return;
    m.tutorial.actionCircle().StopShowCircleAction();
    m.tutorial.pointerFinger().StopShowClickOn();
    m.tutorial.IncreaseTutorialStep();
  } else if (std::holds_alternative<tutorial::MachineClaimed>(m.event)) {
    if (m.tutorial.Step == kMachineTouched) m.tutorial.IncreaseTutorialStep();
  }
}

// ---- 12 LeaderBoardsAndEvents: a name for the boards, the star board, the weekly race.
class LeaderBoardsScript : public TutorialScript {
 public:
  using TutorialScript::TutorialScript;

 protected:
  static UI_LeaderBoard& Boards() { return *refs().leaderBoard; }
  static bool StarBoardSet() {
    return Boards().mainEventButton && Boards().mainEventButton->eventID != 0;
  }
  static bool WeeklyBoardSet() {
    return Boards().weeklyEventButton && Boards().weeklyEventButton->eventID != 0;
  }
  static bool NameMissing() {
    const PlayerInventory* inv = PlayerInventory::refrence;
    return inv && inv->profileData.response.name.value_or("").empty();
  }
  static bool OnFreeMainMenu() { return ScreenIs(LoadingState::MainMenuLoaded) && NoPopupOpen(); }

  engine::Routine Run() override {
    // The start-up has chosen its mode (and logged in) once a screen is up.
    co_await engine::Until{[] {
      return refs().levelManager->loadingState() != LoadingState::Loading &&
             refs().levelManager->fadesRunning() == 0;
    }};
    if (!Connected()) {
      // No server to show: the player plays on; the phase goes on when the
      // game is back on the main menu with a login (at the latest the next start).
      co_await engine::Until{
          [this] { return ScreenIs(LoadingState::MapLoaded) && tutorial_.Step != 0; }};
    }
    co_await engine::Until{[] { return Connected() && OnFreeMainMenu(); }};
    if (NameMissing()) {
      tutorial_.BlockTouchBackground();
      co_await Dialog(44, true);
      tutorial_.UnblockTouchBackground();
      const int before = tutorial_.Step;
      refs().enterNamePopup->Show();
      // The server's answer moves the step (or the map, if the player left).
      co_await engine::Until{[this, before] { return tutorial_.Step != before; }};
    }
    co_await engine::Until{[] { return StarBoardSet() && OnFreeMainMenu(); }};
    tutorial_.BlockTouchBackground();
    // A popup since the events came may have put the badges away.
    refs().HUD_Manager->ShowMainEvent();
    if (WeeklyBoardSet()) refs().HUD_Manager->ShowWeeklyEvent();
    RingOn(kStarBoardButton, kBoardRingScale);
    ClickOn(kStarBoardButton, kBoardFinger);
    const bool weekly = WeeklyBoardSet();
    co_await Dialog(45, !weekly);
    if (weekly) {
      StopPointing();
      co_await engine::Wait{kBeforeWeekly};
      RingOn(kWeeklyBoardButton, kBoardRingScale);
      ClickOn(kWeeklyBoardButton, kBoardFinger);
      co_await Dialog(46, true);
    }
    StopPointing();
    tutorial_.UnblockTouchBackground();
    tutorial_.IncreaseAndSetActiveTutorial();
  }
};

}  // namespace

void InstallMachineAndBoardsScripts(TutorialAndDialogManager& tutorial) {
  auto put = [&tutorial](TutorialPhase phase, std::unique_ptr<TutorialPhaseScript> script) {
    tutorial.tutorials[static_cast<std::size_t>(phase) - 1] = std::move(script);
  };
  put(TutorialPhase::MagicMachine, std::make_unique<MagicMachineScript>(tutorial));
  put(TutorialPhase::LeaderBoardsAndEvents, std::make_unique<LeaderBoardsScript>(tutorial));
  tutorial.SetPhaseListener(TutorialPhase::MagicMachine, magicMachineListener);
}

}  // namespace kalvor
