// Phases 7 to 10 as a player reaches them: from the door of the second stair
// on the palace (phase 6's end) over the golden pin, the portal and the golden
// die on stair 2, the minister's flight to stair 4 and its door, to the start
// of phase 11. Offline, with no normal die bought or stored: the tutorial's
// fixed rolls carry the piece. Restarts resume each phase where it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "game/board/dice_controller.h"
#include "game/board/golden_dice_popup.h"
#include "game/board/map_camera.h"
#include "game/board/map_controller.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/vocabdoor/vocab_door_board.h"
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
  // Phase 6 on the palace with the door of stair 1 won: stair 2 is current.
  void startAtTheSecondStairsDoor() {
    services = std::make_unique<TestServices>();
    services->prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
    services->prefs.setString(TagsAndPrefs::TutorialProgressData, progressText(6, 1));
    services->prefs.setString(
        TagsAndPrefs::MapData,
        R"({"MapData":[{"mapId":1,"lastActivePoint":0,"maxStars":3,"requireStars":2,)"
        R"("claimedStars":3,"pointConditions":[{"condition":0,"checkPoint":true},)"
        R"({"condition":2,"checkPoint":false}]}]})");
    services->prefs.setString(
        "ProgressData",
        R"({"StairsProgressDatas":[{"StairNumber":1,"TotalStar":3,"ClaimedStar":3}],)"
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
  void answer(int number, Speakers speaker) {
    ASSERT_TRUE(driver->runUntil([this, number] { return dialogOpen(number); }, 60))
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
  ASSERT_TRUE(driver->runUntil(
      [this] {
        for (const char* b : {"#VictoryPopup", "#VictoryFrame", "#CollectButton"})
          if (shown(std::string(b).substr(1))) driver->tap(b);
        return phase() == TutorialPhase::MagicMachine;
      },
      90));
  EXPECT_EQ(tutorial().Step, 0);
  ASSERT_TRUE(driver->runUntil([this] { return screenIs(LoadingState::MainMenuLoaded); }));
  // No normal die was ever needed: none bought, none stored.
  EXPECT_EQ(balance(TagsAndPrefs::NormalDice), 0);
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
