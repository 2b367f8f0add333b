// The item collection popup through the game: rows, chests opened by taps,
// merging by name, crediting as each collect flight starts, and nothing
// credited when the popup closes any other way.

#include "game/rewards/item_collect_popup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/core/tags_and_prefs.h"
#include "game/palace/palace_controllers.h"
#include "game/records/asset_finder.h"
#include "game/records/play_step.h"
#include "game/records/player_inventory.h"
#include "game/rewards/pending_batches.h"
#include "game/shell/popup_manager.h"
#include "game/testing/game_driver.h"

namespace kalvor {
namespace {

// Tests call Start themselves instead of using SetUp, so that each can choose its seed or begin
// again from a clean store. Services hold what survives a restart and the driver is the running
// game: replacing the driver alone plays a restart on the same store.
class ItemCollectTest : public ::testing::Test {
 protected:
  // Replaces both the store and the game, so a test may call it in a loop and nothing carries over
  // from the round before. References to the old popup or inventory must not be used after it.
  void Start(std::uint64_t seed = 1) {
    driver.reset();  // before the services it uses
    services = std::make_unique<TestServices>(seed);
    services->storePastTheIntro();
    driver = std::make_unique<GameDriver>(*services);
    ASSERT_TRUE(driver->reachMainMenu());
  }
  // The name must be one the inventory knows, because the lookup result is dereferenced at once.
  static GameAssetData::GameAsset Asset(std::string_view name) {
    return AssetFinder::FindPlayerItemByName(name)->PlayerAsset;
  }
  // Reads the live quantity. Tests take it before acting and compare differences, so the store's
  // starting amounts don't matter to them.
  static int Balance(std::string_view name) {
    return AssetFinder::FindPlayerItemByName(name)->Quantity;
  }
  // Goes through the popup manager, not straight to the popup, so that queueing and the shared
  // background take part. The batch is passed by value: the caller keeps its own copy and can show
  // it again.
  void Show(RewardBatch batch) {
    driver->game().popupManager().ShowCollectItemPopup(std::move(batch), "Map");
  }
  // Through the chests (a tap each) until the collect button can be used.
  bool OpenAll() {
    // The predicate also acts: on each check it either finds the button usable and stops, or taps
    // one chest on and asks again. Without chests it just waits for the button to finish growing.
    // The result is false if the limit of 60 is reached.
    return driver->runUntil(
        [this] {
          if (popup().collectUsable()) return true;
          // The hint is the sign that a chest waits for a tap. Checking the whole hierarchy keeps
          // a hint under a hidden parent from counting.
          if (driver->find("#ChestHint")->activeInHierarchy()) driver->tap("#NextButton");
          return false;
        },
        60);
  }
  // Looked up afresh on each call, because a restart builds another popup and a stored reference
  // would dangle.
  ItemCollectPopup& popup() { return driver->game().palace().itemCollect(); }

  void TearDown() override { driver.reset(); }

  // Declared before the driver and so destroyed after it, since the game is built on a reference
  // to the services.
  std::unique_ptr<TestServices> services;
  std::unique_ptr<GameDriver> driver;
};

TEST_F(ItemCollectTest, FivePlainItemsFillTwoRowsAndAreCreditedAsTheirFlightsStart) {
  Start();
  const int coins = Balance(TagsAndPrefs::Coin);
  RewardBatch batch;
  batch.Add(Asset(TagsAndPrefs::Coin), 25);
  batch.Add(Asset(TagsAndPrefs::Ticket), 2);
  batch.Add(Asset(TagsAndPrefs::GoldenPin), 1);
  batch.Add(Asset(TagsAndPrefs::GoldenDice), 3);
  batch.Add(Asset(TagsAndPrefs::NormalDice), 10);
  Show(batch);
  EXPECT_TRUE(driver->game().popupManager().IsAnyPopupActive());
  // A row holds three views, so five items are laid out as three and two.
  ASSERT_EQ(popup().rowCount(), 2);
  ASSERT_EQ(popup().rowItems(0).size(), 3u);
  ASSERT_EQ(popup().rowItems(1).size(), 2u);
  EXPECT_EQ(popup().rowItems(0)[0]->itemName, "Coin");
  EXPECT_EQ(popup().rowItems(1)[1]->itemName, "Normal Dice");
  // The row's views stand side by side on one line.
  EXPECT_EQ(popup().rowItems(1)[0]->node().position().y,
            popup().rowItems(1)[1]->node().position().y);
  // The y axis points up: the second row lies below the first and has the smaller value.
  EXPECT_LT(popup().rowItems(1)[0]->node().position().y,
            popup().rowItems(0)[0]->node().position().y);
  // The collect button is not usable while it grows.
  EXPECT_FALSE(popup().collectUsable());
  // Passes whether the tap finds nothing to press or lands without effect; the failure would be a
  // tap that lands and also changes the coins.
  EXPECT_FALSE(driver->tap("#CollectButton") && Balance(TagsAndPrefs::Coin) != coins);
  driver->tick(1.2);
  // Amounts are written in Persian digits: ۲۵ is 25.
  EXPECT_EQ(popup().viewOf(AssetIds::Coin)->amountText(), "۲۵");
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), coins);  // nothing before collect
  ASSERT_TRUE(popup().collectUsable());
  ASSERT_TRUE(driver->tap("#CollectButton"));
  // One frame is enough because the credit comes as the flights start. Waiting for them to land
  // would hide a credit that comes late.
  driver->frames(1);
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), coins + 25);
  // Compared with plain numbers, which relies on a fresh store holding no tickets and no golden
  // dice.
  EXPECT_EQ(Balance(TagsAndPrefs::Ticket), 2);
  EXPECT_EQ(Balance(TagsAndPrefs::GoldenDice), 3);
  // A second press while it leaves credits nothing more.
  popup().OnCollectButtonClicked();
  ASSERT_TRUE(driver->runUntil([this] { return !popup().open(); }));
  driver->tick(1);
  // Read again once the flights are over and the popup is gone, so a second credit on landing or
  // on closing would show here.
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), coins + 25);
  EXPECT_FALSE(driver->game().popupManager().IsAnyPopupActive());
}

TEST_F(ItemCollectTest, AChestsPinsMergeWithThePinsAlreadyShown) {
  // The Golden Chest's first draw gives 1 pin (70) or 3 (30): the first seed
  // whose draw gives 3 shows the merge.
  bool found = false;
  for (std::uint64_t seed = 1; seed <= 40 && !found; ++seed) {
    Start(seed);
    const int pins = Balance(TagsAndPrefs::GoldenPin);
    RewardBatch batch;
    batch.Add(Asset(TagsAndPrefs::GoldenPin), 2);
    batch.Add(Asset(TagsAndPrefs::GoldenChest), 1);
    Show(batch);
    // The chest takes no place among the items: one row with the pins alone.
    ASSERT_EQ(popup().rowCount(), 1);
    ASSERT_EQ(popup().rowItems(0).size(), 1u);
    // The chest waits for a tap.
    driver->tick(6);
    EXPECT_TRUE(driver->find("#ChestView")->activeSelf());
    EXPECT_FALSE(popup().collectUsable());
    ASSERT_TRUE(OpenAll());
    const RewardItem* pinView = popup().viewOf(AssetIds::GoldenPin);
    ASSERT_NE(pinView, nullptr);
    // 2 pins shown and 3 drawn make 5. A draw of 1 leaves 3, and the loop goes on to the next
    // seed.
    if (pinView->GetItemAmount() != 5) continue;
    found = true;
    driver->tick(1.1);
    // The merged amount is already read above, before the wait; the text is given time to reach
    // it.
    EXPECT_EQ(pinView->amountText(), "۵");
    // One view per item: pins merged, coins, dice and golden dice added once each.
    int shown = 0;
    for (int r = 0; r < popup().rowCount(); ++r)
      for (const RewardItem* v : popup().rowItems(r)) shown += v->node().activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 4);
    // Four views fill the first row with three and leave one for the second.
    ASSERT_EQ(popup().rowItems(0).size(), 3u);
    ASSERT_TRUE(driver->tap("#CollectButton"));
    driver->frames(1);
    EXPECT_EQ(Balance(TagsAndPrefs::GoldenPin), pins + 5);
    EXPECT_EQ(Balance(TagsAndPrefs::GoldenChest), 0);  // a chest is never credited itself
  }
  // Without this the test would pass when no seed gave the merge and the checks behind the
  // continue never ran.
  EXPECT_TRUE(found);
}

TEST_F(ItemCollectTest, ClosingBeforeCollectCreditsNothing) {
  Start();
  const int coins = Balance(TagsAndPrefs::Coin);
  RewardBatch batch;
  batch.Add(Asset(TagsAndPrefs::Coin), 40);
  Show(batch);
  driver->tick(1);
  driver->back();  // the back key does not give the batch up
  driver->tick(0.2);
  EXPECT_TRUE(popup().open());
  // Closes the popup directly, as something other than the collect button would. The second of
  // waiting after it would reveal a credit made while it leaves.
  popup().Close();
  driver->tick(1);
  EXPECT_FALSE(popup().open());
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), coins);
  EXPECT_FALSE(driver->game().popupManager().IsAnyPopupActive());
}

TEST_F(ItemCollectTest, AChestWithoutContentsShowsNothingAndStillOffersCollect) {
  Start();
  // A composite with an id and a name made up for the test, so opening it yields no contents.
  GameAssetData::GameAsset odd;
  odd.id = 77;
  odd.name = std::string("Odd Chest");
  odd.is_composite = 1;
  RewardBatch batch;
  batch.Add(odd, 2);
  Show(batch);
  driver->tick(1);
  EXPECT_TRUE(popup().collectUsable());
  // Row 0 can be asked for even when nothing was placed in it.
  EXPECT_TRUE(popup().rowItems(0).empty());
  EXPECT_FALSE(driver->find("#ChestView")->activeSelf());
  EXPECT_TRUE(popup().amounts().empty());
}

TEST_F(ItemCollectTest, AChestWithAmountTwoOpensOnce) {
  Start();
  const int coins = Balance(TagsAndPrefs::Coin);
  RewardBatch batch;
  batch.Add(Asset(TagsAndPrefs::LegendaryChest), 2);
  Show(batch);
  ASSERT_TRUE(OpenAll());
  ASSERT_TRUE(driver->tap("#CollectButton"));
  driver->frames(1);
  // One opening gives 5000 coins and 15 tickets. Opening once for each of the two would give 10000
  // and 30.
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), coins + 5000);
  EXPECT_EQ(Balance(TagsAndPrefs::Ticket), 15);
}

TEST_F(ItemCollectTest, ABatchArrivingWhileOneIsOpenWaitsForIt) {
  Start();
  const int coins = Balance(TagsAndPrefs::Coin);
  RewardBatch first, second;
  first.Add(Asset(TagsAndPrefs::Coin), 10);
  second.Add(Asset(TagsAndPrefs::Ticket), 4);
  Show(first);
  Show(second);
  driver->tick(1);
  ASSERT_TRUE(driver->tap("#CollectButton"));
  // The first batch's button stops being usable once pressed, so this waits until the popup has
  // come back with the second batch and its button has grown.
  ASSERT_TRUE(driver->runUntil([this] { return popup().collectUsable(); }));
  // A ticket view exists just in the second batch, which proves that the popup was filled anew.
  EXPECT_EQ(popup().viewOf(AssetIds::Ticket)->GetItemAmount(), 4);
  ASSERT_TRUE(driver->tap("#CollectButton"));
  driver->frames(1);
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), coins + 10);
  EXPECT_EQ(Balance(TagsAndPrefs::Ticket), 4);
}

TEST_F(ItemCollectTest, TheCoinMakerPlaysOneEffectAtATimeWhileShown) {
  Start();
  // The reference is good for this whole test, because the game isn't restarted after it is taken.
  CoinMakerParticleHandler& coins = popup().coinMaker();
  coins.Show();
  std::vector<int> seen;
  for (int i = 0; i < 12; ++i) {
    const int e = coins.playing();
    ASSERT_GE(e, 0);
    seen.push_back(e);
    // Steps by the length of one effect, so each sample falls on the next effect instead of
    // reading the same one again.
    driver->tick(CoinMakerParticleHandler::kEffectSeconds);
  }
  std::sort(seen.begin(), seen.end());
  // std::unique drops neighbouring repeats, hence the sort before it. More than one value left
  // means the choice varies over the twelve samples.
  EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 1);
  coins.Hide();
  EXPECT_EQ(coins.playing(), -1);
  // Long enough for a further effect to start if Hide had left the cycle running.
  driver->tick(2);
  EXPECT_EQ(coins.playing(), -1);
}

// A stored batch is credited whole, and its stored copy removed, in one commit.
TEST_F(ItemCollectTest, CollectingAStoredBatchIsOneCommitAndNeverTwice) {
  Start();
  PlayerInventory& inventory = *PlayerInventory::refrence;
  const int coins = Balance(TagsAndPrefs::Coin);
  const int tickets = Balance(TagsAndPrefs::Ticket);
  RewardBatch batch;
  batch.Add(Asset(TagsAndPrefs::Coin), 25);
  batch.Add(Asset(TagsAndPrefs::Ticket), 2);
  // The id ties the shown batch to its stored copy, and collecting uses it to find what to remove.
  // An id of 0 means nothing was stored.
  batch.pendingId =
      inventory.AddPendingRewards({{AssetIds::Coin, 25}, {AssetIds::Ticket, 2}}, "Map");
  ASSERT_NE(batch.pendingId, 0);
  Show(batch);
  Show(batch);  // the map reopening what is pending: already here
  ASSERT_TRUE(OpenAll());
  std::vector<int> commits;
  // Set after the chests step and cleared right after the tap, so that just the tap's commits are
  // counted. The hook holds a reference to the local vector and must not outlive it.
  PlayStep::SetCommitHook([&commits](int n) { commits.push_back(n); });
  ASSERT_TRUE(driver->tap("#CollectButton"));
  PlayStep::SetCommitHook(nullptr);
  // Coins, tickets and the removal share one commit. With separate ones, a kill in between could
  // leave the batch paid but still stored, to be paid again.
  EXPECT_EQ(commits.size(), 1u);
  // No frame passes between the tap and this check: a stored batch is credited by the press
  // itself.
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), coins + 25);
  EXPECT_EQ(Balance(TagsAndPrefs::Ticket), tickets + 2);
  EXPECT_TRUE(inventory.pendingRewards.batches.empty());
  // Looks into the saved text as well, since an empty list in memory would not prove that the
  // removal was written.
  EXPECT_EQ(services->prefs.getString(TagsAndPrefs::PendingRewards).find("\"asset_id\""),
            std::string::npos);
  ASSERT_TRUE(driver->runUntil([this] { return !popup().open(); }));
  driver->tick(1);
  EXPECT_FALSE(popup().open()) << "the second show of the batch was dropped";
  // The same batch shown once more (a stale copy) credits nothing.
  Show(batch);
  // The popup still opens and can be collected. The batch's id is no longer in the inventory, so
  // the press finds nothing to pay.
  ASSERT_TRUE(OpenAll());
  ASSERT_TRUE(driver->tap("#CollectButton"));
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), coins + 25);
}

TEST_F(ItemCollectTest, AStoredChestShowsAndCreditsWhatItGaveWhenStoredAfterARestart) {
  // Over several seeds: the golden chest's draws differ from one draw to the next.
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    Start(seed);
    const int pins = Balance(TagsAndPrefs::GoldenPin);
    const int coins = Balance(TagsAndPrefs::Coin);
    RewardBatch batch;
    batch.Add(Asset(TagsAndPrefs::GoldenChest), 1);
    // Storing also draws the chest and leaves the result in the batch, which is why drawnChests
    // can be read on the next line.
    ASSERT_NE(PendingBatches::Store(batch, "Map"), 0);
    // A copy, to compare with after the restart.
    const CompositeData::Root drawn = batch.drawnChests[AssetIds::GoldenChest];
    ASSERT_FALSE(drawn.response.empty());
    // Killed with the popup open; the game starts again on the same store.
    driver.reset();
    // The old game has to be gone before this line. Assignment alone would build the new one while
    // the old one still ran on the same services.
    driver = std::make_unique<GameDriver>(*services);
    ASSERT_TRUE(driver->reachMainMenu());
    const PendingRewards& stored = PlayerInventory::refrence->pendingRewards;
    ASSERT_EQ(stored.batches.size(), 1u);
    // Rebuilds the batch from the saved record, draw included. The batch variable from before the
    // restart is deliberately not used.
    Show(PendingBatches::Reopen(stored.batches[0]));
    ASSERT_TRUE(OpenAll());
    int drawnPins = 0, drawnCoins = 0;
    // Quantities are summed, so the comparison also holds if an asset is listed more than once in
    // a draw.
    for (const CompositeData::Composite& entry : drawn.response) {
      EXPECT_NE(popup().viewOf(entry.asset_id), nullptr) << entry.asset_id;
      if (entry.asset_id == AssetIds::GoldenPin) drawnPins += entry.qty;
      if (entry.asset_id == AssetIds::Coin) drawnCoins += entry.qty;
    }
    ASSERT_TRUE(driver->tap("#CollectButton"));
    EXPECT_EQ(Balance(TagsAndPrefs::GoldenPin), pins + drawnPins);
    EXPECT_EQ(Balance(TagsAndPrefs::Coin), coins + drawnCoins);
    EXPECT_TRUE(PlayerInventory::refrence->pendingRewards.batches.empty());
  }
}

TEST_F(ItemCollectTest, AStoredDrawIsCreditedAsStoredNeverDrawnAgain) {
  Start();
  const int pins = Balance(TagsAndPrefs::GoldenPin);
  // A draw the chest's odds never give: only the stored one can be credited.
  services->prefs.setString(
      TagsAndPrefs::PendingRewards,
      R"({"nextId":2,"batches":[{"id":1,"source":"Map","items":[{"asset_id":13,"amount":1}],)"
      R"("chests":[{"chest_id":13,"contents":[{"asset_id":6953,"amount":9}]}]}]})");
  // The text above goes into the store behind the running game's back. The restart makes a new
  // game load it as its own pending rewards.
  driver.reset();
  driver = std::make_unique<GameDriver>(*services);
  ASSERT_TRUE(driver->reachMainMenu());
  const PendingRewards& stored = PlayerInventory::refrence->pendingRewards;
  ASSERT_EQ(stored.batches.size(), 1u);
  RewardBatch batch = PendingBatches::Reopen(stored.batches[0]);
  Show(batch);
  ASSERT_TRUE(OpenAll());
  ASSERT_EQ(popup().amounts().size(), 1u);
  // Nine pins, where the chest's own draw gives 1 or 3. The chest itself is not among the amounts,
  // just its contents.
  EXPECT_EQ(popup().amounts()[0], (std::pair<int, int>{AssetIds::GoldenPin, 9}));
  ASSERT_TRUE(driver->tap("#CollectButton"));
  EXPECT_EQ(Balance(TagsAndPrefs::GoldenPin), pins + 9);
}

TEST_F(ItemCollectTest, ABatchShownAgainWhileHeldTakesNoSecondPlaceAndTheBackgroundGoes) {
  // The map reopens what is pending while the popup shows it, or while it waits behind another.
  struct Case {
    const char* what;
    bool queued;
  };
  for (const Case c : {Case{"on screen", false}, Case{"waiting behind another", true}}) {
    SCOPED_TRACE(c.what);
    Start();
    PopupManager& popups = driver->game().popupManager();
    PlayerInventory& inventory = *PlayerInventory::refrence;
    const int coins = Balance(TagsAndPrefs::Coin);
    // The queued case needs two batches: the first holds the screen while the second waits behind
    // it.
    std::vector<RewardBatch> batches(c.queued ? 2 : 1);
    for (RewardBatch& batch : batches) {
      batch.Add(Asset(TagsAndPrefs::Coin), 10);
      ASSERT_NE(PendingBatches::Store(batch, "Map"), 0);
      Show(batch);
    }
    // Depth counts the popup on screen, not the batches waiting for it, so it is 1 in both cases.
    ASSERT_EQ(popups.depth(), 1u);
    for (const PendingRewardBatch& stored : inventory.pendingRewards.batches)
      Show(PendingBatches::Reopen(stored));
    EXPECT_EQ(popups.depth(), 1u);
    for (const RewardBatch& batch : batches) {
      const int id = batch.pendingId;
      // Waits for the id and not just for an open popup: in the second round the first batch may
      // still be leaving. This also checks that batches come in the order they were shown.
      ASSERT_TRUE(driver->runUntil(
          [this, id] { return popup().open() && popup().shownPendingId() == id; }, 10));
      ASSERT_TRUE(OpenAll());
      ASSERT_TRUE(driver->tap("#CollectButton"));
    }
    ASSERT_TRUE(driver->runUntil([this] { return !popup().open(); }, 10));
    // The background fades out after the popup has gone; the extra second leaves room for a
    // wrongly queued copy to open.
    driver->tick(PopupManager::kBackgroundFadeOutSeconds + 1);
    EXPECT_FALSE(popup().open());
    EXPECT_EQ(popups.depth(), 0u);
    EXPECT_FALSE(popups.IsAnyPopupActive());
    // 10 coins for each batch: 10 in the first case, 20 in the second. A reopened copy that paid
    // as well would raise it.
    EXPECT_EQ(Balance(TagsAndPrefs::Coin), coins + 10 * static_cast<int>(batches.size()));
  }
}

TEST_F(ItemCollectTest, ARefusedCollectKeepsTheBatchAndTheButton) {
  Start();
  PlayerInventory& inventory = *PlayerInventory::refrence;
  const int coins = Balance(TagsAndPrefs::Coin);
  RewardBatch batch;
  batch.Add(Asset(TagsAndPrefs::Coin), 40);
  batch.pendingId = inventory.AddPendingRewards({{AssetIds::Coin, 40}}, "Map");
  Show(batch);
  ASSERT_TRUE(OpenAll());
  // From here the store turns down grouped writes, so the collect can't be saved. Credit and
  // removal must then both stay undone, or the batch would be lost or paid twice.
  services->prefs.refuseGroups(true);
  ASSERT_TRUE(driver->tap("#CollectButton"));
  driver->tick(0.5);
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), coins);
  ASSERT_EQ(inventory.pendingRewards.batches.size(), 1u);
  EXPECT_TRUE(popup().open());
  EXPECT_TRUE(popup().collectUsable());
  EXPECT_NE(driver->find("#ErrorPopup"), nullptr);
  services->prefs.refuseGroups(false);
  driver->back();  // the error box
  driver->tick(0.5);
  // The same press tried again now goes through, which shows that the popup kept the batch and its
  // id after the refusal.
  ASSERT_TRUE(driver->tap("#CollectButton"));
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), coins + 40);
  EXPECT_TRUE(inventory.pendingRewards.batches.empty());
}

TEST(RewardItemSprites, ByItemName) {
  // Most names map to a picture of their own; the machine's level moves into the picture's name,
  // LV3 to _3. An unknown name gives an empty string and not a default picture.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"Coin", "Coin"},
      {"Normal Dice", "Dice_6"},
      {"Golden Dice", "GoldenDice"},
      {"Golden Pin", "GoldenPin"},
      {"Ticket", "Ticket"},
      {"Royal Chest", "RoyalChest"},
      {"Recruitee", "Hat"},
      {"Magic Machine LV3", "MagicMachine_3"},
      {"Something", ""}};
  for (auto [name, sprite] : cases) EXPECT_EQ(RewardItem::SpriteOf(name), sprite) << name;
}

}  // namespace
}  // namespace kalvor
