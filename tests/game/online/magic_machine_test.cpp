// The magic machine against the real game server: its countdown and
// production picture, the panel, the claim through the ledger post, the
// reminder, the upgrade and the share text.

#include <gtest/gtest.h>

#include <chrono>

#include "engine/persian_digits.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/countdown_text.h"
#include "game/online/ui_magic_machine.h"
#include "game/palace/palace_controllers.h"
#include "game/rewards/item_collect_popup.h"
#include "game/shell/loading_and_error_popups.h"
#include "online_fixture.h"

namespace kalvor {
namespace {

using test_support::OnlineGameTest;

struct MagicMachineTest : OnlineGameTest {
  UI_MagicMachine& machine() { return driver->game().magicMachine(); }
  ItemCollectPopup& collect() { return driver->game().palace().itemCollect(); }
  // Level 1 makes coins only, in `seconds`: one timed asset drives the clock.
  void coinsOnly(int seconds) {
    for (int asset : {AssetIds::NormalDice, AssetIds::GoldenPin})
      admin({"set-production", "--level", "1", "--asset", std::to_string(asset), "--qty", "0"});
    admin({"set-production", "--level", "1", "--asset", std::to_string(AssetIds::Coin), "--qty",
           "500", "--seconds", std::to_string(seconds)});
  }
  bool contentsArrived(int count) {
    return waitLogged("get_remain_timing_assets Response : ", count);
  }
};

TEST(ServerClockText, SecondsMinutesHoursWithZeroPartsAsDoubleZero) {
  struct Case {
    std::int64_t seconds;
    const char* ascii;
  } cases[] = {{3725, "5:2:1"},
               {180, "00:3:00"},
               {0, "00:00:00"},
               {28799, "59:59:7"},
               {90000, "00:00:1"} /* a whole day is not shown */};
  for (const Case& c : cases)
    EXPECT_EQ(ServerClockText(c.seconds), engine::toPersianDigits(c.ascii)) << c.seconds;
}

TEST_F(MagicMachineTest, AClaimPaysWhatTheServerClosedAndRemindsEightHoursLater) {
  grant(AssetIds::MagicMachine, 1);
  sm().GetMagicMachineContent(false, false);
  ASSERT_TRUE(contentsArrived(1));
  // A second off at once, then one a second.
  EXPECT_EQ(machine().timerText(), engine::toPersianDigits("59:59:7"));
  driver->tick(1.0);
  EXPECT_EQ(machine().timerText(), engine::toPersianDigits("58:59:7"));
  EXPECT_FALSE(machine().panelOpen());

  // The round is complete on the server: the panel shows what is ready.
  *serverNow += 8 * 3600;
  machine().OnMachineClicked();
  EXPECT_TRUE(refs().loadingAndErrorPopups->loadingShown());
  ASSERT_TRUE(driver->runUntil([&] { return machine().panelOpen(); }));
  EXPECT_FALSE(refs().loadingAndErrorPopups->loadingShown());
  const auto items = machine().itemTexts();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].assetId, AssetIds::Coin);
  EXPECT_EQ(items[0].count, engine::persianNumber(500));
  EXPECT_TRUE(machine().claimEnabled());

  const int coins = quantity(AssetIds::Coin), dice = quantity(AssetIds::NormalDice),
            pins = quantity(AssetIds::GoldenPin);
  machine().OnClaimedButtonClicked();
  EXPECT_FALSE(machine().panelOpen());
  EXPECT_FALSE(machine().claimEnabled());
  const auto& pending = services.notifications.pending;
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].channel, "reminder_channel1");
  EXPECT_EQ(pending[0].title, "کالور");
  EXPECT_EQ(pending[0].body, UI_MagicMachine::kReminderBody);
  EXPECT_EQ(pending[0].time, services.clock.now() + std::chrono::hours(8));

  ASSERT_TRUE(driver->runUntil([&] { return collect().open(); }));
  // Paid with the server's answer, before any collect: a kill now keeps the round.
  EXPECT_EQ(quantity(AssetIds::Coin), coins + 500);
  EXPECT_EQ(storedQuantity(AssetIds::Coin), coins + 500);
  EXPECT_EQ(storedQuantity(AssetIds::GoldenPin), pins + 3);
  EXPECT_TRUE(log.contains("\"next_service\":[\"claim_timing_assets\"]"));
  EXPECT_EQ(served("POST /api/add_asset_to_user/ 200"), 1);
  EXPECT_EQ(collect().source, "MagicMachine");
  ASSERT_EQ(collect().amounts().size(), 3u);
  // The fresh contents for the countdown: a new round of eight hours.
  ASSERT_TRUE(contentsArrived(4));
  EXPECT_EQ(machine().timerText(), engine::toPersianDigits("59:59:7"));
  ASSERT_TRUE(driver->runUntil([&] { return collect().collectUsable(); }));
  collect().OnCollectButtonClicked();
  ASSERT_TRUE(driver->runUntil([&] { return !collect().open(); }));
  EXPECT_EQ(quantity(AssetIds::Coin), coins + 500);
  EXPECT_EQ(quantity(AssetIds::NormalDice), dice + 100);
  EXPECT_EQ(quantity(AssetIds::GoldenPin), pins + 3);

  // The same round cannot be claimed twice: the server's next contents hold nothing.
  machine().OnMachineClicked();
  ASSERT_TRUE(driver->runUntil([&] { return machine().panelOpen(); }));
  for (const auto& item : machine().itemTexts()) EXPECT_EQ(item.count, engine::persianNumber(0));
  EXPECT_FALSE(machine().claimEnabled());
}

TEST_F(MagicMachineTest, TheCountdownEndsInCompleteAndOpensThePanelOncePerRun) {
  grant(AssetIds::MagicMachine, 1);
  coinsOnly(10);
  sm().GetMagicMachineContent(false, false);
  ASSERT_TRUE(contentsArrived(1));
  EXPECT_EQ(machine().timerText(), engine::toPersianDigits("9:00:00"));
  EXPECT_FALSE(refs().popupManager->IsAnyPopupActive());
  *serverNow += 10;
  driver->tick(9.5);
  EXPECT_NE(machine().timerText(), UI_MagicMachine::kCompleteText);
  EXPECT_FALSE(machine().panelOpen());
  ASSERT_TRUE(driver->runUntil([&] { return machine().panelOpen(); }, 5));
  // The panel's contents restart the countdown from what is left: nothing.
  driver->tick(1.1);
  EXPECT_EQ(machine().timerText(), UI_MagicMachine::kCompleteText);
  // The items as they came before the countdown restarted.
  ASSERT_EQ(machine().itemTexts().size(), 1u);
  EXPECT_EQ(machine().itemTexts()[0].count, engine::persianNumber(500));
  EXPECT_TRUE(machine().magicMachineContentShownAtLogin);

  // Closed and counted down again: no second automatic opening.
  driver->tick(1);
  machine().HidePanel();
  machine().SetTimer(machine()._availableData);
  driver->tick(3);
  EXPECT_EQ(machine().timerText(), UI_MagicMachine::kCompleteText);
  EXPECT_FALSE(machine().panelOpen());
}

TEST_F(MagicMachineTest, TheAutomaticOpeningWaitsForThePopupOnShow) {
  grant(AssetIds::MagicMachine, 1);
  coinsOnly(3);
  sm().GetMagicMachineContent(false, false);
  ASSERT_TRUE(contentsArrived(1));
  *serverNow += 3;
  refs().popupManager->ShowTransparentBackground(0);  // the login's messages, say
  driver->tick(5);
  EXPECT_EQ(machine().timerText(), UI_MagicMachine::kCompleteText);
  EXPECT_FALSE(machine().panelOpen());
  refs().popupManager->HideTransparentBackground();
  ASSERT_TRUE(driver->runUntil([&] { return machine().panelOpen(); }, 5));
}

TEST_F(MagicMachineTest, TheProductionPictureFillsInThreeStages) {
  MagicMachineData::AvailableData data;
  data.data.asset_list.push_back(
      {AssetIds::Coin, 0, 70, "2026-03-21 12:00:00", "2026-03-21 12:01:30"});
  machine().magicMachineContentShownAtLogin = true;  // no request at the end
  machine().SetTimer(data);
  EXPECT_DOUBLE_EQ(machine()._completeTime, 90);
  // Seconds run -> stage shown (70 left at the start).
  struct Step {
    double at;
    int stage;
  } steps[] = {{5, -1},   {10.5, -1}, {11.5, 0}, {39.5, 0},
               {40.5, 0}, {41.5, 1},  {69.5, 1}, {70.5, 2}};
  double now = 0;
  for (const Step& s : steps) {
    driver->tick(s.at - now);
    now = s.at;
    EXPECT_EQ(machine().productionStage(), s.stage) << s.at;
  }
}

TEST_F(MagicMachineTest, AFailedRequestShowsTheErrorAndPaysNothing) {
  grant(AssetIds::MagicMachine, 1);
  *serverNow += 8 * 3600;
  machine().OnMachineClicked();
  ASSERT_TRUE(driver->runUntil([&] { return machine().panelOpen(); }));
  const int coins = quantity(AssetIds::Coin);
  gameServer.stop();
  machine().OnClaimedButtonClicked();
  ASSERT_TRUE(waitLogged("Get timing asset content failed"));
  EXPECT_TRUE(logged("Error box => اشکال در برقراری ارتباط با سرور"));
  driver->tick(1);
  EXPECT_FALSE(collect().open());
  EXPECT_EQ(quantity(AssetIds::Coin), coins);
  EXPECT_FALSE(machine().claimEnabled());

  // A tap while the server is away: the error, and no panel.
  machine().OnMachineClicked();
  ASSERT_TRUE(waitLogged("Get timing asset content failed", 2));
  EXPECT_FALSE(machine().panelOpen());
  EXPECT_FALSE(refs().loadingAndErrorPopups->loadingShown());
}

TEST_F(MagicMachineTest, ARefusedClaimPaysNothing) {
  grant(AssetIds::MagicMachine, 1);
  *serverNow += 8 * 3600;
  machine().OnMachineClicked();
  ASSERT_TRUE(driver->runUntil([&] { return machine().panelOpen(); }));
  sm()._token->access = "not-a-token";  // the contents still came; the post is refused
  machine().OnClaimedButtonClicked();
  ASSERT_TRUE(waitLogged("get_remain_timing_assets Response : ", 2));
  driver->tick(1);
  EXPECT_FALSE(collect().open());
  EXPECT_EQ(served("POST /api/add_asset_to_user/ 200"), 0);
}

TEST_F(MagicMachineTest, AnUpgradeToLevelThreeMovesOneMachineUpAndTheServerMakesMore) {
  grant(AssetIds::MagicMachineLvl2, 1);
  ItemManager::Increase(AssetFinder::FindPlayerItemByID(AssetIds::MagicMachineLvl2)->PlayerAsset, 1,
                        ItemManager::kTestSource);
  sm().GetMagicMachineContent(false, false);
  ASSERT_TRUE(contentsArrived(1));
  EXPECT_EQ(machine()._availableData.data.asset_list.size(), 4u);  // level 2 makes four

  sm().GiveMagicMachineToUser(TagsAndPrefs::MagicMachineLvl3, "Reward_Message");
  EXPECT_EQ(quantity(AssetIds::MagicMachineLvl3), 1);
  EXPECT_EQ(quantity(AssetIds::MagicMachineLvl2), 0);
  EXPECT_TRUE(log.contains("Give Magic machine to user : Magic Machine LV3"));
  ASSERT_TRUE(contentsArrived(2));
  EXPECT_EQ(machine()._availableData.data.asset_list.size(), 5u);  // level 3 makes five
  EXPECT_EQ(quantity(AssetIds::MagicMachineLvl3), 1);              // the server's balance
}

TEST_F(MagicMachineTest, TheShareTextCarriesTheOwnCodeAndBothStores) {
  inventory().profileData.response.ref_code = "AB12";
  const std::string text = machine().BuildShareText();
  EXPECT_EQ(text.rfind(machine().shareText + "AB12\n", 0), 0u);
  EXPECT_NE(text.find("\nلینک دانلود از کافه بازار\n"), std::string::npos);
  EXPECT_NE(text.find("\nلینک دانلود از مایکت\n"), std::string::npos);
  const std::string myket = UI_MagicMachine::Settings{}.myketPage;
  EXPECT_EQ(text.substr(text.size() - myket.size()), myket);
  machine().ShareText();
  ASSERT_EQ(services.device.shared.size(), 1u);
  EXPECT_EQ(services.device.shared[0].text, text);
  EXPECT_EQ(services.device.shared[0].subject, "بازی کالور");
}

TEST_F(MagicMachineTest, TheRecruiteeSliderShowsTheInvitedFriends) {
  grant(AssetIds::Hat, 3);
  // The balance comes back with the next ledger post.
  ItemManager::Increase(AssetFinder::FindPlayerItemByID(AssetIds::Coin)->PlayerAsset, 1,
                        ItemManager::kTestSource);
  sm().SyncServerAndClientData();
  ASSERT_TRUE(waitLogged("add_asset_to_user Response : "));
  machine().OnMachineClicked();
  EXPECT_EQ(machine().recruiteeValue(), 3);
  ASSERT_TRUE(driver->runUntil([&] { return machine().panelOpen(); }));
}

}  // namespace
}  // namespace kalvor
