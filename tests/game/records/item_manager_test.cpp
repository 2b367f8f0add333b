/*
 * Checks that a balance change reaches each place that records it: the item's quantity, the ledger
 * entry with qty and qty_used, the two stored texts, the analytics events and the HUD. The tests
 * drive ItemManager's static calls, which work on the inventory that PlayerInventory::refrence
 * points to, and then read the shared fixture objects to see what arrived. Later tests take the
 * failing paths: no inventory, an unknown asset, a refused amount, a refused save, a killed
 * process and damaged records. In those, a change either happens in full or leaves nothing behind.
 */
#include "game/records/item_manager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/temp_dir.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/records_fixture.h"

namespace kalvor {
namespace {

using test_support::HudCall;
using test_support::RecordsTest;

class ItemManagerTest : public RecordsTest {
 protected:
  // The expectation records a failure but does not stop the test, and the dereference follows it,
  // so pass only names the inventory holds. The reference is to the live entry: assigning Quantity
  // through it sets a balance without touching the ledger or the store.
  InventoryData::Data& item(std::string_view name) {
    auto* entry = AssetFinder::FindPlayerItemByName(name);
    EXPECT_NE(entry, nullptr) << name;
    return *entry;
  }
  const GameAssetData::GameAsset& asset(std::string_view name) { return item(name).PlayerAsset; }

  // Gives the first entry for the asset, or null when the ledger has none. The pointer leads into
  // the ledger's own list, so take a copy of the entry before any call that may append to it.
  const UnbalancedData::Data* ledger(int assetId) {
    for (const auto& e : inventory->unbalancedData.data) {
      if (e.asset_id == assetId) return &e;
    }
    return nullptr;
  }

  // Returns copies in the order they were reported and leaves out events of other kinds, so counts
  // in the tests are not disturbed by them.
  std::vector<engine::AnalyticsEvent> resourceEvents() {
    std::vector<engine::AnalyticsEvent> out;
    for (const auto& e : analytics.events) {
      if (e.kind == "resource") out.push_back(e);
    }
    return out;
  }

  // The stored records equal the ones in memory.
  void expectStored() {
    // Compares whole JSON texts, so key order and nulls must agree as well as the numbers. It
    // fails if either record has changed in memory since its last save.
    EXPECT_EQ(prefs().getString(TagsAndPrefs::inventoryData),
              engine::toJsonText(inventory->inventoryData));
    EXPECT_EQ(prefs().getString(TagsAndPrefs::UnbalancedData),
              engine::toJsonText(inventory->unbalancedData));
  }
};

struct Step {
  enum Kind { Increase, IncreaseWithoutUI, Decrease } kind;
  // Positive in each case below; kind alone gives the direction.
  int amount;
};

struct LedgerCase {
  std::string name;
  int startBalance;  // set before any ledger entry exists
  std::vector<Step> steps;
  int balance;
  // Expected ledger qty. It follows the resulting balance and is not the sum of the increases:
  // from 10, paying 3 and gaining 5 leaves 12, not 5.
  int qty;
  // Expected sum of the decreases alone; increases never lower it.
  int qtyUsed;
};

class LedgerArithmeticTest : public ItemManagerTest,
                             public ::testing::WithParamInterface<LedgerCase> {};

// Runs one sequence on a single item and compares the end state with the case's three expected
// numbers.
TEST_P(LedgerArithmeticTest, KeepsBalanceAndLedgerInStep) {
  const auto& c = GetParam();
  // Written straight to the entry, so the first step is what creates the ledger entry and has to
  // take this balance into account.
  item("Coin").Quantity = c.startBalance;
  for (const auto& step : c.steps) {
    switch (step.kind) {
      case Step::Increase:
        ItemManager::Increase(asset("Coin"), step.amount, "Map");
        break;
      case Step::IncreaseWithoutUI:
        ItemManager::IncreaseWithoutUpdateUI(asset("Coin"), step.amount, "Map");
        break;
      case Step::Decrease:
        ItemManager::Decrease(asset("Coin"), step.amount, "Map");
        break;
    }
    // Checked after each step rather than once at the end, so a step that saves only one of the
    // two records is caught even if a later step would save both.
    expectStored();
  }
  EXPECT_EQ(item("Coin").Quantity, c.balance);
  // Must stop the test on null, since the next two lines read through the pointer.
  ASSERT_NE(ledger(6947), nullptr);
  EXPECT_EQ(ledger(6947)->qty, c.qty);
  EXPECT_EQ(ledger(6947)->qty_used, c.qtyUsed);
  // Repeated changes to one asset share one entry; a second entry here would split the totals.
  EXPECT_EQ(inventory->unbalancedData.data.size(), 1u);
}

// DecreaseTwice runs 20 - 3 = 17, then 17 - 4 = 13, with 3 + 4 = 7 used. The last case shows that
// Decrease itself does not check cover: 1 - 4 is stored as -3. Refusing an uncovered price is the
// work of PayOrNotice.
INSTANTIATE_TEST_SUITE_P(
    Sequences, LedgerArithmeticTest,
    ::testing::Values(
        LedgerCase{"IncreaseOnFreshLedger", 0, {{Step::Increase, 50}}, 50, 50, 0},
        LedgerCase{
            "DecreaseThenIncrease", 10, {{Step::Decrease, 3}, {Step::Increase, 5}}, 12, 12, 3},
        LedgerCase{"DecreaseTwice", 20, {{Step::Decrease, 3}, {Step::Decrease, 4}}, 13, 13, 7},
        LedgerCase{"IncreaseThenDecrease", 0, {{Step::Increase, 8}, {Step::Decrease, 2}}, 6, 6, 2},
        LedgerCase{"WithoutUICountsTheSame",
                   0,
                   {{Step::IncreaseWithoutUI, 3}, {Step::Increase, 2}},
                   5,
                   5,
                   0},
        LedgerCase{"PayingTooMuchGoesBelowZero", 1, {{Step::Decrease, 4}}, -3, -3, 4}),
    [](const auto& info) { return info.param.name; });

TEST_F(ItemManagerTest, NewLedgerEntryCarriesTheAccountId) {
  // Set before the increase, because the account id is copied into the entry when the entry is
  // made.
  inventory->profileData.response.user_id = 812;
  ItemManager::Increase(asset("Ticket"), 2, "Map");
  EXPECT_EQ(ledger(6948)->user_id, 812);
  // Only the entry carries 812. The user_id of the ledger itself is a separate field and stays 0.
  EXPECT_EQ(prefs().getString(TagsAndPrefs::UnbalancedData),
            R"({"data":[{"user_id":812,"asset_id":6948,"qty":2,"qty_used":0}],)"
            R"("next_service":null,"user_id":0})");
}

// The HUD receives the old and the new amount, so it can count from one to the other: 10 to 25,
// then 25 to 20. The last three calls change records too but must not add a HUD call.
TEST_F(ItemManagerTest, HudCountsFromThePreviousAmount) {
  item("Coin").Quantity = 10;
  ItemManager::Increase(asset("Coin"), 15, "Map");
  ItemManager::Decrease(asset("Coin"), 5, "Map");
  ItemManager::IncreaseWithoutUpdateUI(asset("Star"), 1, "VocabPass");
  ItemManager::CorrectAmountOfStars(9);
  ItemManager::AddEventsItemsBalance(5031, 1);
  EXPECT_EQ(hud.calls,
            (std::vector<HudCall>{{"increase", 6947, 10, 25}, {"decrease", 6947, 25, 20}}));
}

TEST_F(ItemManagerTest, WithoutAHudOnScreenBalancesStillChange) {
  // Takes the HUD out of reach of ItemManager while the recording object lives on, so the test can
  // still show that nothing was sent to it.
  hudRegistration.reset();
  ItemManager::Increase(asset("Coin"), 4, "Map");
  ItemManager::Decrease(asset("Coin"), 1, "Map");
  EXPECT_EQ(item("Coin").Quantity, 3);
  EXPECT_TRUE(hud.calls.empty());
}

// The three ids come in a fixed order: currency, source label, asset id as text. The value is
// positive for a sink as well, so the status is the only sign of direction.
TEST_F(ItemManagerTest, ResourceEventsCarryFlowCurrencySourceAndId) {
  ItemManager::Increase(asset("Normal Dice"), 5, "Map_NormalDiceRefill");
  ItemManager::Decrease(asset("Normal Dice"), 1, "Map");
  const auto events = resourceEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].status, "source");
  EXPECT_EQ(events[0].ids,
            (std::vector<std::string>{"NormalDice", "Map_NormalDiceRefill", "6951"}));
  EXPECT_EQ(events[0].value, 5.0);
  EXPECT_EQ(events[1].status, "sink");
  EXPECT_EQ(events[1].ids, (std::vector<std::string>{"NormalDice", "Map", "6951"}));
  EXPECT_EQ(events[1].value, 1.0);
}

TEST_F(ItemManagerTest, APriceIsPaidWhenCoveredExactlyOtherwiseTheCoinNoticeOpens) {
  struct Case {
    int balance, price;
    bool paid;
  };
  // The first two rows sit on either side of the limit: 125 covers a price of 125, while 124 does
  // not.
  for (const Case& c : {Case{125, 125, true}, Case{124, 125, false}, Case{0, 125, false}}) {
    SCOPED_TRACE(c.balance);
    item("Coin").Quantity = c.balance;
    // Events pile up in the fixture, so without this the count at the end of the loop would
    // include earlier rows.
    analytics.events.clear();
    int notices = 0;
    EXPECT_EQ(ItemManager::PayOrNotice(c.price, "VocabPass", [&] { ++notices; }), c.paid);
    // A refused payment takes nothing, not even the part that was covered: 124 stays 124.
    EXPECT_EQ(item("Coin").Quantity, c.paid ? c.balance - c.price : c.balance);
    EXPECT_EQ(notices, c.paid ? 0 : 1);
    // A payment reports one event, as a plain Decrease does, and a refusal reports none.
    EXPECT_EQ(resourceEvents().size(), c.paid ? 1u : 0u);
  }
  // No notice to open: nothing is paid all the same.
  item("Coin").Quantity = 10;
  // The empty function must be tolerated, because calling an empty std::function throws.
  EXPECT_FALSE(ItemManager::PayOrNotice(200, "Map", {}));
  EXPECT_EQ(item("Coin").Quantity, 10);
}

// The label "Test" silences the event of an increase, with or without the HUD, but never the
// change itself. A decrease under the same label is still reported.
TEST_F(ItemManagerTest, TestSourceSkipsOnlyIncreaseEvents) {
  ItemManager::Increase(asset("Coin"), 5, "Test");
  ItemManager::IncreaseWithoutUpdateUI(asset("Coin"), 5, "Test");
  EXPECT_TRUE(resourceEvents().empty());
  ItemManager::Increase(asset("Coin"), 5, "test");  // only the exact label
  ItemManager::Decrease(asset("Coin"), 2, "Test");
  const auto events = resourceEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].ids[1], "test");
  EXPECT_EQ(events[1].status, "sink");
  EXPECT_EQ(events[1].ids[1], "Test");
  // 5 + 5 + 5 - 2: the two silent increases count like the others.
  EXPECT_EQ(item("Coin").Quantity, 13);
}

class CurrencyNameTest : public ItemManagerTest,
                         public ::testing::WithParamInterface<std::pair<std::string, std::string>> {
};

// The currency is derived from the item's name at the time of the change; the name itself keeps
// its spaces, since lookups need them.
TEST_P(CurrencyNameTest, IsTheItemNameWithoutWhitespace) {
  const auto& [name, currency] = GetParam();
  ItemManager::Increase(asset(name), 1, "Map");
  ASSERT_EQ(resourceEvents().size(), 1u);
  EXPECT_EQ(resourceEvents()[0].ids[0], currency);
}

// The longer names have several gaps, so removing just the first space would fail here.
INSTANTIATE_TEST_SUITE_P(
    Items, CurrencyNameTest,
    ::testing::Values(std::pair{"Golden Dice", "GoldenDice"},
                      std::pair{"Normal Dice", "NormalDice"}, std::pair{"Coin", "Coin"},
                      std::pair{"Total Rolled Dice Number", "TotalRolledDiceNumber"},
                      std::pair{"Magic Machine LV2", "MagicMachineLV2"},
                      std::pair{"Legendary Chest", "LegendaryChest"}));

TEST_F(ItemManagerTest, CurrencyDropsEveryKindOfWhitespace) {
  auto& entry = item("Coin");
  // Tab and newline are covered here beside the space; the trailing newline has to go too.
  entry.PlayerAsset.name = "Big\tShiny Coin\n";
  ItemManager::Increase(entry.PlayerAsset, 1, "Map");
  EXPECT_EQ(resourceEvents().at(0).ids[0], "BigShinyCoin");
}

// An event counter raises qty and qty_used by the same amount, so two adds of 1 give 2 and 2. The
// inventory entry of that item stays at 0 and no resource event is sent, though the ledger is
// saved.
TEST_F(ItemManagerTest, EventCounterCountsInTheLedgerOnly) {
  engine::log::Capture log;
  ItemManager::AddEventsItemsBalance(5029, 1);
  ItemManager::AddEventsItemsBalance(5029, 1);
  EXPECT_EQ(ledger(5029)->qty, 2);
  EXPECT_EQ(ledger(5029)->qty_used, 2);
  EXPECT_EQ(item("GoldenPinUsed").Quantity, 0);
  EXPECT_TRUE(log.contains("Event Item : 5029 added : 1 increased to : 2 : 2"));
  EXPECT_TRUE(resourceEvents().empty());
  expectStored();
}

// The ids ClearEventItemsBalanceAfterSync goes through. Other ledger entries are not its concern.
const std::vector<int> kCounterIds = {5031, 5027, 5028, 5029, 5030};

class ClearAfterSyncTest : public ItemManagerTest, public ::testing::WithParamInterface<int> {};

TEST_P(ClearAfterSyncTest, KeepsOnlyTheCurrentEventCounter) {
  const int current = GetParam();
  // Some counters have entries, some do not yet.
  ItemManager::AddEventsItemsBalance(5031, 6);
  ItemManager::AddEventsItemsBalance(5029, 2);
  ItemManager::AddEventsItemsBalance(current, 3);
  // A copy, not the pointer: the clearing call can append entries for counters that had none,
  // which may move the list in memory.
  const auto before = *ledger(current);

  // For 5029 the entry holds 2 + 3 = 5 and keeps it, while the 6 on 5031 drops to 0. For 5031 the
  // kept value is 6 + 3 = 9.
  ItemManager::ClearEventItemsBalanceAfterSync(current);

  for (int id : kCounterIds) {
    SCOPED_TRACE(id);
    // Holds even for counters never added to, because clearing creates a missing entry at 0.
    ASSERT_NE(ledger(id), nullptr);
    if (id == current) {
      EXPECT_EQ(ledger(id)->qty, before.qty);
      EXPECT_EQ(ledger(id)->qty_used, before.qty_used);
    } else {
      EXPECT_EQ(ledger(id)->qty, 0);
      EXPECT_EQ(ledger(id)->qty_used, 0);
    }
  }
  expectStored();
}

// 6947 is no counter id, so in that run nothing is spared and all five counters end at 0.
INSTANTIATE_TEST_SUITE_P(Counters, ClearAfterSyncTest,
                         ::testing::Values(5031, 5027, 5028, 5029, 5030, 6947));

TEST_F(ItemManagerTest, ClearAfterSyncLeavesOtherLedgerEntriesAlone) {
  ItemManager::Increase(asset("Coin"), 30, "Map");
  ItemManager::ClearEventItemsBalanceAfterSync(5029);
  EXPECT_EQ(ledger(6947)->qty, 30);
  // The spared counter is skipped altogether: having no entry before, it gets none now.
  EXPECT_EQ(ledger(5029), nullptr);
  EXPECT_EQ(inventory->unbalancedData.data.size(), 5u);  // coin + four cleared counters
}

// ResetEventItems accepts this type although it is local to the test, so what it relies on is the
// shape: a data list whose elements have prnt_id and asset_id.
struct Event {
  int prnt_id;
  int asset_id;
};
struct EventsReply {
  std::vector<Event> data;
};

TEST_F(ItemManagerTest, ResetEventItemsClearsForEachWeeklyEvent) {
  for (int id : kCounterIds) ItemManager::AddEventsItemsBalance(id, 4);
  // Only the entry with prnt_id 2 triggers a clear, and its asset 5027 is the one spared. Had
  // entry 3 triggered one as well, 5027 would have been cleared in turn.
  ItemManager::ResetEventItems(EventsReply{{{1, 5031}, {2, 5027}, {3, 5028}}});
  EXPECT_EQ(ledger(5027)->qty, 4);
  for (int id : {5031, 5028, 5029, 5030}) EXPECT_EQ(ledger(id)->qty, 0) << id;

  // Adds to what the first round left: 5031 stood at 0, so finding 4 afterwards shows the second
  // reply cleared nothing.
  for (int id : kCounterIds) ItemManager::AddEventsItemsBalance(id, 4);
  ItemManager::ResetEventItems(EventsReply{{{1, 5031}}});  // no weekly event: nothing cleared
  EXPECT_EQ(ledger(5031)->qty, 4);
}

// The decrease leaves the balance and qty at -2 with 2 used. The correction then sets both to 17
// outright, not 17 - 2, and leaves qty_used alone, since what was spent stays spent.
TEST_F(ItemManagerTest, CorrectAmountOfStarsOverwritesBalanceAndLedgerQty) {
  ItemManager::Decrease(asset("Star"), 2, "Map");
  ItemManager::CorrectAmountOfStars(17);
  EXPECT_EQ(item("Star").Quantity, 17);
  EXPECT_EQ(ledger(6946)->qty, 17);
  EXPECT_EQ(ledger(6946)->qty_used, 2);
  EXPECT_EQ(resourceEvents().size(), 1u);  // only the decrease
  EXPECT_EQ(hud.calls.size(), 1u);
  expectStored();

  // The correction must also work on records read back from the store, and downwards: 17 becomes
  // 3.
  restart();
  ItemManager::CorrectAmountOfStars(3);
  EXPECT_EQ(item("Star").Quantity, 3);
}

// Unlike an event counter, a correction that has to create the entry counts nothing as used.
TEST_F(ItemManagerTest, FreshStarEntryFromCorrection) {
  ItemManager::CorrectAmountOfStars(5);
  EXPECT_EQ(ledger(6946)->qty, 5);
  EXPECT_EQ(ledger(6946)->qty_used, 0);
}

// IncreaseUnbalanced changes the ledger in memory and leaves saving to its caller.
TEST_F(ItemManagerTest, IncreaseUnbalancedAloneStoresNothing) {
  ItemManager::IncreaseUnbalanced(6947, 3);
  ItemManager::IncreaseUnbalanced(6947, 4);
  EXPECT_EQ(ledger(6947)->qty, 7);
  EXPECT_FALSE(prefs().hasKey(TagsAndPrefs::UnbalancedData));
  // The second argument is the amount used and the third the new balance. qty is set to that 1
  // rather than computed as 7 - 2 = 5. This call does save.
  ItemManager::DecreaseUnbalanced(6947, 2, 1);
  EXPECT_EQ(ledger(6947)->qty, 1);
  EXPECT_EQ(ledger(6947)->qty_used, 2);
  expectStored();
}

// The id decides whether an asset is known. When it is not, the call must stop before the ledger
// and analytics, or they would hold amounts that no inventory entry backs.
TEST_F(ItemManagerTest, AnItemWithoutInventoryEntryChangesNothing) {
  GameAssetData::GameAsset unknown;
  unknown.id = 424242;
  unknown.name = "Gem";
  engine::log::Capture log;
  ItemManager::Increase(unknown, 5, "Map");
  ItemManager::Decrease(unknown, 5, "Map");
  EXPECT_TRUE(inventory->unbalancedData.data.empty());
  EXPECT_TRUE(analytics.events.empty());
  EXPECT_TRUE(log.contains("no inventory entry for asset 424242"));
}

// Without a records store every operation changes, stores, reports and shows
// nothing, and each one says so in the log.
class ItemManagerWithoutStore : public RecordsTest {};

TEST_F(ItemManagerWithoutStore, ChangesNothingAndLogsEveryOperation) {
  // Destroying the inventory also clears PlayerInventory::refrence, which is how ItemManager
  // learns that there is nothing to work on.
  inventory.reset();
  ASSERT_EQ(PlayerInventory::refrence, nullptr);
  // Built by hand, since AssetFinder finds nothing without an inventory.
  GameAssetData::GameAsset coin;
  coin.id = 6947;
  coin.name = "Coin";
  const auto eventsBefore = analytics.events.size();
  engine::log::Capture log;
  ItemManager::Increase(coin, 1, "Map");
  ItemManager::IncreaseWithoutUpdateUI(coin, 1, "Map");
  ItemManager::Decrease(coin, 1, "Map");
  ItemManager::IncreaseUnbalanced(6947, 1);
  ItemManager::DecreaseUnbalanced(6947, 1, 0);
  ItemManager::AddEventsItemsBalance(5031, 1);
  ItemManager::ClearEventItemsBalanceAfterSync(5031);
  ItemManager::CorrectAmountOfStars(1);

  EXPECT_FALSE(prefs().hasKey(TagsAndPrefs::inventoryData));
  EXPECT_FALSE(prefs().hasKey(TagsAndPrefs::UnbalancedData));
  EXPECT_EQ(analytics.events.size(), eventsBefore);
  EXPECT_TRUE(hud.calls.empty());
  // IncreaseWithoutUpdateUI reports itself as "Increase", hence the two equal names at the start.
  // The order is that of the calls above.
  const std::vector<std::string> expected = {"Increase",
                                             "Increase",
                                             "Decrease",
                                             "IncreaseUnbalanced",
                                             "DecreaseUnbalanced",
                                             "AddEventsItemsBalance",
                                             "ClearEventItemsBalanceAfterSync",
                                             "CorrectAmountOfStars"};
  // Demands exactly one line per call and keeps the index below within both lists.
  ASSERT_EQ(log.lines().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(log.lines()[i], "ItemManager." + expected[i] + ": no records store; nothing changed");
  }
}

// A balance change is on disk when Increase returns: the process is killed
// right after, with no chance to flush or close the store.
TEST(ItemManagerDurability, IncreaseSurvivesAKillRightAfterItReturns) {
  // Made before the fork so both processes know the path. The killed child runs no destructor, so
  // the directory is still there for the parent.
  engine::test_support::TempDir dir;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Opened after the fork, in the child only: an SQLite connection must not be carried from one
    // process into another.
    auto store = engine::openSqlitePrefs(dir.path());
    engine::Services services;
    services.prefs = store.get();
    setPlatform(services);
    auto* inventory = new PlayerInventory();  // never destroyed: the process dies
    inventory->LoadPlayerInventory();
    ItemManager::Increase(AssetFinder::FindPlayerItemByName("Coin")->PlayerAsset, 50, "Map");
    // SIGKILL cannot be caught, so no destructor, exit handler or buffered write gets a chance to
    // complete the save.
    kill(getpid(), SIGKILL);
    // Reached only if the kill fails; a normal exit then makes the WIFSIGNALED check fail.
    _exit(3);
  }
  int status = 0;
  // Waits for the child to be gone before the parent opens the same files.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  auto store = engine::openSqlitePrefs(dir.path());
  engine::Services services;
  services.prefs = store.get();
  setPlatform(services);
  {
    // Kept in its own block so the inventory is destroyed while the store it uses is still
    // registered.
    PlayerInventory inventory;
    inventory.LoadPlayerInventory();
    EXPECT_EQ(AssetFinder::FindPlayerItemByName("Coin")->Quantity, 50);
    ASSERT_EQ(inventory.unbalancedData.data.size(), 1u);
    EXPECT_EQ(inventory.unbalancedData.data[0].asset_id, 6947);
    EXPECT_EQ(inventory.unbalancedData.data[0].qty, 50);
  }
  // The services hold a plain pointer to the local store, so it is withdrawn before the store goes
  // out of scope.
  setPlatform(engine::Services{});
}

}  // namespace
}  // namespace kalvor

namespace kalvor {
namespace {

// Amounts no design may give and results an int cannot hold are refused whole.
TEST_F(ItemManagerTest, NegativeAmountsAndResultsPastTheCeilingChangeNothing) {
  engine::log::Capture logs;
  struct Case {
    const char* what;
    int start;
    // Returns what the ItemManager call returns: false for a refused change.
    std::function<bool(const GameAssetData::GameAsset&)> change;
  };
  // 10 + 2147483647 would overflow an int, so the limit has to be tested without computing that
  // sum in one. The ceiling case lands exactly one above it. 0 - 2147483647 would still fit an int
  // and is refused all the same, so the floor lies higher than that.
  const std::vector<Case> cases = {
      {"the largest int", 10,
       [](const auto& a) { return ItemManager::Increase(a, 2147483647, "Map"); }},
      {"a negative increase", 12,
       [](const auto& a) { return ItemManager::Increase(a, -1000, "Map"); }},
      {"a negative increase without the HUD", 12,
       [](const auto& a) { return ItemManager::IncreaseWithoutUpdateUI(a, -1, "Map"); }},
      {"a negative decrease", 12,
       [](const auto& a) { return ItemManager::Decrease(a, -5, "Map"); }},
      {"just past the ceiling", ItemManager::kBalanceCeiling - 3,
       [](const auto& a) { return ItemManager::Increase(a, 4, "Map"); }},
      {"a decrease past the floor", 0,
       [](const auto& a) { return ItemManager::Decrease(a, 2147483647, "Map"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    item(TagsAndPrefs::Coin).Quantity = c.start;
    // Brings the stored text in line with the start balance, so the comparison below detects any
    // write made by the refused change.
    inventory->SavePlayerInventory();
    const std::string stored = prefs().getString(TagsAndPrefs::inventoryData);
    const auto ledgerBefore = inventory->unbalancedData.data;
    EXPECT_FALSE(c.change(asset(TagsAndPrefs::Coin)));
    EXPECT_EQ(item(TagsAndPrefs::Coin).Quantity, c.start);
    EXPECT_EQ(prefs().getString(TagsAndPrefs::inventoryData), stored);
    EXPECT_EQ(inventory->unbalancedData.data.size(), ledgerBefore.size());
  }
  EXPECT_TRUE(logs.contains("refused"));
  // Up to the ceiling itself is fine.
  item(TagsAndPrefs::Coin).Quantity = ItemManager::kBalanceCeiling - 3;
  // The ceiling is inclusive: ceiling - 3 + 3 is accepted, where adding 4 was refused.
  EXPECT_TRUE(ItemManager::Increase(asset(TagsAndPrefs::Coin), 3, "Map"));
  EXPECT_EQ(item(TagsAndPrefs::Coin).Quantity, ItemManager::kBalanceCeiling);
  EXPECT_FALSE(ItemManager::AddEventsItemsBalance(AssetIds::TotalRolledDice, -1));
  EXPECT_FALSE(ItemManager::CorrectAmountOfStars(-4));
}

// A store that cannot take the change (a full disk): memory stays as it is on
// disk and the HUD never shows the refused balance.
TEST_F(ItemManagerTest, ARefusedSaveLeavesMemoryAsStoredAndTheHudUntouched) {
  // A successful change first, so both records have a stored text to compare with.
  ItemManager::Increase(asset(TagsAndPrefs::Coin), 30, "Map");
  hud.calls.clear();
  const std::string stored = prefs().getString(TagsAndPrefs::inventoryData);
  const std::string storedLedger = prefs().getString(TagsAndPrefs::UnbalancedData);
  // From here the store turns down grouped writes, which is how a balance change saves its
  // records.
  memoryPrefs().refuseGroups(true);
  EXPECT_FALSE(ItemManager::Increase(asset(TagsAndPrefs::Coin), 7, "Map"));
  EXPECT_FALSE(ItemManager::Decrease(asset(TagsAndPrefs::Coin), 5, "Map"));
  EXPECT_FALSE(ItemManager::AddEventsItemsBalance(AssetIds::TotalRolledDice, 1));
  EXPECT_EQ(item(TagsAndPrefs::Coin).Quantity, 30);
  // The whole record is compared, not just the coin, so a change rolled back only in part would
  // show.
  EXPECT_EQ(engine::toJsonText(inventory->inventoryData), stored);
  EXPECT_EQ(engine::toJsonText(inventory->unbalancedData), storedLedger);
  EXPECT_TRUE(hud.calls.empty());
  memoryPrefs().refuseGroups(false);
  // Gives 30 + 7 = 37. Had the refused increase stayed in memory, the result would be off by that
  // earlier 7.
  EXPECT_TRUE(ItemManager::Increase(asset(TagsAndPrefs::Coin), 7, "Map"));
  EXPECT_EQ(item(TagsAndPrefs::Coin).Quantity, 37);
  expectStored();
}

}  // namespace
}  // namespace kalvor

namespace kalvor {
namespace {

// Every progress record keeps its previous good text beside it; a damaged
// inventory or ledger comes back from it instead of starting from nothing.
TEST_F(ItemManagerTest, ADamagedInventoryAndLedgerComeBackFromTheirPreviousCopies) {
  // Two changes are needed: the first stores 30, the second stores 37 and moves the text with 30
  // to the previous copy.
  ItemManager::Increase(asset(TagsAndPrefs::Coin), 30, "Map");
  ItemManager::Increase(asset(TagsAndPrefs::Coin), 7, "Map");
  for (const auto key : {TagsAndPrefs::inventoryData, TagsAndPrefs::UnbalancedData}) {
    std::string text = prefs().getString(key);
    // Half of the JSON text leaves its brackets unclosed, so it cannot parse.
    text.resize(text.size() / 2);
    // Overwrites the main text alone; the copy beside it stays good.
    prefs().setString(key, text);
  }
  restart();
  EXPECT_EQ(item(TagsAndPrefs::Coin).Quantity, 30) << "the copy before the last change";
  ASSERT_NE(ledger(AssetIds::Coin), nullptr);
  // The ledger must step back along with the inventory: a qty of 37 beside a balance of 30 would
  // not match.
  EXPECT_EQ(ledger(AssetIds::Coin)->qty, 30);
}

}  // namespace
}  // namespace kalvor
