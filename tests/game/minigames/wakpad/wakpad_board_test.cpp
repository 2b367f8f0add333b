// The Wakpad board on simulated time, played through the screen: tiles
// dragged onto tiles and tapped, the spin button, the countdown running out
// into the unfinished-level popup, and the result through the victory popup
// and the collection popup back to the map.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/wakpad/wakpad_controller.h"
#include "game/palace/palace_controllers.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/progress_data.h"
#include "game/rewards/item_collect_popup.h"
#include "game/shell/popup_manager.h"
#include "game/testing/flow_stand_ins.h"
#include "game/testing/game_driver.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {
namespace {

class WakpadBoardTest : public ::testing::Test {
 protected:
  void SetUp() override { startGame(); }

  void startGame(int tutorialLevel = 15) {
    services.storePastTheIntro(tutorialLevel);
    driver.reset();
    driver = std::make_unique<GameDriver>(services, GameDriver::contentOptions(KALVOR_CONTENT_DIR));
    ASSERT_TRUE(driver->reachMainMenu());
    map = MapStandIn{};
    map.levelManager = &game().levelManager();
    game().references().mapController = &map;
    details.puzzleType = PuzzleType::Wakpad;
    details.puzzleSize = 4;
    details.maxScore = 4;  // 12 s; stars at 1, 2 and 4 words
    details.totalEasyVocab = 4;
    details.totalNormalVocab = 4;
    details.totalHardVocab = 2;
    details.levelNumber = 7;
    info.mapId = 4;
    info.pointId = 14;
  }

  Game& game() { return driver->game(); }
  LevelManager& lm() { return game().levelManager(); }
  WakpadController* board() {
    return dynamic_cast<WakpadController*>(lm().board(PuzzleType::Wakpad));
  }
  WakpadPlay& play() { return *board()->play(); }
  int balance(std::string_view name) { return AssetFinder::FindPlayerItemByName(name)->Quantity; }
  void setBalance(std::string_view name, int amount) {
    auto* item = AssetFinder::FindPlayerItemByName(name);
    ASSERT_NE(item, nullptr);
    const int delta = amount - item->Quantity;
    if (delta > 0) ItemManager::Increase(item->PlayerAsset, delta, ItemManager::kTestSource);
    if (delta < 0) ItemManager::Decrease(item->PlayerAsset, -delta, ItemManager::kTestSource);
  }

  // Enters the point and waits until the first word is on the tiles.
  void enter() {
    lm().LoadWakpad({&details, &info});
    ASSERT_TRUE(driver->runUntil([this] { return board() != nullptr; }));
    ASSERT_NE(board()->play(), nullptr);
    ASSERT_TRUE(driver->runUntil([this] { return wordOnTiles(); }, 5));
  }

  // The tiles show the current word's letters (the spin's passes are over).
  bool wordOnTiles() {
    WakpadController* b = board();
    if (!b || !b->play() || b->spinning() || b->play()->puzzleIndex < 0) return false;
    return !b->play()->tiles.empty() && !b->play()->tiles[0].letterCharacter.empty();
  }

  std::string shownRow() {
    std::string s;
    for (int slot = 0; slot < static_cast<int>(play().tiles.size()); ++slot)
      s += board()->tileAt(slot)->find("Letter")->text()->text;
    return s;
  }

  std::string tilePath(int slot) { return "#" + board()->tileAt(slot)->name(); }

  // Drags tiles onto tiles until the row spells the word (one drag per wrong place).
  void solveByDragging() {
    const auto answer = play().Answer();
    for (std::size_t i = 0; i < answer.size(); ++i) {
      if (play().tiles[i].letterCharacter == answer[i]) continue;
      std::size_t j = i + 1;
      while (j < answer.size() && (play().tiles[j].letterCharacter != answer[i] ||
                                   play().tiles[j].letterCharacter == answer[j]))
        ++j;
      if (j == answer.size()) {
        j = i + 1;
        while (play().tiles[j].letterCharacter != answer[i]) ++j;
      }
      ASSERT_TRUE(driver->drag(tilePath(static_cast<int>(j)), tilePath(static_cast<int>(i))))
          << driver->lastError();
      driver->tick(wakpad::kSwapPauseSeconds + 0.05);
    }
  }

  // Solves the shown word and waits for the next one (or the end).
  void solveWord() {
    const int before = play().score;
    solveByDragging();
    ASSERT_EQ(play().score, before + 1) << shownRow();
    if (play().score < play().maxScore) {
      ASSERT_TRUE(
          driver->runUntil([this] { return !play().effectsRunning() && wordOnTiles(); }, 5));
    }
  }

  bool victoryShown() {
    engine::Node* box = driver->find("#ThreeStarBox");
    return box && box->activeInHierarchy();
  }

  // Opens what the collection popup holds and collects it; back on the map.
  void collectAndReturn() {
    ItemCollectPopup& collect = game().palace().itemCollect();
    ASSERT_TRUE(driver->runUntil([&] { return collect.open(); }, 20));
    ASSERT_TRUE(driver->runUntil(
        [&] {
          if (collect.open() && collect.collectUsable())
            driver->tap("#CollectButton");
          else if (collect.open())
            driver->tap("#NextButton");
          return lm().loadingState() == LoadingState::MapLoaded && lm().fadesRunning() == 0;
        },
        40));
  }

  TestServices services{7};
  std::unique_ptr<GameDriver> driver;
  MapStandIn map;
  PointDetails details;
  PointInformation info;
};

TEST_F(WakpadBoardTest, TheBoardShowsTheTimeLimitInPersianDigitsAndAShuffledWord) {
  enter();
  WakpadController& b = *board();
  EXPECT_EQ(play().timer._puzzleTime, 12);
  EXPECT_EQ(b.ui()->secondsText()->text()->text, "۱۲");
  // The shuffle never shows the word solved.
  std::string answer;
  for (const auto& l : play().Answer()) answer += l;
  EXPECT_NE(shownRow(), answer);
  EXPECT_EQ(b.ui()->clueText()->text()->text, play().current()->description);
  // tiles[0], the first letter, stands rightmost.
  EXPECT_GT(b.tileAt(0)->canvasRect().x, b.tileAt(3)->canvasRect().x);
  // The countdown runs: a second later the ring shows 11.
  ASSERT_TRUE(driver->runUntil([&] { return play().timer._timer >= 1; }, 3));
  EXPECT_EQ(b.ui()->secondsText()->text()->text, "۱۱");
  // The golden skin on an easy point, its idle lights on.
  EXPECT_EQ(b.ui()->topLights().clip, "Wakpad_Neon_Golden_IDLE");
  EXPECT_EQ(b.ui()->middleLights().clip, "Wakpad_Middle_IDLE_02");
  EXPECT_EQ(b.ui()->topLights().weight, 1);
}

TEST_F(WakpadBoardTest, TheVioletMachineIsTurnedAndTheBronzeOneIsNot) {
  details.puzzleDifficulty = PuzzleDifficulty::Normal;
  enter();
  EXPECT_EQ(board()->ui()->machine()->rotation(), 270);
  EXPECT_EQ(board()->ui()->machine()->sprite()->asset, "WakpadMachine_Violet");
}

TEST_F(WakpadBoardTest, ASwapByTapOrDragIsCheckedAndNoSwapRunsDuringItsPause) {
  enter();
  const auto letters = play().tiles;
  ASSERT_TRUE(driver->tap(tilePath(0)));
  ASSERT_TRUE(driver->tap(tilePath(1)));
  EXPECT_EQ(play().tiles[0].id, letters[1].id);
  EXPECT_EQ(play().tiles[1].id, letters[0].id);
  // During the glide and the pause after the check nothing swaps.
  ASSERT_TRUE(driver->drag(tilePath(2), tilePath(3)));
  EXPECT_EQ(play().tiles[2].id, letters[2].id);
  driver->tick(wakpad::kSwapPauseSeconds + 0.05);
  // Tiles are back in their places in the row, the swapped ones at each other's.
  EXPECT_EQ(board()->tileAt(0)->position().x, -board()->tileAt(3)->position().x);
  ASSERT_TRUE(driver->drag(tilePath(2), tilePath(3)));
  EXPECT_EQ(play().tiles[2].id, letters[3].id);
  // A tile dropped beside the row goes home.
  driver->tick(wakpad::kSwapPauseSeconds + 0.05);
  const engine::Vec2 home = board()->tileAt(1)->position();
  ASSERT_TRUE(driver->drag(tilePath(1), "#WakpadSpinButton"));
  EXPECT_EQ(board()->tileAt(1)->position(), home);
  EXPECT_EQ(play().score, 0);
}

TEST_F(WakpadBoardTest, AllWordsWinThreeStarsThePaymentAndTheWayBackToTheMap) {
  setBalance(TagsAndPrefs::Coin, 0);
  const int stars = balance(TagsAndPrefs::Star);
  enter();
  solveWord();
  EXPECT_EQ(board()->ui()->star(1)->color(), Wakpad_UIAndEffects::kClaimedStarColor);
  // A solved word gave its 3 s back.
  EXPECT_LE(play().timer._timer, 0);
  solveWord();
  solveWord();
  solveWord();
  EXPECT_TRUE(play().won());
  EXPECT_FALSE(play().timer.timerDecreasing);
  // The result comes 2 s after star 3: the stars, the map, the victory popup.
  ASSERT_TRUE(driver->runUntil([this] { return victoryShown(); }, 4));
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars + 3);
  // The back key cannot leave between the stars and the coins.
  driver->back();
  EXPECT_FALSE(game().popupManager().IsOpen(game().popupManager().exitMiniGamePopup()));
  EXPECT_EQ(map.wins, (std::vector<std::vector<int>>{{3, 0, 3}}));
  bool finished = false;
  for (const auto& e : services.analytics.events)
    finished |= e.kind == "design" && !e.ids.empty() && e.ids[0] == "Finished_Levels:0007";
  EXPECT_TRUE(finished);
  // The popup rolled the record over: the best is 3.
  const engine::Json stored =
      engine::Json::parse(services.prefs.getString(TagsAndPrefs::WakpadProgressData));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["PreviousClaimedStar"], 3);
  EXPECT_EQ(stored[0]["ClaimedStar"], 0);
  EXPECT_EQ(stored[0]["MapId"], 4);
  EXPECT_EQ(stored[0]["PointId"], 14);
  // 3 coins per solved word, credited with the win, and the Golden Chest for
  // the collection popup once the victory popup has shown the coins.
  EXPECT_EQ(balance(TagsAndPrefs::Coin), 12);
  ItemCollectPopup& collect = game().palace().itemCollect();
  ASSERT_TRUE(driver->runUntil([&] { return collect.open(); }, 20));
  EXPECT_EQ(collect.source, "Wakpad");
  collectAndReturn();
  EXPECT_GE(balance(TagsAndPrefs::Coin), 12);
  EXPECT_EQ(board(), nullptr);
}

TEST_F(WakpadBoardTest, AStarAlreadyHeldIsNotPaidAgain) {
  services.prefs.setString(TagsAndPrefs::WakpadProgressData,
                           R"([{"PreviousClaimedStar":3,"MapId":4,"PointId":14,"ClaimedStar":0}])");
  setBalance(TagsAndPrefs::Coin, 0);
  const int stars = balance(TagsAndPrefs::Star);
  enter();
  // The best result shows from the start.
  EXPECT_EQ(board()->ui()->star(3)->color(), Wakpad_UIAndEffects::kClaimedStarColor);
  for (int w = 0; w < 4; ++w) solveWord();
  ASSERT_TRUE(driver->runUntil([this] { return victoryShown(); }, 4));
  EXPECT_EQ(map.wins, (std::vector<std::vector<int>>{{3, 3, 3}}));
  driver->tick(12);
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars);
  EXPECT_EQ(balance(TagsAndPrefs::Coin), 0);
}

TEST_F(WakpadBoardTest, TimeOutWithATicketContinuesAndWithoutOneGivesUp) {
  setBalance(TagsAndPrefs::Ticket, 1);
  enter();
  solveWord();  // star 1; 3 s given back
  ASSERT_TRUE(driver->runUntil([this] { return play().timeIsUp(); }, 20));
  PopupManager& popups = game().popupManager();
  EXPECT_TRUE(popups.IsOpen(popups.unfinishedLevelPopup()));
  EXPECT_FALSE(board()->dragAndDrop()->playerCanDrag);
  ASSERT_TRUE(driver->tap("#UnfinishedLevelPopupConfirm"));
  EXPECT_EQ(balance(TagsAndPrefs::Ticket), 0);
  EXPECT_FALSE(play().timeIsUp());
  EXPECT_EQ(play().timer.RemainingSeconds(), 10);  // four letters: 10 s more
  EXPECT_TRUE(board()->dragAndDrop()->playerCanDrag);
  EXPECT_EQ(board()->ui()->secondsText()->text()->text, "۱۰");
  // No Ticket now: the time running out again gives up at once.
  const int stars = balance(TagsAndPrefs::Star);
  ASSERT_TRUE(driver->runUntil([this] { return play().finished(); }, 15));
  EXPECT_FALSE(popups.IsOpen(popups.unfinishedLevelPopup()));
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars + 1);
  EXPECT_EQ(map.wins, (std::vector<std::vector<int>>{{1, 0, 3}}));
  ASSERT_TRUE(driver->runUntil([this] { return victoryShown(); }, 3));
}

TEST_F(WakpadBoardTest, GivingUpFromThePopupShowsTheResult) {
  setBalance(TagsAndPrefs::Ticket, 2);
  enter();
  ASSERT_TRUE(driver->runUntil([this] { return play().timeIsUp(); }, 20));
  ASSERT_TRUE(driver->tap("#UnfinishedLevelPopupCancel"));
  EXPECT_EQ(balance(TagsAndPrefs::Ticket), 2);
  EXPECT_TRUE(play().finished());
  EXPECT_EQ(map.wins, (std::vector<std::vector<int>>{{0, 0, 3}}));
  ASSERT_TRUE(driver->runUntil([this] { return victoryShown(); }, 3));
}

TEST_F(WakpadBoardTest, AStarWonBeforeAKillIsPaidOnceByTheNextGame) {
  enter();
  solveWord();  // star 1, stored at once
  // The game is killed mid-play: a new run over the same store.
  startGame();
  setBalance(TagsAndPrefs::Ticket, 0);
  const int stars = balance(TagsAndPrefs::Star);
  enter();
  EXPECT_EQ(play()._progressData.ClaimedStar, 1);
  EXPECT_EQ(play().score, 0);  // the game starts again from its first word
  ASSERT_TRUE(driver->runUntil([this] { return play().finished(); }, 20));
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars + 1);
  ASSERT_TRUE(driver->runUntil([this] { return victoryShown(); }, 3));
  // The popup made it the best: a further game that reaches nothing pays nothing.
  startGame();
  setBalance(TagsAndPrefs::Ticket, 0);
  enter();
  EXPECT_EQ(play()._progressData.PreviousClaimedStar, 1);
  EXPECT_EQ(play()._progressData.ClaimedStar, 0);
  ASSERT_TRUE(driver->runUntil([this] { return play().finished(); }, 20));
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars + 1);
}

TEST_F(WakpadBoardTest, APausedBoardHoldsItsCountdown) {
  enter();
  ASSERT_TRUE(driver->runUntil([this] { return play().timer._timer >= 1; }, 3));
  const float elapsed = play().timer._timer;
  board()->Pause(true);
  driver->tick(5);
  EXPECT_EQ(play().timer._timer, elapsed);
  board()->Pause(false);
  driver->tick(1.05);
  EXPECT_EQ(play().timer._timer, elapsed + 1);
}

TEST_F(WakpadBoardTest, APointWithNoWordsSaysSoAndPlaysNothing) {
  details.totalEasyVocab = details.totalNormalVocab = details.totalHardVocab = 0;
  lm().LoadWakpad({&details, &info});
  ASSERT_TRUE(driver->runUntil([this] { return board() != nullptr; }));
  driver->tick(3);
  const std::string said = board()->ui()->clueText()->text()->text;
  EXPECT_NE(said.find("واژه‌ای برای این ماشین پیدا نشد"),
            std::string::npos)
      << said;
  EXPECT_EQ(play().puzzleIndex, -1);
  EXPECT_FALSE(play().timerStarted);
  ASSERT_TRUE(driver->tap("#WakpadTile0"));
  ASSERT_TRUE(driver->tap("#WakpadSpinButton"));
  EXPECT_EQ(play().puzzleIndex, -1);
  driver->back();
  EXPECT_TRUE(game().popupManager().IsOpen(game().popupManager().exitMiniGamePopup()));
}

TEST_F(WakpadBoardTest, APlayerSpinSkipsTheWordAfterTheLockOnly) {
  enter();
  const int first = play().puzzleIndex;
  // The automatic spin was less than 2 s ago: refused.
  ASSERT_TRUE(driver->tap("#WakpadSpinButton"));
  EXPECT_EQ(play().puzzleIndex, first);
  ASSERT_TRUE(driver->runUntil([this] { return play().playerCanUseSpinButton; }, 3));
  ASSERT_TRUE(driver->tap("#WakpadSpinButton"));
  EXPECT_EQ(play().puzzleIndex, first + 1);
  EXPECT_EQ(play().score, 0);
  // Twenty passes of letters, then the next word's tiles.
  EXPECT_TRUE(board()->spinning());
  ASSERT_TRUE(driver->runUntil([this] { return wordOnTiles(); }, 3));
  EXPECT_EQ(board()->ui()->clueText()->text()->text, play().current()->description);
}

TEST_F(WakpadBoardTest, TheTutorialPlaysItsTwoWordsWithoutACountdown) {
  startGame(14);  // the Wakpad phase
  enter();
  EXPECT_EQ(play().contents[0].vocab, "درسا");
  EXPECT_EQ(play().contents[1].vocab, "قرمز");
  EXPECT_EQ(shownRow(), "داسر");
  EXPECT_EQ(board()->GetCurrentAnswer(), "\"درسا\"");
  driver->tick(3);
  EXPECT_FALSE(play().timerStarted);
  EXPECT_EQ(play().timer._timer, 0);
  // The lesson's four dialogs first (they hold every touch).
  TutorialAndDialogManager& tutorial = game().tutorial();
  for (int dialog = 0; dialog < 4; ++dialog) {
    ASSERT_TRUE(
        driver->runUntil([&] { return tutorial.dialogBox().open() && !tutorial.readyForNext; }));
    ASSERT_TRUE(driver->tap("#DialogContinue")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([&] { return tutorial.readyForNext; }));
  }
  ASSERT_TRUE(driver->runUntil([&] { return !tutorial.touchesBlocked(); }));
  EXPECT_FALSE(play().timerStarted);
  // The finger's drag: tile 3 onto tile 1.
  ASSERT_TRUE(driver->drag(tilePath(3), tilePath(1)));
  EXPECT_EQ(play().score, 1);
  board()->StartTimerAfterTutorial();
  EXPECT_TRUE(play().timer.timerDecreasing);
}

}  // namespace
}  // namespace kalvor
