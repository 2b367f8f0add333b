// One commit per step of play on the board: a roll with its walk, a landing
// with its point and its rewards, and what a restart or a refusing store
// makes of them.

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "game/core/game.h"
#include "game/core/mini_game_result.h"
#include "game/records/pending_rewards.h"
#include "game/records/play_step.h"
#include "game/records/player_inventory.h"
#include "game/records/unbalanced_data.h"
#include "game/rewards/victory_popup.h"

namespace kalvor::test {
namespace {

// 0 -> 1 -> 2 -> 3 (25 coins) -> 4 -> door 5.
MapDesign CoinLine() {
  return Design(1, {Pt(0, 2, {1}), Pt(0, 3, {2}), Pt(0, 4, {3}), Pt(0, 5, {4}, ItemType::Coin, 25),
                    Pt(0, 6, {5}), Puzzle(0, 7, {}, PuzzleType::VocabDoor)});
}

class StepSavesTest : public BoardTest {
 protected:
  // The game ends (as a kill would leave the store) and starts again on the same store.
  void Restart(std::vector<MapDesign> designs) {
    collect.shown.clear();
    driver.reset();
    StartGame();
    EnterMap(std::move(designs));
  }
  int StoredBalance(int assetId) {
    auto parsed = engine::parseRecord<InventoryData::RootObject>(
        services.prefs.getString(TagsAndPrefs::inventoryData));
    if (parsed)
      for (const auto& e : parsed->data)
        if (e.PlayerAsset.id == assetId) return e.Quantity;
    return 0;
  }
  int StoredCounter(int assetId) {
    auto parsed = engine::parseRecord<UnbalancedData::RootObject>(
        services.prefs.getString(TagsAndPrefs::UnbalancedData));
    if (parsed)
      for (const auto& e : parsed->data)
        if (e.asset_id == assetId) return e.qty;
    return 0;
  }
  PendingRewards StoredPending() {
    auto parsed =
        engine::parseRecord<PendingRewards>(services.prefs.getString(TagsAndPrefs::PendingRewards));
    return parsed ? *parsed : PendingRewards{};
  }
  void RollA(int face) {
    script.units.push_back(UnitScript::For(face));
    dice().drawSource = &script;
    ASSERT_TRUE(driver->tap("#RollDiceButton"));
  }
  bool ErrorShown() { return driver->find("#ErrorPopup") != nullptr; }
  UnitScript script;
};

TEST_F(StepSavesTest, TheDieTheCountersAndTheWalkAreStoredTogetherAndARestartLandsThePiece) {
  StartGame();
  EnterMap({CoinLine()});
  Give(TagsAndPrefs::NormalDice, 2);
  RollA(3);
  // Still rolling: the store already holds the spend, both counters and the walk.
  EXPECT_TRUE(dice().playerIsMoving);
  EXPECT_EQ(StoredBalance(AssetIds::NormalDice), 1);
  EXPECT_EQ(StoredCounter(AssetIds::TotalRolledDice), 1);
  EXPECT_EQ(StoredCounter(AssetIds::TotalRolledDiceNumber), 3);
  const MapData mid = StoredRecordOf(1);
  EXPECT_EQ(mid.walkSteps, 3);
  EXPECT_EQ(mid.lastActivePoint, 0);

  // Killed before the landing: the restart walks the paid steps, for nothing more.
  Restart({CoinLine()});
  ASSERT_TRUE(WalkEnds());
  EXPECT_EQ(map().currentPoint()->id(), 3);
  EXPECT_EQ(Balance(TagsAndPrefs::NormalDice), 1);
  EXPECT_EQ(StoredRecordOf(1).walkSteps, 0);
  EXPECT_EQ(StoredRecordOf(1).lastActivePoint, 3);
  ASSERT_EQ(collect.shown.size(), 1u);
  EXPECT_EQ(collect.shown[0].first.items[0].second, 25);
}

TEST_F(StepSavesTest, ARollThatCannotMoveSpendsNothing) {
  struct Case {
    const char* what;
    MapDesign design;
  };
  const Case cases[] = {
      {"the map's last point", Design(1, {Pt(0, 2, {})})},
      {"a link to a missing point", Design(1, {Pt(0, 2, {7}), Pt(0, 3, {})})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    driver.reset();
    services.prefs.deleteAll();
    services.storeAccount();
    StartGame();
    EnterMap({c.design});
    Give(TagsAndPrefs::NormalDice, 2);
    dice().RollUpDice();
    EXPECT_EQ(Balance(TagsAndPrefs::NormalDice), 2);
    EXPECT_EQ(StoredCounter(AssetIds::TotalRolledDice), 0);
    EXPECT_FALSE(dice().playerIsMoving);
    EXPECT_TRUE(dice().playerCanRollUpDice);
    Give(TagsAndPrefs::GoldenDice, 1);
    dice().RollUpGoldenDice({2});
    EXPECT_FALSE(dice().goldenRollPending);
    EXPECT_EQ(StoredCounter(AssetIds::GoldenDiceUsed), 0);
  }
}

TEST_F(StepSavesTest, TheTakenPointAndItsWaitingBatchAreOneCommitAndTheBatchComesBack) {
  StartGame();
  EnterMap({CoinLine()});
  Give(TagsAndPrefs::NormalDice, 1);
  RollA(3);
  ASSERT_TRUE(WalkEnds());
  ASSERT_EQ(collect.shown.size(), 1u);
  const int id = collect.shown[0].first.pendingId;
  EXPECT_NE(id, 0);
  EXPECT_EQ(StoredRecordOf(1).pointConditions[3].condition, Condition::Achieved);
  const PendingRewards stored = StoredPending();
  ASSERT_EQ(stored.batches.size(), 1u);
  EXPECT_EQ(stored.batches[0].id, id);
  EXPECT_EQ(stored.batches[0].source, "Map");
  ASSERT_EQ(stored.batches[0].items.size(), 1u);
  EXPECT_EQ(stored.batches[0].items[0].asset_id, AssetIds::Coin);
  EXPECT_EQ(stored.batches[0].items[0].amount, 25);

  // Killed with the popup open: the restart shows the same batch again; the point stays taken.
  Restart({CoinLine()});
  ASSERT_EQ(collect.shown.size(), 1u);
  EXPECT_EQ(collect.shown[0].first.pendingId, id);
  EXPECT_EQ(collect.shown[0].second, "Map");
  EXPECT_EQ(collect.shown[0].first.items[0].first.id, AssetIds::Coin);
  EXPECT_EQ(collect.shown[0].first.items[0].second, 25);
  EXPECT_EQ(map().point(3)->condition(), Condition::Achieved);
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), 0);
}

TEST_F(StepSavesTest, AChestIsDrawnInTheLandingsCommitAndARestartShowsTheSameDraw) {
  // 0 -> 1 -> 2 (golden chest: its draws differ from one to the next).
  const auto chestLine = [] {
    return Design(1, {Pt(0, 2, {1}), Pt(0, 3, {2}), Pt(0, 4, {}, ItemType::GoldenChest)});
  };
  const auto drawOf = [](const RewardBatch& batch) {
    std::vector<std::pair<int, int>> out;
    const auto it = batch.drawnChests.find(AssetIds::GoldenChest);
    if (it != batch.drawnChests.end())
      for (const auto& entry : it->second.response) out.emplace_back(entry.asset_id, entry.qty);
    return out;
  };
  StartGame();
  EnterMap({chestLine()});
  Give(TagsAndPrefs::NormalDice, 1);
  RollA(2);
  ASSERT_TRUE(WalkEnds());
  ASSERT_EQ(collect.shown.size(), 1u);
  const std::vector<std::pair<int, int>> drawn = drawOf(collect.shown[0].first);
  ASSERT_FALSE(drawn.empty());
  const PendingRewards stored = StoredPending();
  ASSERT_EQ(stored.batches.size(), 1u);
  ASSERT_EQ(stored.batches[0].chests.size(), 1u);
  EXPECT_EQ(stored.batches[0].chests[0].chest_id, AssetIds::GoldenChest);
  std::vector<std::pair<int, int>> kept;
  for (const PendingRewardItem& item : stored.batches[0].chests[0].contents)
    kept.emplace_back(item.asset_id, item.amount);
  EXPECT_EQ(kept, drawn);

  for (int restart = 0; restart < 3; ++restart) {
    SCOPED_TRACE(restart);
    Restart({chestLine()});
    ASSERT_EQ(collect.shown.size(), 1u);
    EXPECT_EQ(drawOf(collect.shown[0].first), drawn);
  }
}

TEST_F(StepSavesTest, ARefusedRollChangesNothingAndTellsThePlayer) {
  StartGame();
  EnterMap({CoinLine()});
  Give(TagsAndPrefs::NormalDice, 2);
  const int refusedBefore = PlayStep::RefusedCount();
  services.prefs.refuseGroups(true);
  RollA(3);
  EXPECT_EQ(PlayStep::RefusedCount(), refusedBefore + 1);
  EXPECT_EQ(Balance(TagsAndPrefs::NormalDice), 2);
  EXPECT_EQ(PlayerInventory::refrence->unbalancedData.data.size(), 1u);  // the gift's only
  EXPECT_FALSE(dice().playerIsMoving);
  EXPECT_EQ(map().mapData()->walkSteps, 0);
  EXPECT_EQ(map().currentPoint()->id(), 0);
  EXPECT_TRUE(ErrorShown());
  EXPECT_TRUE(logs.contains("could not be saved"));
  // The disk has room again: the roll goes as ever.
  services.prefs.refuseGroups(false);
  popups().HideTransparentBackground();
  driver->back();
  driver->tick(0.5);
  RollA(3);
  ASSERT_TRUE(WalkEnds());
  EXPECT_EQ(map().currentPoint()->id(), 3);
  EXPECT_EQ(StoredBalance(AssetIds::NormalDice), 1);
}

TEST_F(StepSavesTest, ARefusedLandingPutsThePieceBackAndTheNextTapWalksWithoutANewDie) {
  StartGame();
  EnterMap({CoinLine()});
  Give(TagsAndPrefs::NormalDice, 2);
  RollA(3);
  // The disk fills during the walk.
  services.prefs.refuseGroups(true);
  ASSERT_TRUE(WalkEnds());
  EXPECT_TRUE(collect.shown.empty()) << "the popup shows only what is saved";
  EXPECT_EQ(map().currentPoint()->id(), 0);
  EXPECT_EQ(map().point(3)->condition(), Condition::None);
  EXPECT_EQ(map().mapData()->walkSteps, 3);
  EXPECT_TRUE(PlayerInventory::refrence->pendingRewards.batches.empty());
  EXPECT_TRUE(ErrorShown());
  services.prefs.refuseGroups(false);
  driver->back();
  driver->tick(0.5);
  ASSERT_TRUE(driver->tap("#RollDiceButton"));
  ASSERT_TRUE(WalkEnds());
  EXPECT_EQ(map().currentPoint()->id(), 3);
  EXPECT_EQ(Balance(TagsAndPrefs::NormalDice), 1);
  EXPECT_EQ(collect.shown.size(), 1u);
}

TEST_F(StepSavesTest, TheStairsStarTotalIsStoredWithTheMapRecord) {
  StartGame();
  EnterMap({CoinLine()});
  Give(TagsAndPrefs::NormalDice, 1);
  RollA(1);
  ASSERT_TRUE(WalkEnds());
  auto stairs =
      engine::parseRecord<PlayerProgress>(services.prefs.getString(TagsAndPrefs::ProgressData));
  ASSERT_TRUE(stairs);
  ASSERT_EQ(stairs->StairsProgressDatas.size(), 1u);
  EXPECT_EQ(stairs->StairsProgressDatas[0].StairNumber, 1);
  EXPECT_EQ(stairs->StairsProgressDatas[0].TotalStar, 1);  // the door's star
}

// A damaged map record is read from its previous good copy, not reset; when
// no good copy is left, the reset hands out no item again.
TEST_F(StepSavesTest, ADamagedMapRecordFallsBackToItsPreviousGoodCopy) {
  StartGame();
  EnterMap({CoinLine()});
  Give(TagsAndPrefs::NormalDice, 3);
  RollA(3);
  ASSERT_TRUE(WalkEnds());  // the coin point is taken
  popups().HideTransparentBackground();
  driver->tick(0.5);
  RollA(1);
  ASSERT_TRUE(WalkEnds());
  const std::string previous =
      services.prefs.getString(std::string(TagsAndPrefs::MapData) + ".previous");
  ASSERT_FALSE(previous.empty());
  // One byte of the record goes bad.
  std::string damaged = services.prefs.getString(TagsAndPrefs::MapData);
  damaged[0] = 'x';
  services.prefs.setString(TagsAndPrefs::MapData, damaged);
  Restart({CoinLine()});
  EXPECT_EQ(map().point(3)->condition(), Condition::Achieved);
  EXPECT_TRUE(logs.contains("previous good copy"));
  EXPECT_GE(map().currentPoint()->id(), 3);
}

TEST_F(StepSavesTest, AMapRecordLostWithoutAGoodCopyNeverHandsAnItemOutAgainBelowTheStairReached) {
  StartGame();
  EnterMap({CoinLine()});
  Give(TagsAndPrefs::NormalDice, 3);
  RollA(3);
  ASSERT_TRUE(WalkEnds());
  ASSERT_EQ(collect.shown.size(), 1u);
  services.prefs.setString(TagsAndPrefs::MapData, "{\"MapData\": [");
  services.prefs.setString(std::string(TagsAndPrefs::MapData) + ".previous", "{");
  Restart({CoinLine()});
  // The batch taken before the loss is still waiting for its collect.
  ASSERT_EQ(collect.shown.size(), 1u);
  collect.shown.clear();
  popups().HideTransparentBackground();
  driver->tick(0.5);
  EXPECT_EQ(map().point(3)->condition(), Condition::Achieved);
  EXPECT_EQ(map().currentPoint()->id(), 0);
  RollA(3);
  ASSERT_TRUE(WalkEnds());
  EXPECT_EQ(map().currentPoint()->id(), 3);
  EXPECT_TRUE(collect.shown.empty()) << "the coin may be credited already";

  // A stair above the one reached at the loss was never met: its coin is there.
  MapDesign next = CoinLine();
  next.mapId = 2;
  for (auto& p : next.points) p.pointInformation.mapId = 2;
  Restart({CoinLine(), next});
  collect.shown.clear();
  popups().HideTransparentBackground();
  driver->tick(0.5);
  EnterMap({CoinLine(), next}, 2);
  EXPECT_EQ(map().point(3)->condition(), Condition::None);
  RollA(3);
  ASSERT_TRUE(WalkEnds());
  EXPECT_EQ(collect.shown.size(), 1u) << "a map never met before the loss hands its coin out";
}

// A board that counts for its reward, as VocabPass's words do.
class CountingBoard : public MiniGameBoard {
 public:
  CountingBoard(ShellContext context, engine::Node& root, int count)
      : MiniGameBoard(context), count_(count) {
    addRoot(root, "Board");
  }
  int RewardCount() const override { return count_; }

 private:
  int count_;
};

// 0 -> VocabPass 1 -> Wakpad 2 -> door 3.
MapDesign PuzzleLine() {
  return Design(1,
                {Pt(0, 2, {1}), Puzzle(0, 3, {2}, PuzzleType::VocabPass),
                 Puzzle(0, 4, {3}, PuzzleType::Wakpad), Puzzle(0, 5, {}, PuzzleType::VocabDoor)});
}

class WinSavesTest : public StepSavesTest {
 protected:
  // The board of the map's point `id`, loaded through the flow.
  MiniGameBoard* Play(int id, PuzzleType type, int count) {
    lm().RegisterBoard(type, [count](ShellContext c, engine::Node& root, LoadedPoint) {
      return std::make_unique<CountingBoard>(c, root, count);
    });
    dice().currentPoint = map().point(id);
    lm().LoadPuzzleGame(map().point(id)->loaded());
    if (!driver->runUntil([this] { return lm().fadesRunning() == 0; })) return nullptr;
    return lm().board(type);
  }
  int StoredStairStars() {
    auto stairs =
        engine::parseRecord<PlayerProgress>(services.prefs.getString(TagsAndPrefs::ProgressData));
    if (stairs)
      for (const auto& e : stairs->StairsProgressDatas)
        if (e.StairNumber == 1) return e.ClaimedStar;
    return -1;
  }
};

TEST_F(WinSavesTest, AVocabPassWinIsOneCommitOfTheStarTheCoinsAndTheBooking) {
  StartGame();
  EnterMap({PuzzleLine()});
  MiniGameBoard* board = Play(1, PuzzleType::VocabPass, 5);
  ASSERT_NE(board, nullptr);
  std::vector<int> commits;
  PlayStep::SetCommitHook([&commits](int n) { commits.push_back(n); });
  board->Finish(MiniGameResult::OneStarWon(PuzzleType::VocabPass, lm().loadedPoint, 5));
  PlayStep::SetCommitHook(nullptr);
  EXPECT_EQ(commits.size(), 1u);
  // All of it on disk before the popup shows a thing.
  EXPECT_EQ(StoredBalance(AssetIds::Star), 1);
  EXPECT_EQ(StoredBalance(AssetIds::Coin), 5 * 4);
  const MapData record = StoredRecordOf(1);
  EXPECT_EQ(record.pointConditions[1].condition, Condition::Solved);
  EXPECT_EQ(record.claimedStars, 1);
  EXPECT_EQ(StoredStairStars(), 1);
  // The popup pays nothing more.
  driver->tick(15);
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), 5 * 4);
  EXPECT_EQ(Balance(TagsAndPrefs::Star), 1);

  // Killed at any moment after: the restart finds the point solved, nothing to replay.
  Restart({PuzzleLine()});
  EXPECT_EQ(map().point(1)->condition(), Condition::Solved);
  EXPECT_EQ(Balance(TagsAndPrefs::Star), 1);
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), 5 * 4);
  EXPECT_EQ(map().mapData()->claimedStars, 1);
}

// The map record and its previous copy both lost: a win booked before is
// never paid again, whether the booked wins name it or, for a store older
// than them, the stairs record's stars account for it.
class LostRecordWinTest : public WinSavesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LostRecordWinTest, AWinPaidBeforeTheMapRecordWasLostIsNeverPaidAgain) {
  const bool olderStore = GetParam();
  {
    StartGame();
    EnterMap({PuzzleLine()});
    MiniGameBoard* board = Play(1, PuzzleType::VocabPass, 5);
    ASSERT_NE(board, nullptr);
    board->Finish(MiniGameResult::OneStarWon(PuzzleType::VocabPass, lm().loadedPoint, 5));
    driver->tick(15);
    ASSERT_EQ(Balance(TagsAndPrefs::Star), 1);
    ASSERT_EQ(Balance(TagsAndPrefs::Coin), 20);
    if (olderStore) {
      services.prefs.deleteKey(TagsAndPrefs::WonPointsData);
      services.prefs.deleteKey(std::string(TagsAndPrefs::WonPointsData) + ".previous");
    }
    services.prefs.setString(TagsAndPrefs::MapData, "{\"MapData\": [");
    services.prefs.setString(std::string(TagsAndPrefs::MapData) + ".previous", "{");
    Restart({PuzzleLine()});
    // Known by its booked win, the point is solved again with its star counted.
    if (!olderStore) {
      EXPECT_EQ(map().point(1)->condition(), Condition::Solved);
      EXPECT_EQ(map().mapData()->claimedStars, 1);
    }
    // Played again all the same: it is booked, and pays nothing new.
    board = Play(1, PuzzleType::VocabPass, 5);
    ASSERT_NE(board, nullptr);
    board->Finish(MiniGameResult::OneStarWon(PuzzleType::VocabPass, lm().loadedPoint, 5));
    driver->tick(15);
    EXPECT_EQ(Balance(TagsAndPrefs::Star), 1);
    EXPECT_EQ(Balance(TagsAndPrefs::Coin), 20);
    EXPECT_EQ(StoredStairStars(), 1);
    EXPECT_EQ(StoredRecordOf(1).claimedStars, 1);
    EXPECT_EQ(StoredRecordOf(1).pointConditions[1].condition, Condition::Solved);
    // A point never won before pays as ever.
    popups().HideTransparentBackground();
    board = Play(2, PuzzleType::Wakpad, 4);
    ASSERT_NE(board, nullptr);
    board->Finish(MiniGameResult{2, 0, 3, 4, lm().loadedPoint, PuzzleType::Wakpad});
    driver->tick(15);
    EXPECT_EQ(Balance(TagsAndPrefs::Star), 3);
    EXPECT_EQ(StoredStairStars(), 3);
    EXPECT_EQ(StoredRecordOf(1).claimedStars, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, LostRecordWinTest, ::testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "WithoutBookedWins" : "BookedWins");
                         });

TEST_F(WinSavesTest, AWakpadWinStoresItsChestAsAPendingBatchAndRollsItsRecordInTheSameCommit) {
  StartGame();
  EnterMap({PuzzleLine()});
  MiniGameBoard* board = Play(2, PuzzleType::Wakpad, 8);
  ASSERT_NE(board, nullptr);
  // The board's record says three stars now, none before.
  WakpadProgressData& wakpad = game().progress().LoadWakpadProgressData();
  wakpad.ClaimedStar = 3;
  game().progress().SaveWakpadProgressData(wakpad);
  std::vector<int> commits;
  PlayStep::SetCommitHook([&commits](int n) { commits.push_back(n); });
  board->Finish({3, 0, 3, 8, lm().loadedPoint, PuzzleType::Wakpad});
  PlayStep::SetCommitHook(nullptr);
  EXPECT_EQ(commits.size(), 1u);
  EXPECT_EQ(StoredBalance(AssetIds::Star), 3);
  EXPECT_EQ(StoredBalance(AssetIds::Coin), 3 * 8);
  const PendingRewards pending = StoredPending();
  ASSERT_EQ(pending.batches.size(), 1u);
  EXPECT_EQ(pending.batches[0].source, "Wakpad");
  ASSERT_EQ(pending.batches[0].items.size(), 1u);
  EXPECT_EQ(pending.batches[0].items[0].asset_id, AssetIds::GoldenChest);
  auto stored = engine::parseRecord<WakpadProgressList>(
      services.prefs.getString(TagsAndPrefs::WakpadProgressData));
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 1u);
  EXPECT_EQ((*stored)[0].PreviousClaimedStar, 3);
  EXPECT_EQ((*stored)[0].ClaimedStar, 0);
  // The popup hands the stored batch on: its collect removes it.
  ASSERT_TRUE(driver->runUntil([this] { return !collect.shown.empty(); }, 40));
  EXPECT_EQ(collect.shown[0].first.pendingId, pending.batches[0].id);
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), 3 * 8);
}

TEST_F(WinSavesTest, ARefusedWinChangesNothingAndOpensNoPopup) {
  StartGame();
  EnterMap({PuzzleLine()});
  MiniGameBoard* board = Play(1, PuzzleType::VocabPass, 5);
  ASSERT_NE(board, nullptr);
  services.prefs.refuseGroups(true);
  board->Finish(MiniGameResult::OneStarWon(PuzzleType::VocabPass, lm().loadedPoint, 5));
  EXPECT_FALSE(board->finished());
  EXPECT_EQ(Balance(TagsAndPrefs::Star), 0);
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), 0);
  EXPECT_EQ(map().point(1)->condition(), Condition::None);
  EXPECT_EQ(map().mapData()->claimedStars, 0);
  EXPECT_EQ(game().progress().playerProgress.StairsProgressDatas[0].ClaimedStar, 0);
  driver->tick(10);
  EXPECT_FALSE(game().victoryPopup().isOpen());
  EXPECT_TRUE(ErrorShown());
  // Room again: the same win goes through, once.
  services.prefs.refuseGroups(false);
  board->Finish(MiniGameResult::OneStarWon(PuzzleType::VocabPass, lm().loadedPoint, 5));
  EXPECT_EQ(StoredBalance(AssetIds::Star), 1);
  EXPECT_EQ(StoredBalance(AssetIds::Coin), 20);
}

}  // namespace
}  // namespace kalvor::test
