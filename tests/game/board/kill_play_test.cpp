// Real play killed again and again. A child process plays the headless game
// on a real SQLite store — a walk with a fork, a coin point and its
// collection popup, a chest point opened and collected, a VocabPass win and
// its victory popup — and dies just before its N-th durable commit or at a
// random frame. The next child restarts on that store, lets the restart walk
// what was paid for, and checks the invariants below on what is stored
// before it plays on (and is killed again).
//
// Invariants, after every restart:
//  1. Every die spent has its move: dice spent equal the rolls counted, and
//     the piece stands where that many one-step rolls take it.
//  2. Every taken point's items are credited or pending, never both, and no
//     batch waits for a point that was not taken.
//  3. Every booked win is paid once and only once: its star, its coins, the
//     map's claimedStars and the stair's ClaimedStar, all or none.
//  4. Ledger and inventory agree: each balance's ledger figure is the balance.
//  5. No star exists without its solved point.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "board_fixture.h"
#include "engine/prefs_store.h"
#include "engine/temp_dir.h"
#include "game/core/game.h"
#include "game/core/mini_game_result.h"
#include "game/palace/enter_puzzle_popup.h"
#include "game/palace/palace_controllers.h"
#include "game/records/pending_rewards.h"
#include "game/records/play_step.h"
#include "game/records/progress_records.h"
#include "game/records/unbalanced_data.h"
#include "game/rewards/item_collect_popup.h"
#include "game/rewards/victory_popup.h"

namespace kalvor::test {
namespace {

// The sanitizer build runs each life many times slower: it kills fewer, for
// memory faults, and leaves the count (and a play to the end) to the normal build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
constexpr int kKills = kSanitized ? 20 : 200;
constexpr int kStartDice = 6;
constexpr int kCoinPoint = 4, kCoinAmount = 25;
constexpr int kChestPoint = 5, kChestCoins = 300, kChestDice = 5;
constexpr int kPuzzlePoint = 6, kWinCoins = 20, kWords = 5;
// Where one-step rolls take the piece: the fork's left road (point 3).
constexpr int kPath[] = {0, 1, 3, 4, 5, 6, 7};
constexpr int kRollsToTheEnd = 6;

enum Exit : int { KilledAtCommit = 10, KilledAtFrame = 11, PlayedToTheEnd = 12, Broken = 20 };

// 0 -> 1 (fork: right 2, left 3) -> 4 (coins) -> 5 (wooden chest) -> 6 (VocabPass) -> 7 end.
MapDesign KillMap() {
  return Design(1,
                {Pt(0, 2, {1}), Pt(0, 3, {2, 3}), Pt(2, 4, {4}), Pt(-2, 4, {4}),
                 Pt(0, 5, {5}, ItemType::Coin, kCoinAmount), Pt(0, 6, {6}, ItemType::WoodenChest),
                 Puzzle(0, 7, {7}, PuzzleType::VocabPass), Pt(0, 8, {})});
}

class CountingBoard : public MiniGameBoard {
 public:
  CountingBoard(ShellContext context, engine::Node& root) : MiniGameBoard(context) {
    addRoot(root, "Board");
  }
  int RewardCount() const override { return kWords; }
};

template <class T>
std::optional<T> stored(engine::PrefsStore& prefs, std::string_view key) {
  auto parsed = engine::parseRecord<T>(prefs.getString(key));
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// The child: one life of the game on the store in `dir`.
class Life {
 public:
  Life(const std::filesystem::path& dir, std::uint64_t seed)
      : store_(engine::openSqlitePrefs(dir)), services_(seed, Account::None) {
    engine::log::setEchoToStderr(false);
    services_.store = store_.get();
    services_.storeAccount();
    store_->setInt(TagsAndPrefs::IntroPlayed, 1);
    store_->setString(TagsAndPrefs::TutorialProgressData, progressText(1, 15, 0));
    driver_ = std::make_unique<GameDriver>(services_);
    driver_->game().levelManager().RegisterBoard(
        PuzzleType::VocabPass, [](ShellContext c, engine::Node& root, LoadedPoint) {
          return std::make_unique<CountingBoard>(c, root);
        });
  }

  // Start, the map, and whatever the restart does by itself (a paid walk lands).
  bool Restart() {
    if (!driver_->reachMainMenu()) return false;
    if (!store_->hasKey(TagsAndPrefs::inventoryData)) {
      auto* dice = AssetFinder::FindPlayerItemByName(TagsAndPrefs::NormalDice);
      ItemManager::Increase(dice->PlayerAsset, kStartDice, ItemManager::kTestSource);
    }
    map().mapsAndStairs.maps = {KillMap()};
    game().progress().playerProgress.CurrentStairNumber = 1;
    lm().LoadMapScene();
    return driver_->runUntil([this] {
      // A paid walk that goes on asks at the fork again.
      if (map().dice().forkButtonsShown()) map().dice().SelectLeftRoad();
      return lm().loadingState() == LoadingState::MapLoaded && lm().fadesRunning() == 0 &&
             !map().dice().busy();
    });
  }

  // The invariants on what is stored; empty when they hold.
  std::string Check() {
    engine::PrefsStore& prefs = *store_;
    const auto inventory = stored<InventoryData::RootObject>(prefs, TagsAndPrefs::inventoryData);
    if (!inventory) return "no inventory is stored";
    std::map<int, int> balance;
    for (const auto& e : inventory->data) balance[e.PlayerAsset.id] = e.Quantity;
    std::map<int, UnbalancedData::Data> ledger;
    if (auto l = stored<UnbalancedData::RootObject>(prefs, TagsAndPrefs::UnbalancedData))
      for (const auto& e : l->data) ledger[e.asset_id] = e;
    // No record yet: the map as designed, nothing taken.
    MapData m;
    m.pointConditions.resize(KillMap().points.size());
    if (auto record = stored<MapsAndTowersData>(prefs, TagsAndPrefs::MapData)) {
      if (record->MapData.size() != 1) return "the map record holds other maps";
      m = record->MapData[0];
    }
    if (m.pointConditions.size() != KillMap().points.size()) return "the map record is torn";
    const auto pending =
        stored<PendingRewards>(prefs, TagsAndPrefs::PendingRewards).value_or(PendingRewards{});
    const auto stairs = stored<PlayerProgress>(prefs, TagsAndPrefs::ProgressData);
    int stairStars = 0;
    if (stairs)
      for (const auto& s : stairs->StairsProgressDatas)
        if (s.StairNumber == 1) stairStars = s.ClaimedStar;

    auto pendingHolds = [&](int assetId) {
      int batches = 0;
      for (const auto& b : pending.batches)
        for (const auto& i : b.items) batches += i.asset_id == assetId ? 1 : 0;
      return batches;
    };
    const bool coinTaken = m.pointConditions[kCoinPoint].condition == Condition::Achieved;
    const bool chestTaken = m.pointConditions[kChestPoint].condition == Condition::Achieved;
    const bool won = m.pointConditions[kPuzzlePoint].condition == Condition::Solved;
    const int coinBatches = pendingHolds(AssetIds::Coin);
    const int chestBatches = pendingHolds(AssetIds::WoodenChest);
    // 2. Taken points: pending or credited; nothing pending for an untaken point.
    if (coinBatches > (coinTaken ? 1 : 0)) return "a coin batch waits for no taken point";
    if (chestBatches > (chestTaken ? 1 : 0)) return "a chest batch waits for no taken point";
    const bool coinCollected = coinTaken && coinBatches == 0;
    const bool chestCollected = chestTaken && chestBatches == 0;
    const int coins = kCoinAmount * coinCollected + kChestCoins * chestCollected + kWinCoins * won;
    if (balance[AssetIds::Coin] != coins)
      return "coins " + std::to_string(balance[AssetIds::Coin]) + ", expected " +
             std::to_string(coins) + " (coin point " + (coinCollected ? "collected" : "not") +
             ", chest " + (chestCollected ? "collected" : "not") + ", win " + (won ? "yes" : "no") +
             ")";
    // 1. Dice spent have their moves.
    const int rolls =
        ledger.count(AssetIds::TotalRolledDice) ? ledger[AssetIds::TotalRolledDice].qty : 0;
    const int dice = kStartDice + kChestDice * chestCollected - rolls;
    if (balance[AssetIds::NormalDice] != dice)
      return "dice " + std::to_string(balance[AssetIds::NormalDice]) + ", expected " +
             std::to_string(dice) + " after " + std::to_string(rolls) + " rolls";
    if (rolls > kRollsToTheEnd) return "more rolls than the path has steps";
    if (m.walkSteps != 0) return "a paid walk is still pending after the restart";
    if (m.lastActivePoint != kPath[rolls])
      return "the piece stands on " + std::to_string(m.lastActivePoint) + " after " +
             std::to_string(rolls) + " rolls, expected " + std::to_string(kPath[rolls]);
    // 3 and 5. The win, paid once, and its stars.
    const int stars = balance[AssetIds::Star];
    if (stars != (won ? 1 : 0))
      return "stars " + std::to_string(stars) + " for a win " + (won ? "booked" : "not booked");
    if (m.claimedStars != stars) return "the map's claimedStars differ from the stars";
    if (stairStars != stars) return "the stair's ClaimedStar differs from the stars";
    // 4. The ledger's figure of each balance is the balance.
    for (int id : {AssetIds::Coin, AssetIds::NormalDice, AssetIds::Star})
      if (ledger.count(id) && ledger[id].qty != balance[id])
        return "the ledger of asset " + std::to_string(id) + " says " +
               std::to_string(ledger[id].qty) + ", the inventory " + std::to_string(balance[id]);
    return {};
  }

  // Plays on as a player would; true when the end of the path is reached with nothing pending.
  bool Play(int maxTicks, const std::function<void()>& onTick) {
    for (int tick = 0; tick < maxTicks; ++tick) {
      onTick();
      if (std::getenv("KALVOR_KILL_DEBUG") && tick % 20 == 0) {
        MapPoint* here = map().currentPoint();
        std::fprintf(stderr,
                     "tick %d state %d point %d busy %d popup %d collect %d victory %d enter %d\n",
                     tick, static_cast<int>(lm().loadingState()), here ? here->id() : -1,
                     map().dice().busy(), game().popupManager().IsAnyPopupActive(),
                     game().palace().itemCollect().open(), game().victoryPopup().isOpen(),
                     game().palace().enterPuzzle().open());
      }
      ItemCollectPopup& collect = game().palace().itemCollect();
      if (map().dice().forkButtonsShown()) {
        driver_->tap("#LeftRoadButton");
      } else if (collect.open()) {
        if (collect.collectUsable()) {
          driver_->tap("#CollectButton");
        } else if (engine::Node* hint = driver_->find("#ChestHint");
                   hint && hint->activeInHierarchy()) {
          driver_->tap("#NextButton");
        }
      } else if (game().victoryPopup().isOpen() || lm().fadesRunning() > 0) {
        // Its stars fly, then it loads the map.
      } else if (game().palace().enterPuzzle().open()) {
        driver_->tap("#EnterPuzzleButton");
      } else if (lm().loadingState() == LoadingState::MiniGameLoaded) {
        MiniGameBoard* board = lm().board(PuzzleType::VocabPass);
        if (board && !board->finished())
          board->Finish(
              MiniGameResult::OneStarWon(PuzzleType::VocabPass, lm().loadedPoint, kWords));
      } else if (lm().loadingState() == LoadingState::MapLoaded && !map().dice().busy() &&
                 !game().popupManager().IsAnyPopupActive()) {
        MapPoint* here = map().currentPoint();
        if (here && here->id() == kPuzzlePoint && here->condition() != Condition::Solved) {
          lm().LoadPuzzleGame(here->loaded());
        } else if (map().dice().CanMove()) {
          script_.units.push_back(UnitScript::For(1));
          map().dice().drawSource = &script_;
          map().dice().RollUpDice();
        } else {
          return true;
        }
      }
      driver_->tick(0.1);
    }
    return false;
  }

 private:
  Game& game() { return driver_->game(); }
  LevelManager& lm() { return game().levelManager(); }
  MapController& map() { return game().mapController(); }

  std::unique_ptr<engine::PrefsStore> store_;
  TestServices services_;
  std::unique_ptr<GameDriver> driver_;
  UnitScript script_;
};

// One child's life: restart, check, play until killed (or the end).
[[noreturn]] void Live(const std::filesystem::path& dir, std::uint64_t seed, int killAtCommit,
                       int killAtTick) {
  Life life(dir, seed);
  if (!life.Restart()) {
    std::fprintf(stderr, "the restart did not reach the map\n");
    _exit(Broken);
  }
  if (const std::string broken = life.Check(); !broken.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", broken.c_str());
    _exit(Broken);
  }
  PlayStep::SetCommitHook([killAtCommit](int n) {
    static int first = -1;
    if (first < 0) first = n;
    if (killAtCommit > 0 && n - first + 1 == killAtCommit) _exit(KilledAtCommit);
  });
  int ticks = 0;
  const bool ended = life.Play(1200, [&ticks, killAtTick] {
    if (killAtTick > 0 && ++ticks == killAtTick) _exit(KilledAtFrame);
  });
  if (!ended) {
    std::fprintf(stderr, "the play did not reach the end of the path\n");
    _exit(Broken);
  }
  if (const std::string broken = life.Check(); !broken.empty()) {
    std::fprintf(stderr, "invariant broken at the end: %s\n", broken.c_str());
    _exit(Broken);
  }
  _exit(PlayedToTheEnd);
}

TEST(KillPlayTest, RealPlayKilledAtCommitsAndFramesLosesAndDoublesNothing) {
  // Memory-backed when the machine has it: the kills test the commits, not the disk's speed.
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string keptTmp = oldTmp ? oldTmp : "";
  if (std::filesystem::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);
  engine::test_support::TempDir temp;
  if (oldTmp)
    setenv("TMPDIR", keptTmp.c_str(), 1);
  else
    unsetenv("TMPDIR");

  // Two games side by side, each on its own store (two cores, half the time).
  // Each lane draws its own kills: the same lives whatever order the two end in.
  struct Lane {
    std::filesystem::path dir;
    pid_t child = -1;
    int lives = 0;
    engine::SeededRandom random{0};
  };
  Lane lanes[2];
  for (int i = 0; i < 2; ++i) {
    lanes[i].dir = temp.path() / ("data" + std::to_string(i));
    lanes[i].random = engine::SeededRandom(20261225 + static_cast<std::uint64_t>(i));
    std::filesystem::create_directories(lanes[i].dir);
  }
  int kills = 0, commitKills = 0, frameKills = 0, plays = 0;
  auto spawn = [&](Lane& lane) {
    engine::Random& random = lane.random;
    // Half die before a commit (1 to 12 commits in), half at a frame (0.1 s to 20 s in).
    const bool atCommit = random.range(0, 2) == 0;
    const int commit = atCommit ? random.range(1, 13) : 0;
    const int tick = atCommit ? 0 : random.range(1, 200);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) Live(lane.dir, static_cast<std::uint64_t>(lane.lives) + 1, commit, tick);
    lane.child = child;
    ++lane.lives;
  };
  for (Lane& lane : lanes) spawn(lane);
  while (lanes[0].child > 0 || lanes[1].child > 0) {
    int status = 0;
    const pid_t done = waitpid(-1, &status, 0);
    ASSERT_GT(done, 0);
    Lane& lane = lanes[0].child == done ? lanes[0] : lanes[1];
    lane.child = -1;
    ASSERT_TRUE(WIFEXITED(status)) << "a life ended by signal " << WTERMSIG(status);
    const int code = WEXITSTATUS(status);
    if (code == Broken) {
      for (Lane& other : lanes)
        if (other.child > 0) waitpid(other.child, nullptr, 0);
      FAIL() << "life " << lane.lives << " of " << lane.dir << " (see its line above)";
    }
    if (code == KilledAtCommit) ++commitKills;
    if (code == KilledAtFrame) ++frameKills;
    if (code == KilledAtCommit || code == KilledAtFrame) {
      ++kills;
    } else {
      ASSERT_EQ(code, PlayedToTheEnd);
      // The whole play got through: the lane's next life starts a new game.
      ++plays;
      std::filesystem::remove_all(lane.dir);
      std::filesystem::create_directories(lane.dir);
    }
    ASSERT_LT(lanes[0].lives + lanes[1].lives, kKills * 3) << "too few kills landed";
    if (kills + (lanes[0].child > 0) + (lanes[1].child > 0) < kKills) spawn(lane);
  }
  EXPECT_GE(kills, kKills);
  EXPECT_GT(commitKills, kKills / 4);
  EXPECT_GT(frameKills, kKills / 4);
  if (!kSanitized) {
    EXPECT_GT(plays, 0) << "no play reached the end of the path";
  }
}

}  // namespace
}  // namespace kalvor::test
