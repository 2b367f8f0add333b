// The ThreeLetter board in the running game, driven as a player would: the
// stairs-screen button and its one-Ticket entry, picks tapped on the letter
// buttons, the countdown, the collection of the catches and the way back;
// and the same machine entered from a map point.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/utf8.h"
#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/threeletter/three_letter_controllers.h"
#include "game/minigames/threeletter/three_letters_controller.h"
#include "game/minigames/threeletter/ui_three_letter_popup.h"
#include "game/minigames/threeletter/ui_threleter_button_handler.h"
#include "game/palace/palace_controllers.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/player_inventory.h"
#include "game/rewards/item_collect_popup.h"
#include "game/shell/popup_manager.h"
#include "game/testing/game_driver.h"

namespace kalvor {
namespace {

class ThreeLettersBoardTest : public ::testing::Test {
 protected:
  void SetUp() override { startGame(); }

  void startGame(int tutorialLevel = 15) {
    services.storePastTheIntro(tutorialLevel);
    driver.reset();
    driver = std::make_unique<GameDriver>(services, GameDriver::contentOptions(KALVOR_CONTENT_DIR));
    ASSERT_TRUE(driver->reachMainMenu());
  }

  Game& game() { return driver->game(); }
  LevelManager& lm() { return game().levelManager(); }
  UI_ThreeLetterPopup& popup() { return game().threeLetter().popup(); }
  ThreeLettersController* board() {
    return dynamic_cast<ThreeLettersController*>(lm().board(PuzzleType::ThreeLetter));
  }
  int balance(std::string_view name) { return AssetFinder::FindPlayerItemByName(name)->Quantity; }
  void setBalance(std::string_view name, int amount) {
    auto* item = AssetFinder::FindPlayerItemByName(name);
    ASSERT_NE(item, nullptr);
    const int delta = amount - item->Quantity;
    if (delta > 0) ItemManager::Increase(item->PlayerAsset, delta, ItemManager::kTestSource);
    if (delta < 0) ItemManager::Decrease(item->PlayerAsset, -delta, ItemManager::kTestSource);
  }
  bool settled(LoadingState state) {
    return lm().loadingState() == state && lm().fadesRunning() == 0;
  }
  void goToStairs() {
    lm().LoadLevelSelection();
    ASSERT_TRUE(driver->runUntil([&] { return settled(LoadingState::StairsLoaded); }));
    driver->tick(0.2);
  }
  void enterFromStairs() {
    ASSERT_TRUE(driver->tap("#ThreeLetterButton")) << driver->lastError();
    driver->tick(0.5);
    ASSERT_TRUE(popup().open());
    ASSERT_TRUE(driver->tap("#ThreeLetterEnter")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([&] { return board() != nullptr; }));
  }
  void waitForAnswers() {
    ASSERT_TRUE(driver->runUntil([&] {
      return board() && board()->machine().playerCanClick() && !board()->machine().spinning();
    }));
  }
  void tapAnswer(int button) {
    ASSERT_GE(button, 0);
    ASSERT_TRUE(driver->tap("#TlAnswer" + std::to_string(button))) << driver->lastError();
  }
  int wrongButton() {
    ThreeLettersMachine& m = board()->machine();
    for (int b = 0; b < ThreeLettersMachine::kAnswerButtons; ++b)
      if (m.answers[static_cast<std::size_t>(b)] != m.CurrentAnswer()) return b;
    return -1;
  }
  ItemCollectPopup& collection() { return game().palace().itemCollect(); }
  void collect() {
    ASSERT_TRUE(
        driver->runUntil([&] { return collection().open() && collection().collectUsable(); }, 40));
    ASSERT_TRUE(driver->tap("#CollectButton")) << driver->lastError();
  }
  // A later start on the same store, on the map: no collection waits there.
  void restartOnTheMapWithNothingToCollect() {
    driver.reset();
    driver = std::make_unique<GameDriver>(services, GameDriver::contentOptions(KALVOR_CONTENT_DIR));
    ASSERT_TRUE(driver->reachMainMenu());
    lm().LoadMapScene();
    ASSERT_TRUE(driver->runUntil([&] { return settled(LoadingState::MapLoaded); }));
    driver->tick(2);
    EXPECT_FALSE(collection().open());
  }

  TestServices services{7};
  std::unique_ptr<GameDriver> driver;
};

TEST_F(ThreeLettersBoardTest, TheStairsButtonShowsForMoreThan25StarsOutsideTheMachineTutorial) {
  // In the machine's own phase the handler leaves the button to the lesson
  // (which shows it on the stairs, see the tutorial's tests).
  EXPECT_FALSE(UI_ThreLeterButtonHandler::ButtonAllowed(40, true));
  EXPECT_TRUE(UI_ThreLeterButtonHandler::ButtonAllowed(26, false));
  struct Case {
    int stars;
    int tutorialLevel;
    bool shown;
  };
  const int done = 15;
  const int machinePhase = 13;
  for (const Case& c :
       {Case{25, done, false}, Case{26, done, true}, Case{40, machinePhase, true}}) {
    SCOPED_TRACE(c.stars);
    startGame(c.tutorialLevel);
    setBalance(TagsAndPrefs::Star, c.stars);
    EXPECT_FALSE(game().threeLetter().buttonHandler().buttonShown());
    goToStairs();
    EXPECT_EQ(game().threeLetter().buttonHandler().buttonShown(), c.shown);
  }
  // Off the stairs it goes.
  lm().LoadMainMenu();
  ASSERT_TRUE(driver->runUntil([&] { return settled(LoadingState::MainMenuLoaded); }));
  EXPECT_FALSE(game().threeLetter().buttonHandler().buttonShown());
}

TEST_F(ThreeLettersBoardTest, WithoutATicketThePopupSaysSoAndSpendsNothing) {
  setBalance(TagsAndPrefs::Star, 30);
  setBalance(TagsAndPrefs::Ticket, 0);
  goToStairs();
  ASSERT_TRUE(driver->tap("#ThreeLetterButton")) << driver->lastError();
  driver->tick(0.5);
  ASSERT_TRUE(popup().open());
  EXPECT_EQ(popup().dialogText(), "برای ورود\nبه یک بلیط شانس نیاز داری");
  EXPECT_FALSE(popup().enterShown());
  EXPECT_FALSE(driver->tap("#ThreeLetterEnter"));
  driver->back();
  driver->tick(0.5);
  EXPECT_FALSE(popup().open());
  // A late call of the enter step spends nothing, loads nothing and closes the popup.
  ASSERT_TRUE(driver->tap("#ThreeLetterButton")) << driver->lastError();
  driver->tick(0.5);
  popup().LoadThreeLetter();
  driver->tick(3);
  EXPECT_FALSE(popup().open());
  EXPECT_EQ(balance(TagsAndPrefs::Ticket), 0);
  EXPECT_EQ(lm().loadingState(), LoadingState::StairsLoaded);
  EXPECT_EQ(board(), nullptr);
}

TEST_F(ThreeLettersBoardTest, AnEnterTappedTwiceSpendsOneTicket) {
  setBalance(TagsAndPrefs::Star, 30);
  setBalance(TagsAndPrefs::Ticket, 2);
  goToStairs();
  ASSERT_TRUE(driver->tap("#ThreeLetterButton")) << driver->lastError();
  driver->tick(0.5);
  popup().LoadThreeLetter();
  popup().LoadThreeLetter();
  // The closing popup's button still stands there for a moment: a tap on it spends nothing.
  driver->tap("#ThreeLetterEnter");
  // Nothing is spent during the fade: the Ticket goes with the machine's start.
  EXPECT_EQ(balance(TagsAndPrefs::Ticket), 2);
  ASSERT_TRUE(driver->runUntil([&] { return board() != nullptr; }));
  EXPECT_EQ(balance(TagsAndPrefs::Ticket), 1);
  driver->tick(1);
  EXPECT_EQ(balance(TagsAndPrefs::Ticket), 1);
}

TEST_F(ThreeLettersBoardTest, AFullGameFromTheStairsPaysItsCatchesAtCollect) {
  setBalance(TagsAndPrefs::Star, 30);
  setBalance(TagsAndPrefs::Ticket, 1);
  goToStairs();
  ASSERT_TRUE(driver->tap("#ThreeLetterButton")) << driver->lastError();
  driver->tick(0.5);
  EXPECT_EQ(popup().dialogText(), "با یک بلیط شانس!\n\u00A0کلی جایزه بگیر ");
  ASSERT_TRUE(popup().enterShown());
  ASSERT_TRUE(driver->tap("#ThreeLetterEnter")) << driver->lastError();
  // The Ticket is spent (and stored) in the step that starts the machine, not before its fade.
  EXPECT_EQ(balance(TagsAndPrefs::Ticket), 1);
  ASSERT_TRUE(driver->runUntil([&] { return board() != nullptr; }));
  EXPECT_EQ(balance(TagsAndPrefs::Ticket), 0);
  EXPECT_NE(services.prefs.getString(TagsAndPrefs::inventoryData, "").find("\"Quantity\":0"),
            std::string::npos);
  EXPECT_EQ(board()->skin(), "TlMachine_Bronze");
  EXPECT_EQ(board()->timerText(), "۳۲");

  const int coins = balance(TagsAndPrefs::Coin), dice = balance(TagsAndPrefs::NormalDice);
  for (int pick = 0; pick < 3; ++pick) {
    waitForAnswers();
    ThreeLettersMachine& m = board()->machine();
    EXPECT_EQ(board()->hintText(), m.CurrentWord()->description);
    EXPECT_FALSE(board()->prizeShown().empty());
    // What the active row's tiles show is the word's first two letters.
    const auto word = engine::utf8::letterTexts(m.CurrentWord()->vocab);
    EXPECT_EQ(board()->tileLetter(m.activeRowIndex, 0), word[0]);
    EXPECT_EQ(board()->tileLetter(m.activeRowIndex, 1), word[1]);
    tapAnswer(m.CorrectAnswerButton());
    driver->tick(0.3);
  }
  // Three fixed drops: coins and at most one normal dice.
  int caught = 0;
  for (const auto& [asset, n] : board()->machine().droper.GetCatchItems().items) caught += n;
  EXPECT_EQ(caught, 3);
  // The time runs out; the machine shuts down and the catches wait for «دریافت».
  ASSERT_TRUE(driver->runUntil([&] { return collection().open(); }, 40));
  EXPECT_EQ(collection().source, "ThreeLetter");
  EXPECT_EQ(balance(TagsAndPrefs::Coin), coins);
  // Kept as a pending batch until «دریافت», which credits it and lets it go in one commit.
  EXPECT_EQ(game().inventory().pendingRewards.batches.size(), 1u);
  collect();
  ASSERT_TRUE(driver->runUntil([&] { return settled(LoadingState::StairsLoaded); }, 20));
  const int gotCoins = balance(TagsAndPrefs::Coin) - coins;
  const int gotDice = balance(TagsAndPrefs::NormalDice) - dice;
  EXPECT_EQ(gotCoins + gotDice, 3);
  EXPECT_GE(gotCoins, 2);
  EXPECT_TRUE(game().inventory().pendingRewards.batches.empty());
  // Reopened without a Ticket: no way in.
  driver->tick(0.5);
  ASSERT_TRUE(driver->tap("#ThreeLetterButton")) << driver->lastError();
  driver->tick(0.5);
  EXPECT_FALSE(popup().enterShown());
}

TEST_F(ThreeLettersBoardTest, CatchesOfAGameKilledBeforeCollectComeBackOnTheMapOnce) {
  setBalance(TagsAndPrefs::Star, 30);
  setBalance(TagsAndPrefs::Ticket, 1);
  goToStairs();
  enterFromStairs();
  for (int pick = 0; pick < 2; ++pick) {
    waitForAnswers();
    tapAnswer(board()->machine().CorrectAnswerButton());
    driver->tick(0.3);
  }
  waitForAnswers();
  const int coins = balance(TagsAndPrefs::Coin), dice = balance(TagsAndPrefs::NormalDice);
  tapAnswer(wrongButton());  // the switch-off keeps the two catches
  driver->tick(0.5);
  ASSERT_FALSE(collection().open());
  // Killed here: a new game on the same store.
  driver.reset();
  driver = std::make_unique<GameDriver>(services, GameDriver::contentOptions(KALVOR_CONTENT_DIR));
  ASSERT_TRUE(driver->reachMainMenu());
  EXPECT_EQ(balance(TagsAndPrefs::Ticket), 0);
  EXPECT_EQ(balance(TagsAndPrefs::Coin) + balance(TagsAndPrefs::NormalDice), coins + dice);
  lm().LoadMapScene();
  ASSERT_TRUE(driver->runUntil([&] { return collection().open(); }, 20));
  EXPECT_EQ(collection().source, "ThreeLetter");
  collect();
  driver->tick(3);
  EXPECT_EQ(balance(TagsAndPrefs::Coin) + balance(TagsAndPrefs::NormalDice), coins + dice + 2);
  // Collected for good: a later start shows nothing again.
  ASSERT_NO_FATAL_FAILURE(restartOnTheMapWithNothingToCollect());
  EXPECT_EQ(balance(TagsAndPrefs::Coin) + balance(TagsAndPrefs::NormalDice), coins + dice + 2);
}

// The back key mid-game leaves through the exit popup: the catches so far
// are kept as at the switch-off and paid once, on the next map.
TEST_F(ThreeLettersBoardTest, LeavingMidGameByTheBackKeyKeepsTheCatchesForOneCollect) {
  setBalance(TagsAndPrefs::Star, 30);
  setBalance(TagsAndPrefs::Ticket, 1);
  goToStairs();
  enterFromStairs();
  for (int pick = 0; pick < 2; ++pick) {
    waitForAnswers();
    tapAnswer(board()->machine().CorrectAnswerButton());
    driver->tick(0.3);
  }
  ASSERT_TRUE(driver->runUntil([&] { return !board()->machine().droper.GetCatchItems().empty(); }));
  const int coins = balance(TagsAndPrefs::Coin), dice = balance(TagsAndPrefs::NormalDice);
  driver->back();
  driver->tick(0.5);
  ASSERT_TRUE(driver->tap("#ExitMiniGamePopupConfirm")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([&] { return collection().open(); }, 20));
  EXPECT_EQ(collection().source, "ThreeLetter");
  EXPECT_EQ(balance(TagsAndPrefs::Coin) + balance(TagsAndPrefs::NormalDice), coins + dice);
  EXPECT_EQ(game().inventory().pendingRewards.batches.size(), 1u);
  collect();
  driver->tick(3);
  EXPECT_EQ(balance(TagsAndPrefs::Coin) + balance(TagsAndPrefs::NormalDice), coins + dice + 2);
  EXPECT_TRUE(game().inventory().pendingRewards.batches.empty());
  // Paid once: a later start shows nothing again.
  ASSERT_NO_FATAL_FAILURE(restartOnTheMapWithNothingToCollect());
  EXPECT_EQ(balance(TagsAndPrefs::Coin) + balance(TagsAndPrefs::NormalDice), coins + dice + 2);
}

TEST_F(ThreeLettersBoardTest, AMapPointEntersTheMachineAndAWrongFirstPickCollectsNothing) {
  lm().LoadMapScene();
  ASSERT_TRUE(driver->runUntil([&] { return settled(LoadingState::MapLoaded); }));
  PointDetails details;
  details.puzzleType = PuzzleType::ThreeLetter;
  details.puzzleDifficulty = PuzzleDifficulty::Hard;
  details.totalEasyVocab = 6;
  details.totalNormalVocab = 4;
  details.totalHardVocab = 2;
  PointInformation info;
  info.mapId = 1;
  info.pointId = 4;
  game().popupManager().ShowEnterPuzzlePopup({&details, &info});
  ASSERT_TRUE(driver->runUntil([&] {
    return driver->find("#EnterPuzzleButton") &&
           driver->find("#EnterPuzzleButton")->activeInHierarchy();
  }));
  driver->tick(0.5);
  const int tickets = balance(TagsAndPrefs::Ticket);
  const int coins = balance(TagsAndPrefs::Coin);
  ASSERT_TRUE(driver->tap("#EnterPuzzleButton")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([&] { return board() != nullptr; }));
  EXPECT_EQ(board()->skin(), "TlMachine_Violet");
  EXPECT_EQ(board()->machine().puzzleContent.size(), 12u);
  waitForAnswers();
  tapAnswer(wrongButton());
  EXPECT_TRUE(board()->machine().shutDown());
  ASSERT_TRUE(driver->runUntil([&] { return collection().open(); }, 5));
  EXPECT_TRUE(collection().amounts().empty());
  collect();
  // A ThreeLetter point's collection goes to the stairs.
  ASSERT_TRUE(driver->runUntil([&] { return settled(LoadingState::StairsLoaded); }, 20));
  EXPECT_EQ(balance(TagsAndPrefs::Ticket), tickets);
  EXPECT_EQ(balance(TagsAndPrefs::Coin), coins);
}

TEST_F(ThreeLettersBoardTest, TheConveyorKeepsTheActiveRowInTheFrameAndRecyclesTheTopRow) {
  setBalance(TagsAndPrefs::Star, 30);
  setBalance(TagsAndPrefs::Ticket, 1);
  goToStairs();
  enterFromStairs();
  auto rowY = [&](int r) { return board()->tileNode(r, 0)->parent()->parent()->position().y; };
  waitForAnswers();
  const float step = board()->rowDistance;
  EXPECT_FLOAT_EQ(rowY(1), 0);  // the active row stands in the frame
  for (int pick = 0; pick < 5; ++pick) {
    ThreeLettersMachine& m = board()->machine();
    const int recycled = m.previousRowIndex;
    tapAnswer(m.CorrectAnswerButton());
    driver->tick(0.75);  // the move (0.5 s) and the jump (0.55 s) are over
    const int active = board()->machine().activeRowIndex;
    EXPECT_FLOAT_EQ(rowY(active), 0) << pick;
    EXPECT_FLOAT_EQ(rowY((active + 3) % 4), step) << pick;  // the word just answered, above
    EXPECT_FLOAT_EQ(rowY(recycled), board()->lastRowPosition) << pick;
    EXPECT_EQ(board()->tileLetter(active, 2), "");
    waitForAnswers();
  }
}

TEST_F(ThreeLettersBoardTest, TheMachineSoundsItsStartItsCatchesAndItsSwitchOff) {
  setBalance(TagsAndPrefs::Star, 30);
  setBalance(TagsAndPrefs::Ticket, 1);
  goToStairs();
  services.audio.clearEffects();
  enterFromStairs();
  auto played = [&](std::string_view clip) {
    int n = 0;
    for (const auto& e : services.audio.effects()) n += e.name == clip;
    return n;
  };
  waitForAnswers();
  EXPECT_EQ(played("ThreeLetterStartMachine"), 1);
  ASSERT_TRUE(services.audio.playing());  // the puzzle music
  tapAnswer(board()->machine().CorrectAnswerButton());
  driver->tick(0.3);
  EXPECT_EQ(played("threeLettersCorrectAudioClip"), 1);
  waitForAnswers();
  tapAnswer(wrongButton());
  EXPECT_EQ(played("MachinesOff"), 1);
  // The music fades out over a second and stops.
  driver->tick(1.2);
  EXPECT_FALSE(services.audio.playing());
  EXPECT_EQ(played("threeLettersCorrectAudioClip"), 1);
}

TEST_F(ThreeLettersBoardTest, TenFastRightPicksIdleTheBoardUntilTheRingIsEmpty) {
  setBalance(TagsAndPrefs::Star, 30);
  setBalance(TagsAndPrefs::Ticket, 1);
  goToStairs();
  popup()._pointDetails.totalHardVocab = 1;  // eleven words: the example and ten
  enterFromStairs();
  for (int pick = 0; pick < 10; ++pick) {
    waitForAnswers();
    tapAnswer(board()->machine().CorrectAnswerButton());
  }
  driver->tick(0.3);
  ThreeLettersMachine& m = board()->machine();
  EXPECT_TRUE(m.idle());
  EXPECT_FALSE(m.shutDown());
  EXPECT_GT(m.countdown.RemainingSeconds(), 15);
  tapAnswer(0);
  EXPECT_FALSE(m.shutDown());
  // Pausing holds the ring; the time resumes after.
  m.Pause();
  driver->tick(1.1);
  const int held = m.countdown.RemainingSeconds();
  driver->tick(5);
  EXPECT_EQ(m.countdown.RemainingSeconds(), held);
  m.Unpause();
  // A board paused by the level manager (a dialog over it) holds the time at once.
  driver->tick(0.5);
  board()->Pause(true);
  const double left = m.countdown.RemainingSeconds();
  driver->tick(4);
  EXPECT_EQ(m.countdown.RemainingSeconds(), left);
  board()->Pause(false);
  ASSERT_TRUE(driver->runUntil([&] { return collection().open(); }, 40));
  EXPECT_EQ(board()->timerText(), "۰");
  EXPECT_LT(board()->ringFill(), 0.01f);
  int total = 0;
  for (const auto& [id, n] : collection().amounts()) total += n;
  EXPECT_EQ(total, 10);
}

}  // namespace
}  // namespace kalvor
