// The game flow on simulated time, driven through the screen as a player
// would: fades, entry actions, the back key, mini-game boards, the tutorial
// progress record and the start-up.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/loop/time.h"
#include "engine/persian_digits.h"
#include "game/core/flow_interfaces.h"
#include "game/core/kalvor_game_manager.h"
#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/player_inventory.h"
#include "game/records/progress_data.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/main_menu_ui.h"
#include "game/shell/popup_manager.h"
#include "game/shell/sound_manager.h"
#include "game/shell/ui_hud.h"
#include "game/testing/flow_stand_ins.h"
#include "game/testing/game_driver.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {
namespace {

// A board that only marks its place under its layer.
class MarkerBoard : public MiniGameBoard {
 public:
  // The node goes under the layer's root with the fixed name "Board", so a test can tell from the
  // layer's child count and the child's name whether a board is in place.
  MarkerBoard(ShellContext context, engine::Node& layerRoot) : MiniGameBoard(context) {
    addRoot(layerRoot, "Board");
  }
  // The two calls are only counted, which shows which board a call of the level manager reached.
  void ContinueGame() override { ++continued; }
  void GiveUp() override { ++gaveUp; }
  int continued = 0;
  int gaveUp = 0;
};

// Tests compare this text with the stored record character by character, so the key order and the
// lack of spaces matter. For example, progressText(0, 2, 0) gives
// {"is_complete":0,"tutorial_level":2,"tutorial_step":0}.
std::string progressText(int complete, int level, int step) {
  return "{\"is_complete\":" + std::to_string(complete) +
         ",\"tutorial_level\":" + std::to_string(level) +
         ",\"tutorial_step\":" + std::to_string(step) + "}";
}

// Holds one game at a time together with the services it runs on. The services are declared before
// the driver, so they outlive it, and they stay when a test resets the driver. That is how a
// restart is played: a new GameDriver on the same services finds the prefs the last one left.
class GameFlowTest : public ::testing::Test {
 protected:
  // A game whose intro was played, at the given tutorial phase.
  // `screensFirst` puts the map and stairs stand-ins in before the start runs.
  void startAt(int phase, bool complete = false, bool screensFirst = false) {
    // Both prefs must be in place before the driver is built, because the game reads its tutorial
    // record while it is being constructed. The step always starts at 0 here; a test that needs
    // another stored step writes the record itself.
    services.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
    services.prefs.setString(TagsAndPrefs::TutorialProgressData,
                             progressText(complete ? 1 : 0, phase, 0));
    driver = std::make_unique<GameDriver>(services);
    // A board can be registered again later under the same type, as the test with the busy board
    // does for Wakpad.
    lm().RegisterBoard(PuzzleType::VocabPass, builder());
    lm().RegisterBoard(PuzzleType::VocabDoor, builder());
    lm().RegisterBoard(PuzzleType::Wakpad, builder());
    lm().RegisterBoard(PuzzleType::Suduko, builder());
    lm().RegisterBoard(PuzzleType::ThreeLetter, builder());
    // Needed early only when the preparation of the phase loads a map during the start, as phase
    // 10 does. Otherwise a test calls withScreens() once the main menu is up.
    if (screensFirst) withScreens();
    ASSERT_TRUE(driver->reachMainMenu());
  }
  // Each load gets a new MarkerBoard whatever the type, so a test may cast what board() returns to
  // MarkerBoard. The loaded point is not used.
  static BoardBuilder builder() {
    return [](ShellContext c, engine::Node& root, LoadedPoint) {
      return std::make_unique<MarkerBoard>(c, root);
    };
  }
  void withScreens() {
    map.levelManager = &lm();
    game().references().mapController = &map;
    game().references().diceController = &map;
    game().references().towerAndStairHandler = &stairs;
  }
  // The result has to be checked: false means the run ended with a fade still going.
  bool settle() {
    return driver->runUntil([this] { return lm().fadesRunning() == 0; });
  }
  // Loads the screen by the level manager's own call and waits until the fade is over. The
  // function returns void because the ASSERT macros of gtest need that.
  void goTo(LoadingState state) {
    switch (state) {
      case LoadingState::StairsLoaded:
        lm().LoadLevelSelection();
        break;
      case LoadingState::MapLoaded:
        lm().LoadMapScene();
        break;
      case LoadingState::MiniGameLoaded:
        // The type is written into the details before the point is taken, because the point handed
        // to LoadPuzzleGame decides which board comes up.
        map.details.puzzleType = PuzzleType::VocabPass;
        lm().LoadPuzzleGame(map.CurrentPoint());
        break;
      // The main menu has no load of its own here: the game is already there after startAt, and
      // the checks below only confirm it.
      default:
        break;
    }
    ASSERT_TRUE(settle());
    ASSERT_EQ(lm().loadingState(), state);
  }

  Game& game() { return driver->game(); }
  LevelManager& lm() { return game().levelManager(); }
  PopupManager& popups() { return game().popupManager(); }

  TestServices services;
  std::unique_ptr<GameDriver> driver;
  StairsStandIn stairs;
  MapStandIn map;
};

TEST_F(GameFlowTest, TheStateChangesOnlyWhenTheFadeEnds) {
  startAt(15, true);
  withScreens();
  lm().LoadLevelSelection();
  // Out 0.75 s, a wait of 1 s, in 1 s: the old state holds until the end.
  driver->tick(2.7);
  EXPECT_EQ(lm().loadingState(), LoadingState::MainMenuLoaded);
  EXPECT_EQ(stairs.shown, 0);
  // The whole fade takes 0.75 + 1 + 1 = 2.75 s. The 2.7 s before fall just short of it, and this
  // tick brings the sum to 2.8 s.
  driver->tick(0.1);
  EXPECT_EQ(lm().loadingState(), LoadingState::StairsLoaded);
  EXPECT_EQ(stairs.shown, 1);
  EXPECT_EQ(lm().activeCanvas, lm().canvases().levelSelectionCanvas);
  EXPECT_FALSE(lm().canvases().mainMenuCanvas->visible());
  EXPECT_FLOAT_EQ(lm().canvases().levelSelectionCanvas->opacity(), 1.f);
  // The stairs have no track of their own; the menu's music plays on.
  EXPECT_EQ(services.audio.track(), "main_menu");
}

TEST_F(GameFlowTest, TheBackKeyMidFadeOpensNoExitPopupOverTheComingScreen) {
  startAt(15, true);
  withScreens();
  lm().LoadLevelSelection();
  // 1.5 s lies in the wait between the fades, which runs from 0.75 s to 1.75 s. The state still
  // says main menu, so the state alone would lead to the exit popup of the menu.
  driver->tick(1.5);
  ASSERT_EQ(lm().loadingState(), LoadingState::MainMenuLoaded);
  ASSERT_GT(lm().fadesRunning(), 0);
  driver->back();
  EXPECT_FALSE(driver->find("#ExitGamePopup")->activeSelf());
  EXPECT_FALSE(popups().IsAnyPopupActive());
  // Now 3 s have passed, more than the 2.75 s of the fade, and the same key opens the popup of the
  // new screen.
  driver->tick(1.5);
  ASSERT_EQ(lm().loadingState(), LoadingState::StairsLoaded);
  driver->back();
  EXPECT_TRUE(driver->find("#ExitStairsPopup")->activeSelf());
}

TEST_F(GameFlowTest, TheBackKeyOpensThePopupOfTheStateFromPhaseTwelveOn) {
  struct Case {
    int phase;
    LoadingState state;
    const char* popup;  // null: nothing opens
  };
  // Phase 12 is tried in all four states. Phase 11 is the last one below the limit, and phase 1
  // stands for the start of the tutorial.
  const Case cases[] = {
      {12, LoadingState::MainMenuLoaded, "ExitGamePopup"},
      {12, LoadingState::StairsLoaded, "ExitStairsPopup"},
      {12, LoadingState::MapLoaded, "ExitMapPopup"},
      {12, LoadingState::MiniGameLoaded, "ExitMiniGamePopup"},
      {11, LoadingState::MainMenuLoaded, nullptr},
      {11, LoadingState::MiniGameLoaded, nullptr},
      {1, LoadingState::MapLoaded, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("phase " + std::to_string(c.phase) + " state " +
                 std::to_string(static_cast<int>(c.state)));
    // The wipe removes what the case before has saved, so that each case starts from the phase it
    // names. It takes the account too, which is therefore stored again.
    services.prefs.deleteAll();
    services.storeAccount();
    startAt(c.phase);
    withScreens();
    goTo(c.state);
    driver->back();
    // All four popups are looked at in every case, so one that opens in the wrong state fails as
    // well as one that stays shut.
    for (const char* name :
         {"ExitGamePopup", "ExitStairsPopup", "ExitMapPopup", "ExitMiniGamePopup"}) {
      const engine::Node* node = driver->find(std::string("#") + name);
      ASSERT_NE(node, nullptr);
      // The null check comes first and ends the expression there, since a std::string must not be
      // built from a null pointer.
      const bool expected = c.popup && std::string(c.popup) == name;
      EXPECT_EQ(node->activeSelf(), expected) << name;
    }
    EXPECT_EQ(popups().IsAnyPopupActive(), c.popup != nullptr);
    // Without this, startAt would build the next game before the assignment destroys the old one,
    // and two games would share the static ReferencesManager::Reference for a while.
    driver.reset();
  }
}

TEST_F(GameFlowTest, AnOpenPopupTakesTheBackKeyFirst) {
  startAt(12);
  driver->back();
  ASSERT_TRUE(popups().IsOpen(popups().exitGamePopup()));
  driver->back();  // closes it: it does not open another, nor quit
  // Closing is not instant: the node is expected to be inactive only after this half second.
  driver->tick(0.5);
  EXPECT_FALSE(popups().IsOpen(popups().exitGamePopup()));
  EXPECT_FALSE(driver->find("#ExitGamePopup")->activeSelf());
  EXPECT_FALSE(popups().IsAnyPopupActive());
  EXPECT_FALSE(services.device.quitRequested);

  // The popup opens a second time after it was closed by the key, and now its confirm button is
  // what asks the device to quit.
  driver->back();
  driver->tick(0.5);
  ASSERT_TRUE(driver->tap("#ExitGamePopupConfirm")) << driver->lastError();
  EXPECT_TRUE(services.device.quitRequested);
}

TEST_F(GameFlowTest, ThePopupBackgroundSwallowsTouchesForTheScreenBelow) {
  startAt(12);
  withScreens();
  engine::Node* play = driver->find("#PlayButton");
  ASSERT_NE(play, nullptr);
  popups().ShowExitGamePopup();
  // Gives the popup and its background time to come up before the touch is sent.
  driver->tick(1.2);
  // Where the play button is, the dark background takes the touch.
  engine::SceneDriver gestures(driver->scene());
  // The gesture is played over several frames, so the loop after it runs frames until
  // beforeFrame() has nothing left to do.
  gestures.tap(*play);
  while (gestures.beforeFrame()) driver->frames(1);
  EXPECT_EQ(lm().fadesRunning(), 0);
  // A press that got through would have started a fade to the stairs. Three seconds are longer
  // than the 2.75 s such a fade takes, so the stairs would be showing by now.
  driver->tick(3);
  EXPECT_EQ(stairs.shown, 0);
  EXPECT_EQ(lm().loadingState(), LoadingState::MainMenuLoaded);
}

TEST_F(GameFlowTest, OnTheMapTheBackKeyWaitsForAStillPieceAndAllowedRoll) {
  startAt(12);
  withScreens();
  goTo(LoadingState::MapLoaded);
  // Each of the two conditions is broken alone while the other holds, so neither can hide that the
  // other is not looked at. Only the third press, with both met, opens the popup.
  map.moving = true;
  driver->back();
  EXPECT_FALSE(popups().IsAnyPopupActive());
  map.moving = false;
  map.canRoll = false;
  driver->back();
  EXPECT_FALSE(popups().IsAnyPopupActive());
  map.canRoll = true;
  driver->back();
  EXPECT_TRUE(popups().IsOpen(popups().exitMapPopup()));
  // Cancel brings the bottom indicators back; confirm would leave for the stairs.
  driver->tick(1.2);
  ASSERT_TRUE(driver->tap("#ExitMapPopupCancel")) << driver->lastError();
  driver->tick(0.6);
  EXPECT_FALSE(popups().IsAnyPopupActive());
  EXPECT_TRUE(game().hud().indicator(AssetIds::NormalDice)->indicatorIsOnScreen);
}

TEST_F(GameFlowTest, EachMiniGameHasItsLayerBoardAndTouchMode) {
  struct Case {
    PuzzleType type;
    LoadedMiniGame active;
    const char* layer;
    bool multiTouchBefore;
    bool multiTouchAfter;
  };
  // The mode before is the opposite of the expected one wherever the game sets it, so that a board
  // that changes nothing would fail. ThreeLetter runs with both values because it leaves the mode
  // as it found it. The puzzle type is spelled Suduko, while the active game and the layer are
  // spelled Sudoku.
  const Case cases[] = {
      {PuzzleType::VocabPass, LoadedMiniGame::VocabPass, "VocabPass", false, true},
      {PuzzleType::VocabDoor, LoadedMiniGame::VocabDoor, "VocabDoor", true, false},
      {PuzzleType::Wakpad, LoadedMiniGame::Wakpad, "Wakpad", true, false},
      {PuzzleType::Suduko, LoadedMiniGame::Sudoku, "Sudoku", true, false},
      {PuzzleType::ThreeLetter, LoadedMiniGame::ThreeLetter, "ThreeLetter", false, false},
      {PuzzleType::ThreeLetter, LoadedMiniGame::ThreeLetter, "ThreeLetter", true, true},
  };
  startAt(15, true);
  withScreens();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    // Every round goes through the map first, which clears the active mini-game and takes the
    // board of the round before away.
    goTo(LoadingState::MapLoaded);
    EXPECT_EQ(lm().ActiveMiniGame, LoadedMiniGame::None);
    driver->scene().input().setMultiTouch(c.multiTouchBefore);
    map.details.puzzleType = c.type;
    lm().LoadPuzzleGame(map.CurrentPoint());
    ASSERT_TRUE(settle());
    EXPECT_EQ(lm().loadingState(), LoadingState::MiniGameLoaded);
    EXPECT_EQ(lm().ActiveMiniGame, c.active);
    EXPECT_EQ(driver->scene().input().multiTouch(), c.multiTouchAfter);
    // Compares addresses: the loaded point refers to the map's own details and not to a copy of
    // them.
    EXPECT_EQ(lm().loadedPoint.pointDetails, &map.details);
    engine::Layer* layer = driver->scene().layer(c.layer);
    ASSERT_NE(layer, nullptr);
    // Exactly one child also shows that no earlier board was left in the layer. This matters for
    // ThreeLetter, which is loaded twice in a row.
    ASSERT_EQ(layer->root().childCount(), 1);
    EXPECT_EQ(layer->root().child(0)->name(), "Board");
    EXPECT_EQ(services.audio.track(), "puzzle");
  }
  // Back to the map: every board goes, and multi-touch comes back on.
  lm().LoadMapScene();
  ASSERT_TRUE(settle());
  driver->frames(1);
  for (const char* name : {"VocabPass", "VocabDoor", "Wakpad", "Sudoku", "ThreeLetter"})
    EXPECT_EQ(driver->scene().layer(name)->root().childCount(), 0) << name;
  EXPECT_TRUE(driver->scene().input().multiTouch());
  EXPECT_EQ(lm().ActiveMiniGame, LoadedMiniGame::None);
  EXPECT_EQ(services.audio.track(), "map");
}

TEST_F(GameFlowTest, TheEventBadgesStayWithTheMainMenu) {
  startAt(12);
  withScreens();
  // The indicator is read anew at each call, so the same lambda serves before and after each
  // change of screen.
  auto badge = [this] { return game().hud().indicator(UI_HUD::kMainEventId)->indicatorIsOnScreen; };
  EXPECT_FALSE(badge()) << "no event is known yet";
  // The login's events gave the main one.
  game().hud().SetBadgeEvent(UI_HUD::kMainEventId, true);
  game().hud().ShowMainEvent();
  EXPECT_TRUE(badge());
  goTo(LoadingState::MapLoaded);  // straight from the menu, as the first tutorial levels go
  EXPECT_FALSE(badge());
  goTo(LoadingState::MiniGameLoaded);
  EXPECT_FALSE(badge());
  // Neither SetBadgeEvent nor ShowMainEvent is called again: the hud still knows the event, and
  // the return to the menu shows its badge.
  lm().LoadMainMenu();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(badge());
}

TEST_F(GameFlowTest, ContinueAndGiveUpReachOnlyTheWakpadBoard) {
  startAt(15, true);
  withScreens();
  goTo(LoadingState::MiniGameLoaded);  // VocabPass
  lm().ContinueGame();
  lm().GiveUp();
  auto* vp = static_cast<MarkerBoard*>(lm().board(PuzzleType::VocabPass));
  ASSERT_NE(vp, nullptr);
  // VocabPass is the active board at this moment, and still neither call arrives. The sum is 0
  // only if both counters are.
  EXPECT_EQ(vp->continued + vp->gaveUp, 0);
  map.details.puzzleType = PuzzleType::Wakpad;
  lm().LoadPuzzleGame(map.CurrentPoint());
  ASSERT_TRUE(settle());
  auto* wakpad = static_cast<MarkerBoard*>(lm().board(PuzzleType::Wakpad));
  ASSERT_NE(wakpad, nullptr);
  // The same two calls now reach the board, once each, because Wakpad is active.
  lm().ContinueGame();
  lm().GiveUp();
  EXPECT_EQ(wakpad->continued, 1);
  EXPECT_EQ(wakpad->gaveUp, 1);
}

TEST_F(GameFlowTest, ActivateMachinePaysOneTicketOrDoesNothing) {
  startAt(15, true);
  withScreens();
  goTo(LoadingState::MapLoaded);
  map.details.puzzleType = PuzzleType::ThreeLetter;
  auto* ticket = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Ticket);
  ASSERT_NE(ticket, nullptr);
  // With no ticket left, the machine must neither start a fade nor take the balance below zero.
  ticket->Quantity = 0;
  lm().ActivateMachine();
  // Longer than the 2.75 s of a full fade, so a load that had started would have changed the state
  // by now.
  driver->tick(3);
  EXPECT_EQ(lm().loadingState(), LoadingState::MapLoaded);
  EXPECT_EQ(ticket->Quantity, 0);

  ItemManager::Increase(ticket->PlayerAsset, 1, ItemManager::kTestSource);
  lm().ActivateMachine();
  ASSERT_TRUE(settle());
  // The item is looked up again, so the check reads the inventory's present record and does not
  // rest on the pointer taken earlier.
  EXPECT_EQ(AssetFinder::FindPlayerItemByName(TagsAndPrefs::Ticket)->Quantity, 0);
  EXPECT_EQ(lm().ActiveMiniGame, LoadedMiniGame::ThreeLetter);
  const auto& ledger = PlayerInventory::refrence->unbalancedData.data;
  // Paying does two things: the balance goes from 1 to 0, and the ledger of unbalanced data gets
  // an entry that counts one used ticket under an asset id of its own.
  const bool counted = std::any_of(ledger.begin(), ledger.end(), [](const auto& e) {
    return e.asset_id == AssetIds::TicketUsed && e.qty == 1;
  });
  EXPECT_TRUE(counted);
}

TEST_F(GameFlowTest, EarlyTutorialPlayersGoStraightToTheFirstMap) {
  startAt(3);
  withScreens();
  // The player's place is moved first, so that stair 1 below is the result of the tap on the play
  // button.
  game().progress().SetTowerAndStairIndex(1, 2, 7);
  ASSERT_TRUE(driver->tap("#PlayButton")) << driver->lastError();
  ASSERT_TRUE(settle());
  EXPECT_EQ(lm().loadingState(), LoadingState::MapLoaded);
  // The map is set up by an index that starts at 0, while CurrentStairNumber starts at 1: stair 1
  // is index 0.
  EXPECT_EQ(map.setUps, (std::vector<int>{0}));
  EXPECT_EQ(stairs.shown, 0);
  EXPECT_EQ(game().progress().playerProgress.CurrentStairNumber, 1);
}

TEST_F(GameFlowTest, TheTutorialRecordStartsFreshAndSavesEveryStep) {
  // The driver is built by hand because startAt would store a tutorial record, and this test needs
  // a start without one.
  services.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
  driver = std::make_unique<GameDriver>(services);
  EXPECT_TRUE(lm().isTutorialPhase);
  EXPECT_EQ(lm().tutorialPhase, TutorialPhase::Map_01);
  EXPECT_EQ(game().tutorial().Step, 0);
  game().tutorial().IncreaseTutorialStep();
  // The record is written at the step itself, with no separate save. The level in it is the number
  // of the phase, so Map_01 is stored as 1.
  EXPECT_EQ(services.prefs.getString(TagsAndPrefs::TutorialProgressData), progressText(0, 1, 1));
  game().tutorial().IncreaseAndSetActiveTutorial();
  // Moving to the next phase sets the step back to 0, and both values are stored together.
  EXPECT_EQ(services.prefs.getString(TagsAndPrefs::TutorialProgressData), progressText(0, 2, 0));
  game().tutorial().SetTutorialStepTo(4);

  // A restart resumes the same phase and step.
  driver.reset();
  // Step 4 is found again only because SetTutorialStepTo stores the record too.
  driver = std::make_unique<GameDriver>(services);
  EXPECT_EQ(lm().tutorialPhase, TutorialPhase::Map_02);
  EXPECT_EQ(game().tutorial().Step, 4);
}

TEST_F(GameFlowTest, AdvancingFromTheLastPhaseStaysThere) {
  startAt(15);
  game().tutorial().SetTutorialStepTo(3);
  game().tutorial().IncreaseAndSetActiveTutorial();
  // Phase 15 is the end of the chain, so the phase stays while the step in play goes back to 0.
  EXPECT_EQ(lm().tutorialPhase, TutorialPhase::Last);
  EXPECT_EQ(game().tutorial().Step, 0);
  // The stored record keeps step 3: an advance that has nowhere to go writes nothing.
  EXPECT_EQ(services.prefs.getString(TagsAndPrefs::TutorialProgressData), progressText(0, 15, 3));
}

TEST_F(GameFlowTest, AnUnreadableTutorialRecordIsKeptAndTheTutorialStartsOver) {
  // The text breaks off after the opening, so it can't be parsed as JSON.
  services.prefs.setString(TagsAndPrefs::TutorialProgressData, "{not json");
  driver = std::make_unique<GameDriver>(services);
  EXPECT_EQ(lm().tutorialPhase, TutorialPhase::Map_01);
  // The text that could not be read is put aside under the key with ".unreadable" added, so the
  // new record that is stored later does not destroy it.
  EXPECT_EQ(
      services.prefs.getString(std::string(TagsAndPrefs::TutorialProgressData) + ".unreadable"),
      "{not json");
}

TEST_F(GameFlowTest, TheFirstStartPlaysTheIntroOnce) {
  driver = std::make_unique<GameDriver>(services);
  LoadingAndErrorPopups& loading = game().loadingAndErrorPopups();
  EXPECT_TRUE(loading.splashShown());
  // The intro comes only after the splash, so the test waits for it instead of counting frames.
  ASSERT_TRUE(driver->runUntil([&] { return loading.introShown(); }, 5));
  EXPECT_FALSE(loading.splashShown());
  EXPECT_EQ(services.audio.track(), "intro");
  EXPECT_EQ(lm().loadingState(), LoadingState::Loading);
  // The third tap ends the intro. The pref that marks it as played is expected right after it,
  // before any more time passes.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(driver->tap("#IntroNext")) << driver->lastError();
  EXPECT_FALSE(loading.introShown());
  EXPECT_EQ(services.prefs.getInt(TagsAndPrefs::IntroPlayed, 0), 1);
  ASSERT_TRUE(driver->reachMainMenu());
  EXPECT_EQ(services.audio.track(), "main_menu");
  // The doors have opened and gone with the splash.
  driver->tick(4);
  EXPECT_FALSE(driver->scene().layer("Splash")->visible());

  driver.reset();
  // The services still hold the IntroPlayed pref, so this second start passes over the intro.
  driver = std::make_unique<GameDriver>(services);
  driver->tick(1.2);
  EXPECT_FALSE(game().loadingAndErrorPopups().introShown());
  EXPECT_TRUE(driver->reachMainMenu());
}

TEST_F(GameFlowTest, TheIntroMovesOnByItselfToo) {
  driver = std::make_unique<GameDriver>(services);
  ASSERT_TRUE(driver->runUntil([&] { return game().loadingAndErrorPopups().introShown(); }, 5));
  // With no tap at all, three steps of the intro run out one after the other. The extra 0.1 s
  // carries the clock past the end of the last one.
  driver->tick(3 * LoadingAndErrorPopups::kIntroStepSeconds + 0.1);
  EXPECT_EQ(services.prefs.getInt(TagsAndPrefs::IntroPlayed, 0), 1);
  EXPECT_TRUE(driver->reachMainMenu());
}

TEST_F(GameFlowTest, ABalanceChangeCountsOnTheHud) {
  startAt(15, true);
  driver->tick(1);
  UI_Indicator* coin = game().hud().indicator(AssetIds::Coin);
  ASSERT_NE(coin, nullptr);
  ASSERT_TRUE(coin->indicatorIsOnScreen);
  auto* item = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin);
  // The number is copied before the change, because the record behind the pointer may be changed
  // in place.
  const int before = item->Quantity;
  ItemManager::Increase(item->PlayerAsset, 40, "Map");
  // The shown amount runs up to the new balance over time, and the check reads it after that, when
  // it must be exactly 40 more.
  driver->tick(1.1);
  const engine::Node* amount = driver->find("#CoinIndicator")->findByName("Amount");
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->text()->text, engine::persianNumber(before + 40));
}

TEST(GameTest, AGameIsNeverBuiltWithAMissingService) {
  TestServices services;
  // The services are handed over as a set of pointers, so one of them can be taken out by setting
  // it to null.
  engine::Services partial = services.services();
  partial.audio = nullptr;
  EXPECT_THROW(Game game(partial), std::invalid_argument);
  // A constructor that throws must not leave the static reference pointing at a game that never
  // came to be.
  EXPECT_EQ(ReferencesManager::Reference, nullptr);
}

// A board that keeps something running: a looping tween, a routine and a hook.
class BusyBoard : public MiniGameBoard {
 public:
  // Starts three kinds of work, none of which ends by itself, so whatever stops them when the
  // board goes has to be the board's own cleanup.
  BusyBoard(ShellContext context, engine::Node& layerRoot) : MiniGameBoard(context) {
    engine::Node& root = addRoot(layerRoot, "Board");
    spinner = own(tweens().rotate(root, 360, 1).setLoops(-1));
    // The routine gets the address of the counter inside the board and writes through it every 0.1
    // s, so it must be stopped before the board's memory is freed.
    ticking = start(Tick(&ticks));
    addUpdate([this](const engine::Time&) { ++hooks; });
  }
  // The loop has no exit. The routine leaves it only when it is stopped from outside while it
  // waits.
  static engine::Routine Tick(int* ticks) {
    for (;;) {
      co_await engine::Wait{0.1};
      ++*ticks;
    }
  }
  engine::Tween spinner;
  engine::RoutineHandle ticking;
  int ticks = 0;
  int hooks = 0;
};

TEST_F(GameFlowTest, ABoardGoneMidAnimationLeavesNothingRunning) {
  startAt(15, true);
  withScreens();
  // Takes the place of the marker board that startAt registered for Wakpad; the cast to BusyBoard
  // below relies on this.
  lm().RegisterBoard(PuzzleType::Wakpad, [](ShellContext c, engine::Node& root, LoadedPoint) {
    return std::make_unique<BusyBoard>(c, root);
  });
  // The start-up's reminder routine ends first: only the board's routines count.
  driver->tick(KalvorGameManager::kCancelRemindersAfterSeconds +
               KalvorGameManager::kScheduleRemindersAfterSeconds);
  goTo(LoadingState::MapLoaded);
  // Counted with the map up and no board loaded, which is the same situation as at the second
  // count.
  const int routinesBefore = game().loop().routines().runningCount();
  map.details.puzzleType = PuzzleType::Wakpad;
  lm().LoadPuzzleGame(map.CurrentPoint());
  ASSERT_TRUE(settle());
  auto* board = static_cast<BusyBoard*>(lm().board(PuzzleType::Wakpad));
  ASSERT_NE(board, nullptr);
  // The two handles are copied out of the board, because the board no longer exists when they are
  // asked again below.
  engine::Tween spinner = board->spinner;
  engine::RoutineHandle ticking = board->ticking;
  // First proves that both are really running, so that finding them stopped later means something.
  driver->tick(0.5);
  EXPECT_TRUE(spinner.active());
  EXPECT_TRUE(ticking.running());

  lm().LoadMapScene();  // the board goes when the map comes back
  ASSERT_TRUE(settle());
  EXPECT_EQ(lm().board(PuzzleType::Wakpad), nullptr);
  EXPECT_FALSE(spinner.active());
  EXPECT_FALSE(ticking.running());
  // Covers routines that the test holds no handle for: the number is back at what it was before
  // the board came.
  EXPECT_EQ(game().loop().routines().runningCount(), routinesBefore);
  driver->tick(1);  // a hook or handler left behind would run into freed memory here
  EXPECT_EQ(driver->scene().layer("Wakpad")->root().childCount(), 0);
}

TEST_F(GameFlowTest, AGameGoneMidFadeEmptiesTheRegistry) {
  startAt(15, true);
  withScreens();
  lm().LoadLevelSelection();
  // One second in, the fade out is over and the wait has begun, so the game is destroyed with a
  // fade still pending.
  driver->tick(1);
  ASSERT_EQ(lm().fadesRunning(), 1);
  driver.reset();
  // Both globals have to be null again, or the next game in the process would find pointers to a
  // dead one.
  EXPECT_EQ(ReferencesManager::Reference, nullptr);
  EXPECT_EQ(currentHud(), nullptr);
}

TEST_F(GameFlowTest, PhaseNineTakesThePlayerToTheStairOfItsStep) {
  for (int step : {1, 2}) {
    SCOPED_TRACE("step " + std::to_string(step));
    services.prefs.deleteAll();
    services.storeAccount();
    startAt(9);
    withScreens();
    // Set after the start and straight on the field, since startAt stores step 0.
    game().tutorial().Step = step;
    game().tutorial().ShowBlackBackground();
    const int hiddenBefore = map.hidden;
    lm().LoadLevelSelection();
    // The black background and the map are hidden by the call itself, before the fade has run.
    EXPECT_FALSE(game().tutorial().blackBackgroundShown());
    EXPECT_GT(map.hidden, hiddenBefore);
    ASSERT_TRUE(settle());
    // Step 1 leads to stair 3 and step 2 to stair 4. The index is one less, so the map is set up
    // with 2 and then with 3.
    const int stair = step == 1 ? 3 : 4;
    EXPECT_EQ(game().progress().playerProgress.CurrentStairNumber, stair);
    EXPECT_EQ(game().progress().playerProgress.CurrentStairIndex, stair - 1);
    EXPECT_EQ(map.setUps.back(), stair - 1);
    EXPECT_EQ(stairs.shown, 0);
    driver.reset();
  }
}

TEST_F(GameFlowTest, TheDoorPhaseAdvancesAndStaysOnTheMainMenu) {
  startAt(10, false, true);
  ASSERT_TRUE(settle());  // the phase's own preparation loaded stair 4's map
  EXPECT_EQ(map.setUps, (std::vector<int>{3}));
  EXPECT_EQ(game().progress().playerProgress.CurrentStairNumber, 4);
  lm().LoadMainMenu();
  ASSERT_TRUE(settle());
  lm().LoadLevelSelection();
  // The phase moves on inside the call, before the fade is settled. The game then ends on the main
  // menu and the stairs are not shown.
  EXPECT_EQ(lm().tutorialPhase, TutorialPhase::MagicMachine);
  ASSERT_TRUE(settle());
  EXPECT_EQ(lm().loadingState(), LoadingState::MainMenuLoaded);
  EXPECT_EQ(stairs.shown, 0);
}

TEST_F(GameFlowTest, LoadingTheMapAdvancesTheTutorialWhereItWaitsForIt) {
  struct Case {
    int phase;
    int stepBefore;
    int stepAfter;
  };
  // Phase 4 goes on from step 2 to 3. Phase 12 ends at step 1 from 0 as well as from 5, so its
  // step is set and not counted up. Phase 6 does not wait for the map and keeps its step.
  for (const Case& c : {Case{4, 2, 3}, Case{12, 0, 1}, Case{12, 5, 1}, Case{6, 2, 2}}) {
    SCOPED_TRACE("phase " + std::to_string(c.phase));
    services.prefs.deleteAll();
    services.storeAccount();
    startAt(c.phase);
    withScreens();
    // Set only now, because the preparation during the start may change the step.
    game().tutorial().Step = c.stepBefore;
    lm().LoadMapScene();
    ASSERT_TRUE(settle());
    EXPECT_EQ(game().tutorial().Step, c.stepAfter);
    driver.reset();
  }
}

TEST_F(GameFlowTest, ThePreparationPutsEachPhaseBackOnItsScreen) {
  // Phase 2 counts its first step; phases 3 and 5 restart theirs and offer
  // the point the piece stands on once the map is up; phase 7 past step 1
  // goes back to stair 2's map.
  {
    // startAt stores step 0, so the 1 comes from the preparation.
    startAt(2);
    EXPECT_EQ(game().tutorial().Step, 1);
    driver.reset();
  }
  for (int phase : {3, 5}) {
    services.prefs.deleteAll();
    services.storeAccount();
    // Step 2 is stored by hand, so that the 0 found below shows a real restart of the phase.
    services.prefs.setString(TagsAndPrefs::TutorialProgressData, progressText(0, phase, 2));
    services.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
    driver = std::make_unique<GameDriver>(services);
    withScreens();
    ASSERT_TRUE(driver->reachMainMenu());
    EXPECT_EQ(game().tutorial().Step, 0);
    // The point is not offered while the menu is up; the preparation leaves it until the map has
    // loaded.
    EXPECT_EQ(map.pointActions, 0);
    lm().LoadMapScene();
    ASSERT_TRUE(settle());
    driver->frames(2);
    EXPECT_EQ(map.pointActions, 1) << "phase " << phase;
    driver.reset();
    // Sets the counters back for the next round. The object keeps its address, and the game that
    // pointed to it is already gone.
    map = MapStandIn{};
  }
  services.prefs.deleteAll();
  services.storeAccount();
  services.prefs.setString(TagsAndPrefs::TutorialProgressData, progressText(0, 7, 2));
  services.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
  driver = std::make_unique<GameDriver>(services);
  withScreens();
  // The start is followed up to the map and not to the main menu, since this phase goes on to the
  // map by itself.
  ASSERT_TRUE(driver->runUntil([&] { return lm().loadingState() == LoadingState::MapLoaded; }));
  driver->frames(2);
  // Stair 2 is index 1, and the map was set up for it just once.
  EXPECT_EQ(map.setUps, (std::vector<int>{1}));
  EXPECT_EQ(game().progress().playerProgress.CurrentStairNumber, 2);
  EXPECT_EQ(map.pointActions, 1);
}

TEST_F(GameFlowTest, TheLoadingOverlayCoversOnlyTheWordGames) {
  startAt(15, true);
  withScreens();
  for (PuzzleType type : {PuzzleType::VocabPass, PuzzleType::VocabDoor, PuzzleType::Wakpad,
                          PuzzleType::Suduko, PuzzleType::ThreeLetter}) {
    SCOPED_TRACE(std::string(toString(type)));
    goTo(LoadingState::MapLoaded);
    map.details.puzzleType = type;
    lm().LoadPuzzleGame(map.CurrentPoint());
    // 1.2 s lies between the end of the fade out at 0.75 s and the start of the fade in at 1.75 s,
    // when the overlay would be up.
    driver->tick(1.2);  // inside the wait between the fades
    const bool covered = type == PuzzleType::VocabPass || type == PuzzleType::VocabDoor ||
                         type == PuzzleType::Wakpad;
    EXPECT_EQ(game().loadingAndErrorPopups().loadingShown(), covered);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(game().loadingAndErrorPopups().loadingShown());
  }
  // A point without a puzzle starts no fade, so the player stays on the screen that is showing.
  map.details.puzzleType = PuzzleType::None;
  lm().LoadPuzzleGame(map.CurrentPoint());
  EXPECT_EQ(lm().fadesRunning(), 0);
}

TEST_F(GameFlowTest, AStoredPhaseOutsideTheChainStartsTheTutorialOver) {
  // The chain runs from 1 to 15. The values 0 and 16 lie just outside it, and -2 and 99 further
  // off.
  for (int level : {-2, 0, 16, 99}) {
    SCOPED_TRACE(level);
    services.prefs.deleteAll();
    services.storeAccount();
    services.prefs.setString(TagsAndPrefs::TutorialProgressData, progressText(0, level, 0));
    driver = std::make_unique<GameDriver>(services);
    EXPECT_EQ(lm().tutorialPhase, TutorialPhase::Map_01);
    game().tutorial().IncreaseAndSetActiveTutorial();  // no script index out of range
    EXPECT_EQ(lm().tutorialPhase, TutorialPhase::Map_02);
    // The record is valid JSON with a level out of range, and it is put aside just like text that
    // can't be parsed. The advance above has stored a new record without touching this copy.
    EXPECT_EQ(
        services.prefs.getString(std::string(TagsAndPrefs::TutorialProgressData) + ".unreadable"),
        progressText(0, level, 0));
    driver.reset();
  }
}

TEST_F(GameFlowTest, TheBazaarTakesTheBackKeyWhileOpen) {
  // In phase 12 the back key would open the exit popup on the main menu, so an unanswered press
  // would be seen.
  startAt(12);
  ASSERT_TRUE(driver->tap("#ShopButton")) << driver->lastError();
  driver->tick(0.6);
  ASSERT_TRUE(game().mainMenu().shopPanelOpen());
  driver->back();
  driver->tick(0.5);
  EXPECT_FALSE(game().mainMenu().shopPanelOpen());
  EXPECT_FALSE(popups().IsAnyPopupActive()) << "the exit popup did not open over it";
}

TEST_F(GameFlowTest, InTheGuidedPhasesTheBackKeyClosesNeitherTheBazaarNorAPopup) {
  // The first and the last phase below 12, the phase from which the back key works.
  for (int phase : {1, 11}) {
    SCOPED_TRACE(phase);
    services.prefs.deleteAll();
    services.storeAccount();
    startAt(phase);
    ASSERT_TRUE(driver->tap("#ShopButton")) << driver->lastError();
    driver->tick(0.6);
    ASSERT_TRUE(game().mainMenu().shopPanelOpen());
    driver->back();
    driver->tick(0.5);
    EXPECT_TRUE(game().mainMenu().shopPanelOpen());
    // Closed by a direct call, since the key has just been shown not to do it.
    game().mainMenu().CloseShopPanel();
    driver->tick(0.6);
    // Opened by a direct call for the same reason: in these phases the back key opens no popup.
    popups().ShowExitGamePopup();
    driver->tick(0.5);
    driver->back();
    driver->tick(0.5);
    EXPECT_TRUE(popups().IsOpen(popups().exitGamePopup()));
    driver.reset();
  }
}

TEST_F(GameFlowTest, TheExitPopupsQuitRunsTheQuitHookAsAWindowCloseDoes) {
  startAt(12);
  driver->back();
  driver->tick(0.5);
  // The hook stores the records in play; the key gone shows it ran.
  ASSERT_TRUE(services.prefs.deleteKey(TagsAndPrefs::inventoryData));
  ASSERT_TRUE(driver->tap("#ExitGamePopupConfirm")) << driver->lastError();
  EXPECT_TRUE(services.device.quitRequested);
  // The delete above returned true, so the key had been there and was gone. It can only be back
  // because the records were stored again on the way out.
  EXPECT_TRUE(services.prefs.hasKey(TagsAndPrefs::inventoryData));
}

// The main menu is on screen from the start: the doors open onto it, with
// no fade out and in underneath them.
TEST(GameFlowStartTest, TheDoorsOpenOntoTheMenuWithoutFadingIt) {
  TestServices services;
  services.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
  GameDriver driver(services);
  LevelManager& lm = driver.game().levelManager();
  const engine::Layer& menu = *lm.canvases().mainMenuCanvas;
  const LoadingAndErrorPopups& loading = driver.game().loadingAndErrorPopups();
  // Starts at full opacity and can only fall. Since the condition of runUntil is checked again and
  // again as the time runs, a short dip stays recorded until the end.
  float lowest = 1;
  bool hidden = false;
  ASSERT_TRUE(driver.runUntil([&] {
    // The menu is watched only from the moment the first loading has closed until the doors are
    // open.
    if (loading.firstLoadingClosed()) {
      lowest = std::min(lowest, menu.opacity());
      hidden = hidden || !menu.visible();
    }
    return loading.doorsOpened();
  }));
  EXPECT_FLOAT_EQ(lowest, 1.f);
  EXPECT_FALSE(hidden);
  EXPECT_EQ(lm.loadingState(), LoadingState::MainMenuLoaded);
  EXPECT_EQ(lm.activeCanvas, &menu);
  EXPECT_EQ(services.audio.track(), "main_menu");
}

TEST_F(GameFlowTest, ActivateMachineWithoutAMapTakesNoTicket) {
  startAt(15, true);  // the real map screen, with no map loaded
  auto* ticket = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Ticket);
  // With two tickets in hand, a lack of tickets can't be the reason why the machine does nothing.
  ItemManager::Increase(ticket->PlayerAsset, 2, ItemManager::kTestSource);
  lm().ActivateMachine();
  EXPECT_EQ(AssetFinder::FindPlayerItemByName(TagsAndPrefs::Ticket)->Quantity, 2);
}

}  // namespace
}  // namespace kalvor
