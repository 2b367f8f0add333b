// One commit per step of play on the board: a roll with its walk, a landing
// with its point and its rewards, and what a restart or a refusing store
// makes of them.

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "game/records/pending_rewards.h"
#include "game/records/play_step.h"
#include "game/records/player_inventory.h"
#include "game/records/unbalanced_data.h"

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

TEST_F(StepSavesTest, AMapRecordLostWithoutAGoodCopyNeverHandsAnItemOutAgain) {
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
}

}  // namespace
}  // namespace kalvor::test
