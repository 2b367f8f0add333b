// Phases 7 to 10 as a player reaches them: from the door of the second stair
// on the palace (phase 6's end) over the golden pin, the portal and the golden
// die on stair 2, the minister's flight to stair 4 and its door, to the start
// of phase 11. Offline, with no normal die bought or stored: the tutorial's
// fixed rolls carry the piece. Restarts resume each phase where it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/temp_dir.h"
#include "game/board/dice_controller.h"
#include "game/board/golden_dice_popup.h"
#include "game/board/map_camera.h"
#include "game/board/map_controller.h"
#include "game/core/kalvor_game_manager.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/vocabdoor/vocab_door_board.h"
#include "game/online/enter_name_popup.h"
#include "game/online/game_server.h"
#include "game/online/service_manager.h"
#include "game/online/ui_leader_board.h"
#include "game/palace/palace_controllers.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/progress_data.h"
#include "game/rewards/item_collect_popup.h"
#include "game/testing/game_driver.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {
namespace {

using State = ColumnState_Vocab::State;

std::string progressText(int level, int step) {
  return "{\"is_complete\":0,\"tutorial_level\":" + std::to_string(level) +
         ",\"tutorial_step\":" + std::to_string(step) + "}";
}

class TutorialPinsDiceDoorTest : public ::testing::Test {
 protected:
  // Phase 6 on the palace with stair 1 passed by its two stars: stair 2 is current.
  void startAtTheSecondStairsDoor() {
    services = std::make_unique<TestServices>();
    services->prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
    services->prefs.setString(TagsAndPrefs::TutorialProgressData, progressText(6, 1));
    services->prefs.setString(
        TagsAndPrefs::MapData,
        R"({"MapData":[{"mapId":1,"lastActivePoint":0,"maxStars":2,"requireStars":2,)"
        R"("claimedStars":2,"pointConditions":[{"condition":0,"checkPoint":true},)"
        R"({"condition":2,"checkPoint":false}]}]})");
    services->prefs.setString(
        "ProgressData",
        R"({"StairsProgressDatas":[{"StairNumber":1,"TotalStar":2,"ClaimedStar":2}],)"
        R"("CurrentTowerIndex":0,"CurrentStairIndex":1,"CurrentStairNumber":2})");
    newGame();
    ASSERT_TRUE(driver->tap("#PlayButton"));
    ASSERT_TRUE(driver->runUntil([this] { return screenIs(LoadingState::StairsLoaded); }));
    answer(14, Speakers::King_Deceased);
    answer(15, Speakers::King_Deceased);
    ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }));
  }
  void newGame() {
    driver.reset();
    driver =
        std::make_unique<GameDriver>(*services, GameDriver::contentOptions(KALVOR_CONTENT_DIR));
    ASSERT_TRUE(driver->reachMainMenu());
  }
  // The game goes (everything it holds is stored) and starts again.
  void restart() {
    driver.reset();
    newGame();
  }
  void TearDown() override { driver.reset(); }

  Game& game() { return driver->game(); }
  LevelManager& lm() { return game().levelManager(); }
  TutorialAndDialogManager& tutorial() { return game().tutorial(); }
  MapController& map() { return game().mapController(); }
  DiceController& dice() { return map().dice(); }
  TutorialPhase phase() { return lm().tutorialPhase; }
  bool screenIs(LoadingState state) {
    return lm().loadingState() == state && lm().fadesRunning() == 0;
  }
  bool onMapOf(int stair) {
    return screenIs(LoadingState::MapLoaded) && map().mapLoaded() && map().mapID == stair;
  }
  int here() { return map().currentPoint() ? map().currentPoint()->id() : -1; }
  static int balance(std::string_view name) {
    return AssetFinder::FindPlayerItemByName(name)->Quantity;
  }
  static void give(std::string_view name, int amount) {
    ItemManager::Increase(AssetFinder::FindPlayerItemByName(name)->PlayerAsset, amount,
                          ItemManager::kTestSource);
  }
  // The path of a node (for the faces of the golden-dice offer, named "1" … "6").
  std::string pathOf(std::string_view parent, std::string_view child) {
    engine::Node* n = driver->find(std::string("#") + std::string(parent))->find(child);
    std::string path;
    for (engine::Node* at = n; at; at = at->parent())
      path = std::string(at->name()) + (path.empty() ? "" : "/") + path;
    EXPECT_EQ(driver->find(path), n) << path;
    return path;
  }
  bool shown(std::string_view name) {
    engine::Node* n = driver->find(std::string("#") + std::string(name));
    return n && n->activeInHierarchy();
  }
  bool ringOn(std::string_view name) {
    engine::Node* target = tutorial().actionCircle().target();
    return tutorial().actionCircle().circleShown() && target && target->name() == name;
  }
  bool fingerClicks() {
    return tutorial().pointerFinger().motion() == PointerFingerAnimations::Motion::Click;
  }
  bool dialogOpen(int number) {
    return tutorial().dialogBox().open() && !tutorial().readyForNext &&
           tutorial().dialogNumberThatClicked == number;
  }
  // Waits for the dialog, checks who says it, and answers it.
  void answer(int number, Speakers speaker, double seconds = 60) {
    ASSERT_TRUE(driver->runUntil([this, number] { return dialogOpen(number); }, seconds))
        << "dialog " << number << " (showing " << tutorial().dialogNumberThatClicked << ")";
    EXPECT_TRUE(tutorial().touchesBlocked()) << "dialog " << number;
    EXPECT_EQ(tutorial().dialogBox().speaker(), speaker) << "dialog " << number;
    const TutorialDialogLine* line = tutorial().dialogs.Find(number);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(driver->find("#DialogText")->text()->text, line->text);
    ASSERT_TRUE(driver->tap("#DialogContinue")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return tutorial().readyForNext; }));
  }
  void rollWhenFree() {
    ASSERT_TRUE(driver->runUntil([this] {
      return !tutorial().touchesBlocked() && dice().playerCanRollUpDice && !dice().playerIsMoving;
    }));
    ASSERT_TRUE(driver->tap("#RollDiceButton")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return !dice().playerIsMoving; }));
  }
  void collect() {
    ItemCollectPopup& popup = game().palace().itemCollect();
    ASSERT_TRUE(driver->runUntil(
        [this, &popup] { return popup.collectUsable() && !tutorial().touchesBlocked(); }));
    ASSERT_TRUE(driver->tap("#CollectButton")) << driver->lastError();
  }

  // ---- the phases as the finger shows them

  void throughTheSecondDoorIntoPhaseSeven() {
    startAtTheSecondStairsDoor();
    ASSERT_TRUE(driver->tap("#Door_2")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return phase() == TutorialPhase::Map_04; }));
    ASSERT_TRUE(driver->runUntil([this] { return onMapOf(2); }));
  }
  // Phase 7 up to the pin in hand (step 1).
  void takeThePin() {
    answer(16, Speakers::Kalvor_Sad);
    EXPECT_TRUE(shown("TutorialSamplePin"));
    answer(17, Speakers::King_Deceased);
    answer(18, Speakers::King_Deceased);
    collect();
    ASSERT_TRUE(driver->runUntil([this] { return tutorial().Step == 1; }));
  }
  void plantThePin() {
    ASSERT_TRUE(driver->runUntil([this] { return ringOn("GoldenPinIndicator"); }));
    EXPECT_FALSE(shown("TutorialSamplePin"));
    EXPECT_FALSE(driver->find("#RollDiceButton")->raycast());
    ASSERT_TRUE(driver->tap("#GoldenPinIndicator")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return tutorial().Step == 2; }));
  }
  // From step 2 to phase 8, standing on the tutorial's point 2.
  void rollToTheTutorialsPoint() {
    answer(19, Speakers::King_Deceased);
    answer(20, Speakers::King_Deceased);
    answer(21, Speakers::King_Deceased);
    ASSERT_TRUE(driver->runUntil([this] { return fingerClicks(); }));
    EXPECT_FALSE(map().camera().dragging());
    rollWhenFree();
    ASSERT_TRUE(driver->runUntil([this] { return phase() == TutorialPhase::Map_05; }));
    EXPECT_EQ(here(), 2);
    EXPECT_TRUE(map().camera().dragging());
  }
  // Phase 8 from its start to the trap: back on the start point, step 1.
  void fallIntoThePortal() {
    rollWhenFree();
    ASSERT_TRUE(driver->runUntil([this] { return tutorial().Step == 1; }));
    EXPECT_EQ(here(), 0);
    EXPECT_EQ(map().portalTraps, 1);
  }
  void hearAboutTheGoldenDie() {
    answer(22, Speakers::Kalvor_Confused);
    answer(23, Speakers::Kalvor_Sad);
    answer(24, Speakers::King_Deceased);
    answer(25, Speakers::King_Deceased);
    answer(26, Speakers::King_Deceased);
    ASSERT_TRUE(driver->runUntil([this] { return ringOn("GoldenDiceIndicator"); }));
  }
  void jumpOverThePortal() {
    EXPECT_FALSE(driver->find("#RollDiceButton")->raycast());
    ASSERT_TRUE(driver->tap("#GoldenDiceIndicator")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return tutorial().Step == 2; }));
    GoldenDicePopup& offer = map().goldenDicePopup();
    // Only the six is for this lesson.
    ASSERT_TRUE(driver->tap(pathOf("GoldenDiceFaces", "2"))) << driver->lastError();
    EXPECT_FALSE(offer.tutorialDieChosen);
    EXPECT_TRUE(offer.selectedNumbers.empty());
    ASSERT_TRUE(driver->tap(pathOf("GoldenDiceFaces", "6"))) << driver->lastError();
    EXPECT_TRUE(offer.tutorialDieChosen);
    ASSERT_TRUE(driver->tap("#GoldenDiceRollButton")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return tutorial().Step >= 3; }));
    answer(27, Speakers::Kalvor_Clap);
    ASSERT_TRUE(driver->runUntil([this] { return phase() == TutorialPhase::Map_06; }));
    EXPECT_EQ(here(), 6);
  }
  // Phase 9 on stair 4's door, into phase 10.
  void seeTheMachineGo(bool fromStairTwo) {
    if (fromStairTwo) answer(28, Speakers::Minister_Angry);
    ASSERT_TRUE(driver->runUntil([this] { return onMapOf(4); }, 60));
    // The minister waits behind the door.
    EXPECT_TRUE(driver->runUntil(
        [this] { return here() == static_cast<int>(map().points.size()) - 1; }, 1));
    answer(29, Speakers::Kalvor_Confused);
    EXPECT_TRUE(shown("TutorialMagicMachine"));
    EXPECT_TRUE(shown("TicketIndicator"));
    answer(30, Speakers::King_Deceased);
    answer(31, Speakers::Kalvor_Clap);
    ASSERT_TRUE(driver->runUntil([this] { return dialogOpen(32); }));
    EXPECT_TRUE(ringOn("TicketIndicator"));
    EXPECT_FALSE(shown("TutorialMagicMachine"));
    answer(32, Speakers::King_Deceased);
    ASSERT_TRUE(driver->runUntil([this] { return phase() == TutorialPhase::Door; }));
  }
  VocabDoorBoard* board() {
    return dynamic_cast<VocabDoorBoard*>(lm().board(PuzzleType::VocabDoor));
  }
  void openTheDoorsBoard() {
    ASSERT_TRUE(driver->runUntil([this] { return board() && board()->ready(); }, 60));
    EXPECT_EQ(tutorial().Step, 1);  // the deal
    answer(33, Speakers::Kalvor_Happy);
    answer(34, Speakers::King_Deceased);
    answer(35, Speakers::King_Deceased);
    answer(36, Speakers::King_Deceased);
    answer(37, Speakers::King_Deceased);
    EXPECT_TRUE(ringOn("VdClueHint"));
  }
  void tapSwap(int a, int b) {
    ASSERT_TRUE(driver->tap("#VdTile" + std::to_string(a))) << driver->lastError();
    ASSERT_TRUE(driver->tap("#VdTile" + std::to_string(b))) << driver->lastError();
    driver->tick(0.8);
  }
  // One window filled with the category the clue named on it.
  void solveNextWindow() {
    VocabDoorBoard& b = *board();
    if (b.hasWon()) return;  // the last window fills with the one before
    int window = 0;
    while (b.controller.columnStates[window].state == State::Solved) ++window;
    const auto& category = b.loader.vocabColumns[window];
    auto belongs = [&](const VocabTile& t) {
      return std::find(category.vocabs.begin(), category.vocabs.end(), t.text) !=
             category.vocabs.end();
    };
    for (int moves = 0; moves < 4 && b.controller.columnStates[window].state != State::Solved;
         ++moves) {
      int stranger = -1, wanted = -1;
      for (const VocabTile& t : b.controller.tiles) {
        if (t.window == window && !belongs(t) && stranger < 0) stranger = t.id;
        if (t.window != window && t.interactable && belongs(t) && wanted < 0) wanted = t.id;
      }
      ASSERT_GE(stranger, 0);
      ASSERT_GE(wanted, 0);
      tapSwap(stranger, wanted);
    }
    ASSERT_EQ(b.controller.columnStates[window].state, State::Solved);
  }
  void winTheDoor() {
    ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }));
    ASSERT_TRUE(driver->tap("#VdClueHint")) << driver->lastError();
    EXPECT_EQ(tutorial().Step, 2);
    answer(38, Speakers::King_Deceased);
    solveNextWindow();
    answer(39, Speakers::King_Deceased);
    solveNextWindow();
    answer(40, Speakers::King_Deceased);
    solveNextWindow();
    solveNextWindow();
    ASSERT_TRUE(board()->hasWon());
  }

  // ---- phases 1 to 6 from a first start, on stair 1's own content

  void startFresh() {
    services = std::make_unique<TestServices>();
    services->prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
    newGame();
  }
  // A first start against the real game server on loopback: the account is
  // made on the first-entry road, then the same run goes on to the main menu.
  void startFreshOnline() {
    services = std::make_unique<TestServices>(1, Account::None);
    services->dataDir = data.path();
    services->prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
    GameOptions options = GameDriver::contentOptions(KALVOR_CONTENT_DIR);
    options.offline = false;
    options.serverUrl = server->url();
    driver = std::make_unique<GameDriver>(*services, options);
    driver->game().serviceManager().http().setPumpWaitMillis(5);
    driver->tick(0.6);
    ASSERT_TRUE(driver->tap("#FirstEntryNewGame")) << driver->lastError();
    ASSERT_TRUE(driver->tap("#ReferralSkip")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil(
        [this] { return driver->game().gameManager().mode() != KalvorGameManager::Mode::Starting; },
        20));
    ASSERT_TRUE(driver->reachMainMenu());
  }
  void startServer() {
    server = std::make_unique<test_support::GameServer>([clock = serverNow](server::Config& cfg) {
      cfg.accessLog = "";
      cfg.now = [clock] { return clock->load(); };
    });
  }
  void admin(std::vector<std::string> args) {
    server::Config cfg;
    cfg.dataDir = server->dataDir().string();
    cfg.now = [this] { return serverNow->load(); };
    args.insert(args.begin(), "admin");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    ASSERT_EQ(server::runAdmin(cfg, static_cast<int>(argv.size()), argv.data(), 1), 0);
  }
  void leaveTheVictory() {
    ASSERT_TRUE(driver->runUntil(
        [this] {
          for (const char* b : {"#VictoryPopup", "#VictoryFrame", "#CollectButton"})
            if (shown(std::string(b).substr(1))) driver->tap(b);
          return screenIs(LoadingState::MapLoaded);
        },
        90));
  }
  void playTheFirstBoard() {
    ASSERT_TRUE(driver->runUntil([this] { return screenIs(LoadingState::MiniGameLoaded); }));
    answer(4, Speakers::Kalvor_Happy);
    answer(5, Speakers::King_Deceased);
    answer(6, Speakers::King_Deceased);
    answer(7, Speakers::King_Deceased);
    ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }));
    ASSERT_TRUE(driver->drag("#VpTile0_0", "#VpCenterLine")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return tutorial().Step == 2; }));
    answer(8, Speakers::King_Deceased);
    ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }));
    ASSERT_TRUE(driver->drag("#VpTile2_1", "#VpCenterLine")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return phase() == TutorialPhase::Map_03; }));
    leaveTheVictory();
  }
  // The letter hint the finger shows, then the free word hint until the board is won.
  void playTheSecondBoard() {
    ASSERT_TRUE(driver->runUntil([this] { return screenIs(LoadingState::MiniGameLoaded); }));
    for (int number = 10; number <= 13; ++number) answer(number, Speakers::King_Deceased);
    ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }));
    ASSERT_TRUE(ringOn("VpLetterHint"));
    ASSERT_TRUE(driver->tap("#VpLetterHint")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return tutorial().Step == 2; }));
    for (int hints = 0; hints < 12 && !screenIs(LoadingState::MapLoaded); ++hints) {
      if (shown("VpWordHint")) driver->tap("#VpWordHint");
      driver->tick(2);
      for (const char* b : {"#VictoryPopup", "#VictoryFrame", "#CollectButton"})
        if (shown(std::string(b).substr(1))) driver->tap(b);
    }
    leaveTheVictory();
  }
  // From the first start to the palace of phase 6, through stair 1's escape point.
  void fromTheFirstStartToTheSecondStairsDoor() {
    startFresh();
    throughStairOneToTheSecondStairsDoor();
  }
  // Phases 1 to 6 from the main menu of a first start.
  void throughStairOneToTheSecondStairsDoor() {
    ASSERT_EQ(phase(), TutorialPhase::Map_01);
    ASSERT_TRUE(driver->tap("#PlayButton"));
    ASSERT_TRUE(driver->runUntil([this] { return onMapOf(1); }));
    answer(1, Speakers::Kalvor_Confused);
    answer(2, Speakers::King_Deceased);
    rollWhenFree();  // fixed 2: the coins of point 2
    collect();
    answer(3, Speakers::King_Deceased);
    rollWhenFree();  // fixed 3: the first board
    playTheFirstBoard();
    answer(9, Speakers::King_Deceased);
    ASSERT_TRUE(driver->runUntil([this] { return phase() == TutorialPhase::VP_02; }));
    rollWhenFree();  // fixed 2 from the first board
    rollWhenFree();  // fixed 2 to the second board
    playTheSecondBoard();
    EXPECT_EQ(here(), 9);
    rollWhenFree();  // fixed 2 to the escape point
    ASSERT_TRUE(driver->runUntil([this] { return phase() == TutorialPhase::Stairs_01; }));
    ASSERT_TRUE(driver->runUntil([this] { return screenIs(LoadingState::StairsLoaded); }, 60));
    answer(14, Speakers::King_Deceased);
    answer(15, Speakers::King_Deceased);
    ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }));
  }

  // Phases 7 to 10 from the door of stair 2: stair 2's lessons, stair 4's
  // door won, back on the main menu in phase 11.
  void throughThePinTheDiceAndTheDoorToTheMachine() {
    ASSERT_TRUE(driver->tap("#Door_2")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return phase() == TutorialPhase::Map_04; }));
    ASSERT_TRUE(driver->runUntil([this] { return onMapOf(2); }));
    takeThePin();
    plantThePin();
    rollToTheTutorialsPoint();
    fallIntoThePortal();
    hearAboutTheGoldenDie();
    jumpOverThePortal();
    seeTheMachineGo(true);
    openTheDoorsBoard();
    winTheDoor();
    passTheVictoryIntoPhaseEleven();
    ASSERT_TRUE(driver->runUntil([this] { return screenIs(LoadingState::MainMenuLoaded); }));
  }

  // The door's victory and its collection tapped away: phase 11 begins.
  void passTheVictoryIntoPhaseEleven() {
    ASSERT_TRUE(driver->runUntil(
        [this] {
          for (const char* b : {"#VictoryPopup", "#VictoryFrame", "#CollectButton"})
            if (shown(std::string(b).substr(1))) driver->tap(b);
          return phase() == TutorialPhase::MagicMachine;
        },
        90));
  }

  // Phase 11: the machine the finger shows, its tutorial round claimed and collected.
  void playTheMachinesLesson() {
    answer(41, Speakers::Kalvor_Happy);
    ASSERT_TRUE(driver->runUntil([this] { return ringOn("MachineButton"); }));
    ASSERT_TRUE(driver->tap("#MachineButton")) << driver->lastError();
    answer(42, Speakers::Kalvor_Clap);
    answer(43, Speakers::Kalvor_Clap);
    ASSERT_TRUE(driver->runUntil([this] { return ringOn("MagicMachineClaim"); }));
    ASSERT_TRUE(driver->tap("#MagicMachineClaim")) << driver->lastError();
    ASSERT_TRUE(
        driver->runUntil([this] { return phase() == TutorialPhase::LeaderBoardsAndEvents; }));
    collect();
  }

  // 2026-03-21 12:00:00 UTC: the star board below runs on the server's day (1405/01/01).
  static constexpr std::int64_t kServerStart = 1774094400;
  std::shared_ptr<std::atomic<std::int64_t>> serverNow =
      std::make_shared<std::atomic<std::int64_t>>(kServerStart);
  std::unique_ptr<test_support::GameServer> server;  // for the online runs only
  engine::test_support::TempDir data;
  std::unique_ptr<TestServices> services;
  std::unique_ptr<GameDriver> driver;
};

TEST_F(TutorialPinsDiceDoorTest, FromTheSecondStairsDoorToPhaseElevenWithNoDieBought) {
  throughTheSecondDoorIntoPhaseSeven();
  EXPECT_EQ(tutorial().Step, 0);
  takeThePin();
  EXPECT_EQ(balance(TagsAndPrefs::GoldenPin), 1);
  plantThePin();
  EXPECT_EQ(balance(TagsAndPrefs::GoldenPin), 0);
  EXPECT_TRUE(map().currentPoint()->isCheckPoint());
  rollToTheTutorialsPoint();

  // Phase 8 waits before it points at the die; the portal throws the piece back.
  EXPECT_FALSE(fingerClicks());
  fallIntoThePortal();
  hearAboutTheGoldenDie();
  EXPECT_EQ(balance(TagsAndPrefs::GoldenDice), 1);  // granted: the player had none
  jumpOverThePortal();
  EXPECT_EQ(balance(TagsAndPrefs::GoldenDice), 0);

  seeTheMachineGo(true);
  EXPECT_EQ(refs().progressManager->playerProgress.CurrentStairNumber, 4);

  openTheDoorsBoard();
  winTheDoor();
  // The victory leads on; the stairs asked for end the phase on the main menu.
  passTheVictoryIntoPhaseEleven();
  EXPECT_EQ(tutorial().Step, 0);
  ASSERT_TRUE(driver->runUntil([this] { return screenIs(LoadingState::MainMenuLoaded); }));
  // No normal die was ever needed: none bought, none stored.
  EXPECT_EQ(balance(TagsAndPrefs::NormalDice), 0);
}

// The whole chain from a first start on the game's own content: stair 1's two
// boards pass it by their stars, its escape point leads to the palace, whose
// current stair 2 opens for phase 6's finger; on to the door of stair 4 and
// phase 11 on the main menu. Offline, with no die ever bought.
TEST_F(TutorialPinsDiceDoorTest, AFirstStartPlaysTheChainToPhaseElevenOnThePlayersPath) {
  fromTheFirstStartToTheSecondStairsDoor();
  // Stair 1 is passed by its two stars; the finger's door is the current one.
  EXPECT_EQ(refs().progressManager->playerProgress.CurrentStairNumber, 2);
  EXPECT_TRUE(shown("Door_2"));
  EXPECT_FALSE(shown("Door_1"));
  EXPECT_TRUE(driver->find("#Door_2")->raycast());
  EXPECT_TRUE(fingerClicks());
  throughThePinTheDiceAndTheDoorToTheMachine();
  EXPECT_EQ(balance(TagsAndPrefs::NormalDice), 0);
  // «بازی» waits for the machine's lesson (the back key could not bring a
  // player gone to the palace back to it).
  driver->tap("#PlayButton");
  driver->tick(1);
  EXPECT_TRUE(screenIs(LoadingState::MainMenuLoaded));
  playTheMachinesLesson();
  ASSERT_TRUE(driver->runUntil([] { return !refs().popupManager->IsAnyPopupActive(); }));
  driver->tick(0.5);
  // The free game goes on where the palace's rule puts the player: stair 2,
  // whose boards and door the tutorial walked past (stair 4's won door does
  // not pass stair 2). Its door opens its map at the piece's point.
  ASSERT_TRUE(driver->tap("#PlayButton")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([this] { return screenIs(LoadingState::StairsLoaded); }, 60));
  driver->tick(2.5);
  EXPECT_EQ(refs().progressManager->playerProgress.CurrentStairNumber, 2);
  EXPECT_TRUE(driver->find("#Stair_2")->find("Player")->activeSelf());
  EXPECT_FALSE(shown("Door_1"));
  ASSERT_TRUE(driver->tap("#Door_2")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([this] { return onMapOf(2); }, 60));
  EXPECT_EQ(here(), 6);
}

// The same chain with the real server on loopback, on through phase 11 (the
// machine and its grant) and phase 12 (the name and the star board) into
// phase 13, which waits on the stairs until the player owns more than 25
// stars: the tutorial's boards leave the player three, the rest is the free
// game's.
TEST_F(TutorialPinsDiceDoorTest, AFirstStartOnlinePlaysTheChainToTheThreeLetterLesson) {
  startServer();
  admin({"create-event", "--name", "stars", "--local-name", "جدول ستاره‌ها", "--kind",
         "main", "--asset", "6946", "--from", "1405/01/01", "--to", "1405/01/28"});
  startFreshOnline();
  throughStairOneToTheSecondStairsDoor();
  throughThePinTheDiceAndTheDoorToTheMachine();
  playTheMachinesLesson();
  EXPECT_EQ(balance(TagsAndPrefs::MagicMachine), 1);
  // 12: the name the king asks for, then the star board.
  answer(44, Speakers::King_Deceased, 60);
  ASSERT_TRUE(driver->runUntil([this] { return game().references().enterNamePopup->shown(); }));
  driver->tick(0.6);
  ASSERT_TRUE(driver->type("#NameBox", "پهلوان")) << driver->lastError();
  ASSERT_TRUE(driver->tap("#NameConfirm")) << driver->lastError();
  answer(45, Speakers::King_Deceased, 60);
  ASSERT_TRUE(driver->runUntil([this] { return phase() == TutorialPhase::ThreeLetterMachine; }));
  // 13 waits on the stairs for the free game's stars.
  EXPECT_EQ(balance(TagsAndPrefs::Star), 3);
  ASSERT_TRUE(driver->tap("#PlayButton")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([this] { return screenIs(LoadingState::StairsLoaded); }, 60));
  driver->tick(3);
  EXPECT_EQ(phase(), TutorialPhase::ThreeLetterMachine);
  EXPECT_FALSE(tutorial().touchesBlocked());
  EXPECT_EQ(refs().progressManager->playerProgress.CurrentStairNumber, 2);
  // Meanwhile the player plays on at stair 2 with the machine's dice.
  const int dice = balance(TagsAndPrefs::NormalDice);
  ASSERT_GT(dice, 0);
  ASSERT_TRUE(driver->tap("#Door_2")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([this] { return onMapOf(2); }, 60));
  EXPECT_EQ(here(), 6);
  rollWhenFree();
  EXPECT_EQ(balance(TagsAndPrefs::NormalDice), dice - 1);
  EXPECT_GT(here(), 6);
}

// A player who leaves after the second board is won (stair 1 passed by its
// stars, its door gone) is taken back to stair 1's map at the next start, the
// won board is not offered again, and the fixed roll reaches the escape point.
TEST_F(TutorialPinsDiceDoorTest, ARestartAfterTheSecondBoardReturnsToStairOnesEscape) {
  startFresh();
  ASSERT_TRUE(driver->tap("#PlayButton"));
  ASSERT_TRUE(driver->runUntil([this] { return onMapOf(1); }));
  answer(1, Speakers::Kalvor_Confused);
  answer(2, Speakers::King_Deceased);
  rollWhenFree();
  collect();
  answer(3, Speakers::King_Deceased);
  rollWhenFree();
  playTheFirstBoard();
  answer(9, Speakers::King_Deceased);
  rollWhenFree();
  rollWhenFree();
  playTheSecondBoard();
  const int stars = balance(TagsAndPrefs::Star);
  restart();
  EXPECT_EQ(phase(), TutorialPhase::VP_02);
  ASSERT_TRUE(driver->runUntil([this] { return onMapOf(1); }, 30));
  EXPECT_EQ(here(), 9);
  driver->tick(3);
  EXPECT_EQ(lm().loadingState(), LoadingState::MapLoaded);  // no board again
  rollWhenFree();
  ASSERT_TRUE(driver->runUntil([this] { return phase() == TutorialPhase::Stairs_01; }));
  ASSERT_TRUE(driver->runUntil([this] { return screenIs(LoadingState::StairsLoaded); }, 60));
  answer(14, Speakers::King_Deceased);
  answer(15, Speakers::King_Deceased);
  EXPECT_EQ(refs().progressManager->playerProgress.CurrentStairNumber, 2);
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars);
  ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }));
  ASSERT_TRUE(driver->tap("#Door_2")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([this] { return phase() == TutorialPhase::Map_04; }));
}

// An impatient player rolls on during phase 8's first wait: the fixed rolls
// go round 2 -> portal -> 0 -> 2. Once trapped the die takes no touch, and
// the golden six goes from the start point onto the tutorial's point 6.
TEST_F(TutorialPinsDiceDoorTest, RollsPastThePortalTrapStillLeadTheGoldenSixToTheTutorialsPoint) {
  throughTheSecondDoorIntoPhaseSeven();
  takeThePin();
  plantThePin();
  rollToTheTutorialsPoint();
  // Before the finger shows the die: onto the portal and back, then on to 2.
  rollWhenFree();
  ASSERT_TRUE(driver->runUntil([this] { return map().portalTraps == 1 && here() == 0; }, 3));
  // Still in the phase's first wait: the die takes the roll on to point 2.
  ASSERT_TRUE(driver->find("#RollDiceButton")->raycast());
  rollWhenFree();
  EXPECT_EQ(here(), 2);
  hearAboutTheGoldenDie();
  EXPECT_EQ(here(), 0);
  jumpOverThePortal();
}

TEST_F(TutorialPinsDiceDoorTest, PhaseSevenWaitsForTheMapAndResumesEachStep) {
  startAtTheSecondStairsDoor();
  // Phase 6's door moves the phase on; its script waits for the map.
  ASSERT_TRUE(driver->tap("#Door_2")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([this] { return phase() == TutorialPhase::Map_04; }));
  EXPECT_FALSE(tutorial().dialogBox().open());
  ASSERT_TRUE(driver->runUntil([this] { return onMapOf(2); }));
  takeThePin();

  // Step 1: back through the palace, the finger is on the pin again; no
  // second pin is handed over.
  restart();
  ASSERT_TRUE(driver->tap("#PlayButton"));
  ASSERT_TRUE(driver->runUntil([this] { return screenIs(LoadingState::StairsLoaded); }));
  driver->tick(2.5);
  ASSERT_TRUE(driver->tap("#Door_2")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([this] { return onMapOf(2); }));
  plantThePin();
  EXPECT_EQ(balance(TagsAndPrefs::GoldenPin), 0);

  // Step 2: the main menu sends the player straight to stair 2's map.
  restart();
  EXPECT_EQ(phase(), TutorialPhase::Map_04);
  EXPECT_EQ(tutorial().Step, 2);
  ASSERT_TRUE(driver->runUntil([this] { return onMapOf(2); }));
  rollToTheTutorialsPoint();
}

TEST_F(TutorialPinsDiceDoorTest, APinLeftInTheCollectionPopupComesBackOnceAfterARestart) {
  throughTheSecondDoorIntoPhaseSeven();
  answer(16, Speakers::Kalvor_Sad);
  answer(17, Speakers::King_Deceased);
  answer(18, Speakers::King_Deceased);
  ItemCollectPopup& popup = game().palace().itemCollect();
  ASSERT_TRUE(driver->runUntil([&popup] { return popup.collectUsable(); }));
  restart();  // the game went with the pin in the popup
  ASSERT_TRUE(driver->tap("#PlayButton"));
  ASSERT_TRUE(driver->runUntil([this] { return screenIs(LoadingState::StairsLoaded); }));
  driver->tick(2.5);
  ASSERT_TRUE(driver->tap("#Door_2")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([this] { return onMapOf(2); }));
  // The lesson is told again; the pin comes once, from the popup kept for it.
  answer(16, Speakers::Kalvor_Sad);
  answer(17, Speakers::King_Deceased);
  answer(18, Speakers::King_Deceased);
  collect();
  ASSERT_TRUE(driver->runUntil([this] { return tutorial().Step == 1; }));
  EXPECT_EQ(balance(TagsAndPrefs::GoldenPin), 1);
  EXPECT_FALSE(game().palace().itemCollect().open());
  plantThePin();
}

TEST_F(TutorialPinsDiceDoorTest, PhaseEightGrantsOneGoldenDieOnceAndResumesTheOffer) {
  struct Case {
    int owned;  // golden dice held when the lesson starts
    int granted;
  };
  for (const Case c : {Case{0, 1}, Case{1, 0}, Case{3, 0}}) {
    SCOPED_TRACE(c.owned);
    throughTheSecondDoorIntoPhaseSeven();
    takeThePin();
    plantThePin();
    rollToTheTutorialsPoint();
    if (c.owned > 0) give(TagsAndPrefs::GoldenDice, c.owned);
    fallIntoThePortal();
    hearAboutTheGoldenDie();
    EXPECT_EQ(balance(TagsAndPrefs::GoldenDice), c.owned + c.granted);
  }
  // The game goes with the die granted and the offer open: the lesson comes
  // again, and the die is not granted a second time.
  ASSERT_TRUE(driver->tap("#GoldenDiceIndicator")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([this] { return tutorial().Step == 2; }));
  const int owned = balance(TagsAndPrefs::GoldenDice);
  restart();
  ASSERT_TRUE(driver->tap("#PlayButton"));
  ASSERT_TRUE(driver->runUntil([this] { return screenIs(LoadingState::StairsLoaded); }));
  driver->tick(2.5);
  ASSERT_TRUE(driver->tap("#Door_2")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([this] { return onMapOf(2); }));
  ASSERT_TRUE(driver->runUntil([this] { return tutorial().Step == 1; }));
  hearAboutTheGoldenDie();
  EXPECT_EQ(balance(TagsAndPrefs::GoldenDice), owned);
  jumpOverThePortal();
}

TEST_F(TutorialPinsDiceDoorTest, AKillMidGrantGrantsOnce) {
  throughTheSecondDoorIntoPhaseSeven();
  takeThePin();
  plantThePin();
  rollToTheTutorialsPoint();
  fallIntoThePortal();
  answer(22, Speakers::Kalvor_Confused);
  answer(23, Speakers::Kalvor_Sad);
  answer(24, Speakers::King_Deceased);
  answer(25, Speakers::King_Deceased);
  answer(26, Speakers::King_Deceased);
  ASSERT_TRUE(driver->runUntil([] { return balance(TagsAndPrefs::GoldenDice) == 1; }));
  restart();  // the grant is stored with its step
  EXPECT_EQ(balance(TagsAndPrefs::GoldenDice), 1);
  EXPECT_EQ(phase(), TutorialPhase::Map_05);
  // On the main menu the phase moves the stair counter on from stair 2; the
  // palace counts the stairs again from the maps, so stair 2 stays the door.
  driver->tick(5);
  EXPECT_EQ(refs().progressManager->playerProgress.CurrentStairNumber, 3);
  ASSERT_TRUE(driver->tap("#PlayButton"));
  ASSERT_TRUE(driver->runUntil([this] { return screenIs(LoadingState::StairsLoaded); }));
  driver->tick(2.5);
  ASSERT_TRUE(driver->tap("#Door_2")) << driver->lastError();
  hearAboutTheGoldenDie();
  EXPECT_EQ(balance(TagsAndPrefs::GoldenDice), 1);
}

TEST_F(TutorialPinsDiceDoorTest, RestartsInPhasesNineAndTenReturnToTheDoorOfStairFour) {
  throughTheSecondDoorIntoPhaseSeven();
  takeThePin();
  plantThePin();
  rollToTheTutorialsPoint();
  fallIntoThePortal();
  hearAboutTheGoldenDie();
  jumpOverThePortal();
  answer(28, Speakers::Minister_Angry);
  ASSERT_TRUE(driver->runUntil([this] { return onMapOf(4); }, 60));
  ASSERT_TRUE(driver->runUntil([this] { return dialogOpen(29); }));

  // Phase 9 past the flight: «بازی» leads to stair 4's map, not the palace.
  restart();
  EXPECT_EQ(phase(), TutorialPhase::Map_06);
  ASSERT_TRUE(driver->tap("#PlayButton"));
  seeTheMachineGo(false);

  // Phase 10 on the board: the start returns to stair 4 and offers the door again.
  openTheDoorsBoard();
  restart();
  EXPECT_EQ(phase(), TutorialPhase::Door);
  openTheDoorsBoard();
  EXPECT_EQ(map().mapID, 4);
  EXPECT_EQ(refs().progressManager->playerProgress.CurrentStairNumber, 4);
  winTheDoor();
}

}  // namespace
}  // namespace kalvor
