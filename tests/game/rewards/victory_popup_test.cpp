// The victory popup on simulated time: the star box of each scale, the star
// credit it only shows, the coins paid once, the chests handed to the
// collection popup and the way back.

#include "game/rewards/victory_popup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/flow_interfaces.h"
#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/progress_data.h"
#include "game/rewards/level_complete_reward.h"
#include "game/shell/popup_manager.h"
#include "game/testing/flow_stand_ins.h"
#include "game/testing/game_driver.h"

namespace kalvor {
namespace {

// Stand-in for the palace's collection popup, which is being built elsewhere.
struct CollectStandIn : ItemCollectPopupView {
  // Batches are recorded with their source and never opened, so a chest handed on can't change the
  // balance in these tests.
  std::vector<std::pair<RewardBatch, std::string>> shown;
  void ShowRewardsToPlayer(RewardBatch items, std::string source) override {
    shown.emplace_back(std::move(items), std::move(source));
  }
};

// A board that pays by a fixed count (a Wakpad score).
class CountBoard : public MiniGameBoard {
 public:
  CountBoard(ShellContext c, engine::Node& root, int count) : MiniGameBoard(c), count_(count) {
    addRoot(root, "Board");
  }
  // Stands for the result of a played game: with a count of 8, the Wakpad test below expects 24
  // coins.
  int RewardCount() const override { return count_; }

 private:
  int count_;
};

class VictoryPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.storePastTheIntro();
    driver = std::make_unique<GameDriver>(services);
    ASSERT_TRUE(driver->reachMainMenu());
    game().popupManager().SetItemCollectPopup(&collect);
    game().references().towerAndStairHandler = &stairs;
    info.mapId = 2;
    info.pointId = 4;
  }
  Game& game() { return driver->game(); }
  LevelManager& lm() { return game().levelManager(); }
  int balance(std::string_view name) { return AssetFinder::FindPlayerItemByName(name)->Quantity; }
  // Brings the game to the state the victory popup expects: a loaded point with its board. The
  // board is registered first, because loading builds it through this factory. The count is copied
  // into the factory, which stays registered after the function returns.
  void loadPoint(PuzzleType type, int count) {
    details.puzzleType = type;
    lm().RegisterBoard(type, [count](ShellContext c, engine::Node& root, LoadedPoint) {
      return std::make_unique<CountBoard>(c, root, count);
    });
    switch (type) {
      case PuzzleType::Wakpad:
        // The loaders get pointers to the fixture's details and info, so a test that changes those
        // members changes the loaded point too.
        lm().LoadWakpad({&details, &info});
        break;
      case PuzzleType::Suduko:
        lm().LoadSodoko({&details, &info});
        break;
      default:
        lm().LoadVocabDoor({&details, &info});
        break;
    }
    // Loading runs over several frames, and the board exists only after them.
    ASSERT_TRUE(driver->runUntil([&] { return lm().board(type) != nullptr; }));
  }
  // A node that isn't found counts as hidden, so a misspelt name would make an EXPECT_FALSE pass.
  bool active(const char* name) {
    engine::Node* n = driver->find(name);
    return n && n->activeInHierarchy();
  }

  // The fixed seed makes the game's random choices repeat from run to run.
  TestServices services{3};
  std::unique_ptr<GameDriver> driver;
  CollectStandIn collect;
  StairsStandIn stairs;
  PointDetails details;
  PointInformation info;
};

TEST_F(VictoryPopupTest, EachScaleShowsItsOwnBox) {
  // n is the stars of this game, b the best before it, and total the scale that picks the box. {2,
  // 1, 3} opens the three star box with slot 0 lit from the start and slot 1 still to come.
  struct Case {
    int n, b, total;
    const char* box;
  };
  for (const Case& c : {Case{1, 0, 1, "#OneStarBox"}, Case{2, 1, 3, "#ThreeStarBox"},
                        Case{5, 0, 5, "#FiveStarBox"}}) {
    // Sudoku is loaded in each round, so the box must follow the total passed in and not the type
    // of the puzzle.
    loadPoint(PuzzleType::Suduko, 0);
    game().popupManager().ShowVictoryPopup(c.n, c.b, c.total);
    EXPECT_TRUE(active(c.box)) << c.box;
    for (const char* other : {"#OneStarBox", "#ThreeStarBox", "#FiveStarBox"}) {
      if (std::string(other) != c.box) {
        EXPECT_FALSE(active(other)) << other;
      }
    }
    const std::string title = driver->find("#VictoryTitle")->text()->text;
    // The title is one of three, and the test doesn't depend on which was picked.
    EXPECT_TRUE(title == "آفرین!" || title == "احسنت!" || title == "بسیار عالی") << title;
    // Slots before b show their star at once; the new ones after the waits.
    engine::Node* box = driver->find(c.box);
    if (c.b > 0) {
      EXPECT_TRUE(box->findByName("StarSlot0")->findByName("ClaimedStar")->activeSelf());
    }
    // The wait grows by half a second a star: 1.65 for one star, 2.15 for two and 3.65 for five.
    driver->tick(0.75 + 0.5 * c.n + 0.4);
    for (int i = 0; i < c.n; ++i)
      EXPECT_TRUE(
          box->findByName("StarSlot" + std::to_string(i))->findByName("ClaimedStar")->activeSelf())
          << c.box << " slot " << i;
    ASSERT_TRUE(driver->runUntil([&] { return !collect.shown.empty(); }, 20));
    // The sequence must be over before the next round, because a call made while it runs is
    // ignored.
    driver->tick(4.6);
    EXPECT_FALSE(active("#VictoryPopup"));
    collect.shown.clear();
  }
}

TEST_F(VictoryPopupTest, SudokuHandsItsLegendaryChestOn) {
  loadPoint(PuzzleType::Suduko, 0);
  const int coins = balance(TagsAndPrefs::Coin);
  game().popupManager().ShowVictoryPopup(5, 0, 5);
  ASSERT_TRUE(driver->runUntil([&] { return !collect.shown.empty(); }, 20));
  ASSERT_EQ(collect.shown.size(), 1u);
  // The source is matched letter by letter in the spelling the game uses.
  EXPECT_EQ(collect.shown[0].second, "Suduko");
  ASSERT_EQ(collect.shown[0].first.size(), 1u);
  EXPECT_EQ(collect.shown[0].first.items[0].first.name.value_or(""), "Legendary Chest");
  // Sudoku pays no coins of its own, and the chest is still unopened, so the balance stays as it
  // was.
  EXPECT_EQ(balance(TagsAndPrefs::Coin), coins);
}

// The chests go on to the collection popup as the victory pops out: its frame
// and title never stand under the collection's ribbon and chest.
TEST_F(VictoryPopupTest, TheVictoryPopsOutAsTheCollectionOpens) {
  for (PuzzleType type : {PuzzleType::Suduko, PuzzleType::Wakpad}) {
    SCOPED_TRACE(static_cast<int>(type));
    loadPoint(type, 3);
    if (type == PuzzleType::Wakpad) {
      game().popupManager().ShowVictoryPopup(3, 0, 3);
    } else {
      game().popupManager().ShowVictoryPopup(5, 0, 5);
    }
    ASSERT_TRUE(driver->runUntil([&] { return !collect.shown.empty(); }, 20));
    // Still active at the moment of handing over: the pop out has just begun, and 0.4 later it
    // must be finished.
    EXPECT_TRUE(active("#VictoryPopup"));
    driver->tick(0.4);
    EXPECT_FALSE(active("#VictoryPopup"));
    // Closed as before, and the next result shows at full size.
    driver->tick(4.6);
    collect.shown.clear();
    game().popupManager().ShowVictoryPopup(5, 0, 5);
    EXPECT_TRUE(active("#VictoryPopup"));
    driver->tick(0.5);
    // Popping out changes the scale of this same node. If showing it again didn't restore the
    // scale, the next result would appear shrunken.
    EXPECT_EQ(driver->find("#VictoryPopup")->scale().x, 1.0f);
    ASSERT_TRUE(driver->runUntil([&] { return !collect.shown.empty(); }, 20));
    driver->tick(5);
    collect.shown.clear();
  }
}

TEST_F(VictoryPopupTest, WakpadsFirstThreeStarsPayCoinsAndAGoldenChestOnce) {
  loadPoint(PuzzleType::Wakpad, 8);
  // A reference to the record, changed in place and then saved. Claimed 3 against a previous 0
  // makes this the first time three stars are reached.
  WakpadProgressData& record = game().progress().LoadWakpadProgressData();
  record.ClaimedStar = 3;
  record.PreviousClaimedStar = 0;
  game().progress().SaveWakpadProgressData(record);
  const int coins = balance(TagsAndPrefs::Coin);
  game().popupManager().ShowVictoryPopup(3, 0, 3);
  // A second call during the sequence is ignored: nothing is paid twice.
  game().popupManager().ShowVictoryPopup(3, 0, 3);
  ASSERT_TRUE(driver->runUntil([&] { return !collect.shown.empty(); }, 20));
  // The board's 8 pays 24 coins, credited directly, while the chest travels in the batch. A second
  // payment would make it 48.
  EXPECT_EQ(balance(TagsAndPrefs::Coin), coins + 24);
  ASSERT_EQ(collect.shown.size(), 1u);
  EXPECT_EQ(collect.shown[0].second, "Wakpad");
  ASSERT_EQ(collect.shown[0].first.size(), 1u);
  EXPECT_EQ(collect.shown[0].first.items[0].first.name.value_or(""), "Golden Chest");
  // The record was rolled over when the popup opened.
  const WakpadProgressData& after = game().progress().LoadWakpadProgressData();
  // The claimed 3 has moved to the previous best and the claimed count is back to 0, so the same
  // stars can't be paid again.
  EXPECT_EQ(after.PreviousClaimedStar, 3);
  EXPECT_EQ(after.ClaimedStar, 0);
  driver->tick(5);
  EXPECT_EQ(balance(TagsAndPrefs::Coin), coins + 24);
}

TEST_F(VictoryPopupTest, AWakpadBestOfThreeOutlivesAWorseGameAndPaysNothingAgain) {
  loadPoint(PuzzleType::Wakpad, 8);
  WakpadProgressData& record = game().progress().LoadWakpadProgressData();
  // A worse game than the best: 1 star now against 3 before.
  record.ClaimedStar = 1;
  record.PreviousClaimedStar = 3;
  game().progress().SaveWakpadProgressData(record);
  const int coins = balance(TagsAndPrefs::Coin);
  game().popupManager().ShowVictoryPopup(1, 3, 3);
  ASSERT_TRUE(driver->runUntil([&] { return !collect.shown.empty(); }, 20));
  driver->tick(4.6);
  // The rollover keeps the larger of 1 and 3. Copying the claimed count would lower the best, and
  // the next three stars would pay as if new.
  EXPECT_EQ(game().progress().LoadWakpadProgressData().PreviousClaimedStar, 3);

  // Three stars again: the best was three already.
  collect.shown.clear();
  loadPoint(PuzzleType::Wakpad, 8);
  WakpadProgressData& again = game().progress().LoadWakpadProgressData();
  again.ClaimedStar = 3;
  game().progress().SaveWakpadProgressData(again);
  game().popupManager().ShowVictoryPopup(3, again.PreviousClaimedStar, 3);
  ASSERT_TRUE(driver->runUntil([&] { return !collect.shown.empty(); }, 20));
  // The balance was read before the first of the two games, so this covers both. The count of 8
  // would have paid 24.
  EXPECT_EQ(balance(TagsAndPrefs::Coin), coins);
  // The collection popup is called even with nothing to give, and gets an empty batch.
  EXPECT_TRUE(collect.shown[0].first.empty());
}

TEST_F(VictoryPopupTest, WakpadWithoutANewStarPaysNothing) {
  loadPoint(PuzzleType::Wakpad, 8);
  WakpadProgressData& record = game().progress().LoadWakpadProgressData();
  record.ClaimedStar = 2;
  record.PreviousClaimedStar = 2;
  game().progress().SaveWakpadProgressData(record);
  LevelCompleteReward reward;
  // Asks the reward calculation directly, without the popup. The details carry the Wakpad type
  // that loadPoint set, and 2 stars against a best of 2 bring nothing new.
  EXPECT_TRUE(reward.GetRewardsAmount(details, info).empty());
}

TEST_F(VictoryPopupTest, VocabPassPaysItsNeededWordsByThePointsDifficulty) {
  struct Case {
    PuzzleDifficulty difficulty;
    int words, coins;
  };
  details.puzzleType = PuzzleType::VocabPass;
  // The rate for a word is 4 coins on Easy, 8 on Normal and 15 on Hard, so 7 Hard words give 7 ×
  // 15 = 105.
  for (const Case& c :
       {Case{PuzzleDifficulty::Easy, 3, 12}, Case{PuzzleDifficulty::Normal, 3, 24},
        Case{PuzzleDifficulty::Hard, 3, 45}, Case{PuzzleDifficulty::Hard, 7, 105}}) {
    details.puzzleDifficulty = c.difficulty;
    // No board is loaded here; the number of words comes in as the last argument.
    const RewardBatch rewards = LevelCompleteReward().GetRewardsAmount(details, info, c.words);
    ASSERT_EQ(rewards.size(), 1u) << c.coins;
    EXPECT_EQ(rewards.items[0].first.name.value_or(""), TagsAndPrefs::Coin);
    EXPECT_EQ(rewards.items[0].second, c.coins);
  }
}

TEST_F(VictoryPopupTest, TheDoorPays250AndGoesToTheStairs) {
  loadPoint(PuzzleType::VocabDoor, 0);
  const int coins = balance(TagsAndPrefs::Coin);
  game().popupManager().ShowVictoryPopup(1, 0, 1);
  // Waits for the fades as well as the state, so the checks run after the whole way back and not
  // in the middle of it.
  ASSERT_TRUE(driver->runUntil(
      [&] { return lm().loadingState() == LoadingState::StairsLoaded && lm().fadesRunning() == 0; },
      20))
      << static_cast<int>(lm().loadingState());
  // The door pays a fixed 250: the board was loaded with a count of 0.
  EXPECT_EQ(balance(TagsAndPrefs::Coin), coins + 250);
  EXPECT_GE(stairs.shown, 1);
  EXPECT_TRUE(collect.shown.empty());
}

TEST_F(VictoryPopupTest, ClosingMidSequencePaysTheCoinsOnceAndStops) {
  loadPoint(PuzzleType::VocabDoor, 0);
  const int coins = balance(TagsAndPrefs::Coin);
  // A popup of its own on the game's layer, which lets the test start and close the sequence
  // directly.
  VictoryPopup popup(ShellContext{game().scene(), game().loop(), game().services()},
                     game().popupManager().layer().root(), game().backKeys());
  popup.ShowStar(1, 0, 1);
  driver->tick(1);
  popup.CloseVictoryPopup();
  // Closing early pays the coins at once, so cutting the sequence short doesn't cost the player
  // the reward.
  EXPECT_EQ(balance(TagsAndPrefs::Coin), coins + 250);
  popup.CloseVictoryPopup();
  // Long enough for the rest of the sequence to have run if closing had not stopped it.
  driver->tick(12);
  // Nothing more is paid and the flow stays where it was.
  EXPECT_EQ(balance(TagsAndPrefs::Coin), coins + 250);
  EXPECT_EQ(lm().loadingState(), LoadingState::MiniGameLoaded);
  EXPECT_FALSE(popup.isOpen());
}

}  // namespace
}  // namespace kalvor
