// The phase scripts played as a new player plays them, from the first start
// on the game's own content: waits, blocked touches, dialogs in order, the
// ring and the finger on the right control, grants and the advance.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/board/dice_controller.h"
#include "game/board/map_controller.h"
#include "game/content/content_validator.h"
#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/palace/palace_controllers.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/progress_data.h"
#include "game/rewards/item_collect_popup.h"
#include "game/shell/popup_manager.h"
#include "game/testing/game_driver.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {
namespace {

std::string progressText(int level, int step) {
  return "{\"is_complete\":0,\"tutorial_level\":" + std::to_string(level) +
         ",\"tutorial_step\":" + std::to_string(step) + "}";
}

class TutorialPhasesTest : public ::testing::Test {
 protected:
  // A first start (the intro already seen); `level` > 0 stores a record.
  void start(int level = 0, int step = 0) {
    driver.reset();
    ownServices = std::make_unique<TestServices>();
    restart(level, step);
  }
  // The same store, a new game.
  void restart(int level = 0, int step = 0) {
    driver.reset();  // the game going stores what it holds
    TestServices& services = *ownServices;
    services.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
    if (level > 0)
      services.prefs.setString(TagsAndPrefs::TutorialProgressData, progressText(level, step));
    driver.reset();
    driver = std::make_unique<GameDriver>(services, GameDriver::contentOptions(KALVOR_CONTENT_DIR));
    ASSERT_TRUE(driver->reachMainMenu());
  }
  void TearDown() override { driver.reset(); }

  Game& game() { return driver->game(); }
  LevelManager& lm() { return game().levelManager(); }
  TutorialAndDialogManager& tutorial() { return game().tutorial(); }
  DiceController& dice() { return game().mapController().dice(); }
  static int Balance(std::string_view name) {
    return AssetFinder::FindPlayerItemByName(name)->Quantity;
  }
  static void Give(std::string_view name, int amount) {
    ItemManager::Increase(AssetFinder::FindPlayerItemByName(name)->PlayerAsset, amount,
                          ItemManager::kTestSource);
  }
  static void SetCoins(int amount) {
    auto* coin = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin);
    const int delta = amount - coin->Quantity;
    if (delta > 0) ItemManager::Increase(coin->PlayerAsset, delta, ItemManager::kTestSource);
    if (delta < 0) ItemManager::Decrease(coin->PlayerAsset, -delta, ItemManager::kTestSource);
  }

  void toMap() {
    ASSERT_TRUE(driver->tap("#PlayButton"));
    ASSERT_TRUE(driver->runUntil([this] {
      return lm().loadingState() == LoadingState::MapLoaded && lm().fadesRunning() == 0;
    }));
  }
  // Waits for the dialog, checks who says it, and answers it.
  void answer(int number, Speakers speaker) {
    ASSERT_TRUE(driver->runUntil([this, number] {
      return tutorial().dialogBox().open() && !tutorial().readyForNext &&
             tutorial().dialogNumberThatClicked == number;
    })) << "dialog "
        << number;
    EXPECT_TRUE(tutorial().touchesBlocked()) << "dialog " << number;
    EXPECT_EQ(tutorial().dialogBox().speaker(), speaker) << "dialog " << number;
    const TutorialDialogLine* line = tutorial().dialogs.Find(number);
    ASSERT_NE(line, nullptr);
    engine::Node* text = driver->find("#DialogText");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->text(), nullptr);
    EXPECT_EQ(text->text()->text, line->text);
    ASSERT_TRUE(driver->tap("#DialogContinue")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return tutorial().readyForNext; }));
  }
  bool ringOn(std::string_view name) {
    engine::Node* target = tutorial().actionCircle().target();
    return tutorial().actionCircle().circleShown() && target && target->name() == name;
  }
  // Walks the roll out and takes what the point holds.
  void walkAndCollect() {
    ASSERT_TRUE(driver->runUntil([this] { return !dice().playerIsMoving; }));
    ItemCollectPopup& popup = game().palace().itemCollect();
    ASSERT_TRUE(driver->runUntil([&popup] { return popup.collectUsable(); }));
    ASSERT_TRUE(driver->tap("#CollectButton")) << driver->lastError();
  }
  // From the first start through phases 1 and 2 to the first board (phase 3).
  void toFirstBoard() {
    start();
    toMap();
    answer(1, Speakers::Kalvor_Confused);
    answer(2, Speakers::King_Deceased);
    ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }));
    ASSERT_TRUE(driver->tap("#RollDiceButton")) << driver->lastError();
    walkAndCollect();
    ASSERT_TRUE(driver->runUntil([this] { return tutorial().Step == 1; }));
    answer(3, Speakers::King_Deceased);
    EXPECT_GE(Balance(TagsAndPrefs::Coin), 125);
    ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }));
    ASSERT_TRUE(driver->tap("#RollDiceButton")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return lm().tutorialPhase == TutorialPhase::VP_01; }));
    ASSERT_TRUE(
        driver->runUntil([this] { return lm().loadingState() == LoadingState::MiniGameLoaded; }));
  }
  // The first board as the finger shows it: column 0, then column 2.
  void playFirstBoard() {
    answer(4, Speakers::Kalvor_Happy);
    EXPECT_TRUE(driver->runUntil(
        [this] {
          return tutorial().pointerFinger().motion() == PointerFingerAnimations::Motion::PointTo;
        },
        1));
    answer(5, Speakers::King_Deceased);
    answer(6, Speakers::King_Deceased);
    answer(7, Speakers::King_Deceased);
    ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }));
    EXPECT_EQ(tutorial().pointerFinger().motion(), PointerFingerAnimations::Motion::DragAndDrop);
    // The letter hint is not for this board; a drag on another column does nothing.
    EXPECT_FALSE(driver->find("#VpLetterHint")->raycast());
    ASSERT_TRUE(driver->drag("#VpTile2_1", "#VpCenterLine"));
    driver->tick(1);
    EXPECT_EQ(tutorial().Step, 1);
    ASSERT_TRUE(driver->drag("#VpTile0_0", "#VpCenterLine")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return tutorial().Step == 2; }));
    answer(8, Speakers::King_Deceased);
    ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }));
    ASSERT_TRUE(driver->drag("#VpTile2_1", "#VpCenterLine")) << driver->lastError();
  }
  // Through the victory popup, whatever closes it.
  bool leaveVictory() {
    for (const char* button : {"#VictoryPopup", "#VictoryFrame"}) driver->tap(button);
    return driver->runUntil(
        [this] {
          return lm().loadingState() == LoadingState::MapLoaded && lm().fadesRunning() == 0;
        },
        60);
  }
  // The first board's victory back onto the map, dialog 9, and phase 5.
  void backOnTheMapIntoPhaseFive() {
    ASSERT_TRUE(driver->runUntil(
                    [this] {
                      return lm().loadingState() == LoadingState::MapLoaded &&
                             lm().fadesRunning() == 0;
                    },
                    60) ||
                leaveVictory());
    answer(9, Speakers::King_Deceased);
    ASSERT_TRUE(driver->runUntil([this] { return lm().tutorialPhase == TutorialPhase::VP_02; }));
  }
  int dialogEvents(const std::string& id) const {
    int n = 0;
    for (const auto& e : ownServices->analytics.events)
      if (e.kind == "design" && !e.ids.empty() && e.ids[0] == id) ++n;
    return n;
  }

  std::unique_ptr<TestServices> ownServices;
  std::unique_ptr<GameDriver> driver;
};

TEST_F(TutorialPhasesTest, TheContentHoldsEveryScriptedDialogAndEachFitsTheBox) {
  const ValidationReport report =
      ContentValidator::CheckTutorialDialogs(KALVOR_CONTENT_DIR, nullptr);
  EXPECT_TRUE(report.ok()) << (report.failures.empty() ? "" : report.failures.front());
}

TEST_F(TutorialPhasesTest, PhaseOneShowsTheMapTheTwoFirstDialogsAndTheDie) {
  start();
  ASSERT_EQ(lm().tutorialPhase, TutorialPhase::Map_01);
  toMap();
  EXPECT_TRUE(driver->runUntil([this] { return tutorial().touchesBlocked(); }, 1));
  answer(1, Speakers::Kalvor_Confused);
  answer(2, Speakers::King_Deceased);
  ASSERT_TRUE(driver->runUntil([this] { return lm().tutorialPhase == TutorialPhase::Map_02; }));
  EXPECT_TRUE(ringOn("RollDiceButton"));
  EXPECT_EQ(tutorial().pointerFinger().motion(), PointerFingerAnimations::Motion::Click);
  EXPECT_FALSE(tutorial().touchesBlocked());
  EXPECT_EQ(tutorial().Step, 0);
  EXPECT_EQ(dialogEvents("Clicked_Tutorial_DialogBox:0001"), 1);
  EXPECT_EQ(dialogEvents("Clicked_Tutorial_DialogBox:0002"), 1);
  // The tutorial's roll takes the ring and the finger away.
  ASSERT_TRUE(driver->tap("#RollDiceButton")) << driver->lastError();
  EXPECT_FALSE(tutorial().actionCircle().circleShown());
  EXPECT_EQ(tutorial().pointerFinger().motion(), PointerFingerAnimations::Motion::None);
}

TEST_F(TutorialPhasesTest, PhaseTwoGrantsCoinsOnlyToAPoorPlayerAndLeadsToTheFirstBoard) {
  struct Case {
    int coins;
    int after;
  };
  for (const Case c : {Case{124, 249}, Case{200, 200}, Case{0, 125}}) {
    SCOPED_TRACE(c.coins);
    start(2, 1);  // a restart in phase 2 after the first roll's items
    SetCoins(c.coins);
    toMap();
    answer(3, Speakers::King_Deceased);
    EXPECT_EQ(Balance(TagsAndPrefs::Coin), c.after);
    EXPECT_TRUE(driver->runUntil([this] {
      return tutorial().pointerFinger().motion() == PointerFingerAnimations::Motion::Click &&
             !tutorial().touchesBlocked();
    }));
    EXPECT_EQ(lm().tutorialPhase, TutorialPhase::Map_02);
  }
}

TEST_F(TutorialPhasesTest, FromTheFirstStartThePlayerIsLedThroughBothBoardsToTheLetterHint) {
  toFirstBoard();
  playFirstBoard();
  ASSERT_TRUE(driver->runUntil([this] { return lm().tutorialPhase == TutorialPhase::Map_03; }));
  // The victory leads back to the map, where the stars are shown.
  ASSERT_TRUE(driver->runUntil([this] {
    return driver->find("#VictoryPopup") != nullptr &&
           driver->find("#VictoryPopup")->activeInHierarchy();
  }));
  backOnTheMapIntoPhaseFive();
  EXPECT_FALSE(tutorial().touchesBlocked());
  // Phase 5: the fixed roll, then a two to the second board.
  ASSERT_TRUE(driver->tap("#RollDiceButton")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([this] { return !dice().playerIsMoving; }));
  // Past the fixed rolls the dice are the player's own: online the welcome
  // message brings twenty.
  Give(TagsAndPrefs::NormalDice, 20);
  dice()._diceFacesAndChances = {0, 100, 0, 0, 0, 0};
  ASSERT_TRUE(driver->runUntil([this] { return dice().playerCanRollUpDice; }));
  ASSERT_TRUE(driver->tap("#RollDiceButton")) << driver->lastError();
  ASSERT_TRUE(
      driver->runUntil([this] { return lm().loadingState() == LoadingState::MiniGameLoaded; }));
  answer(10, Speakers::King_Deceased);
  answer(11, Speakers::King_Deceased);
  answer(12, Speakers::King_Deceased);
  answer(13, Speakers::King_Deceased);
  ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }));
  EXPECT_TRUE(ringOn("VpLetterHint"));
  const int coins = Balance(TagsAndPrefs::Coin);
  ASSERT_TRUE(driver->tap("#VpLetterHint")) << driver->lastError();
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), coins - 125);
  EXPECT_EQ(tutorial().Step, 2);
  driver->tick(0.1);
  EXPECT_FALSE(tutorial().actionCircle().circleShown());
  EXPECT_EQ(lm().tutorialPhase, TutorialPhase::VP_02);  // the escape point ends it
}

// Past the fixed rolls of the first map a new player holds no die and too few
// coins for a refill, and the guided tutorial keeps the game offline, away
// from the welcome gift: the roll is free then, as the endless dice on the HUD
// say, and the piece goes on to the second board.
TEST_F(TutorialPhasesTest, AGuidedPlayerWithoutDiceStillRollsOnToTheSecondBoard) {
  toFirstBoard();
  playFirstBoard();
  ASSERT_TRUE(driver->runUntil([this] { return lm().tutorialPhase == TutorialPhase::Map_03; }));
  backOnTheMapIntoPhaseFive();
  ASSERT_EQ(Balance(TagsAndPrefs::NormalDice), 0);
  ASSERT_LT(Balance(TagsAndPrefs::Coin), 300);
  ASSERT_TRUE(driver->tap("#RollDiceButton")) << driver->lastError();  // the fixed roll
  ASSERT_TRUE(driver->runUntil([this] { return !dice().playerIsMoving; }));
  dice()._diceFacesAndChances = {0, 100, 0, 0, 0, 0};
  ASSERT_TRUE(driver->runUntil([this] { return dice().playerCanRollUpDice; }));
  ASSERT_TRUE(driver->tap("#RollDiceButton")) << driver->lastError();
  EXPECT_FALSE(driver->find("#NormalDiceRefillPopup")->activeInHierarchy());
  ASSERT_TRUE(
      driver->runUntil([this] { return lm().loadingState() == LoadingState::MiniGameLoaded; }));
  EXPECT_EQ(Balance(TagsAndPrefs::NormalDice), 0);
}

// Past the guided phases a roll with no die opens the refill, as ever.
TEST_F(TutorialPhasesTest, PastTheGuidedPhasesARollWithoutDiceOpensTheRefill) {
  start(15);
  ASSERT_TRUE(driver->tap("#PlayButton"));
  ASSERT_TRUE(driver->runUntil([this] {
    return lm().loadingState() == LoadingState::StairsLoaded && lm().fadesRunning() == 0;
  }));
  driver->tick(3);
  ASSERT_TRUE(driver->tap("#Door_1")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([this] {
    return lm().loadingState() == LoadingState::MapLoaded && lm().fadesRunning() == 0;
  }));
  ASSERT_EQ(Balance(TagsAndPrefs::NormalDice), 0);
  ASSERT_TRUE(driver->runUntil([this] { return dice().playerCanRollUpDice; }));
  ASSERT_TRUE(driver->tap("#RollDiceButton")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil(
      [this] { return driver->find("#NormalDiceRefillPopup")->activeInHierarchy(); }, 3));
  EXPECT_FALSE(dice().playerIsMoving);
}

TEST_F(TutorialPhasesTest, PhaseSixLeadsToTheDoorOfTheSecondStair) {
  start(6, 1);
  // Stair 1 passed by its two stars: stair 2 is current.
  driver.reset();
  ownServices->prefs.setString(
      TagsAndPrefs::MapData,
      R"({"MapData":[{"mapId":1,"lastActivePoint":0,"maxStars":2,"requireStars":2,)"
      R"("claimedStars":2,"pointConditions":[{"condition":0,"checkPoint":true},)"
      R"({"condition":2,"checkPoint":false}]}]})");
  ownServices->prefs.setString(
      "ProgressData", R"({"StairsProgressDatas":[{"StairNumber":1,"TotalStar":2,"ClaimedStar":2}],)"
                      R"("CurrentTowerIndex":0,"CurrentStairIndex":1,"CurrentStairNumber":2})");
  restart(6, 1);
  ASSERT_TRUE(driver->tap("#PlayButton"));
  ASSERT_TRUE(
      driver->runUntil([this] { return lm().loadingState() == LoadingState::StairsLoaded; }));
  answer(14, Speakers::King_Deceased);
  answer(15, Speakers::King_Deceased);
  ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }));
  EXPECT_EQ(tutorial().pointerFinger().motion(), PointerFingerAnimations::Motion::Click);
  ASSERT_TRUE(driver->tap("#Door_2")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([this] { return lm().tutorialPhase == TutorialPhase::Map_04; }));
  EXPECT_EQ(tutorial().pointerFinger().motion(), PointerFingerAnimations::Motion::None);
  EXPECT_TRUE(driver->runUntil([this] { return lm().loadingState() == LoadingState::MapLoaded; }));
}

TEST_F(TutorialPhasesTest, ARestartInPhaseThreeOffersTheFirstBoardAgain) {
  toFirstBoard();
  answer(4, Speakers::Kalvor_Happy);
  restart();  // the player left on the board's first dialogs
  EXPECT_EQ(lm().tutorialPhase, TutorialPhase::VP_01);
  toMap();
  ASSERT_TRUE(
      driver->runUntil([this] { return lm().loadingState() == LoadingState::MiniGameLoaded; }));
  EXPECT_EQ(tutorial().Step, 1);  // set back to the board's start, then the board came up
  playFirstBoard();
  EXPECT_TRUE(driver->runUntil([this] { return lm().tutorialPhase == TutorialPhase::Map_03; }));
}

}  // namespace
}  // namespace kalvor
