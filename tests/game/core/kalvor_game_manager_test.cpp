// The start-up coordinator on the test services with a runner that sends
// nothing (every request fails a frame later, like a network that is down).

#include "game/core/kalvor_game_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "engine/log.h"
#include "game/board/map_controller.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/enter_name_popup.h"
#include "game/online/enter_referral_popup.h"
#include "game/online/first_entry_popup.h"
#include "game/online/profile_popup.h"
#include "game/online/service_manager.h"
#include "game/records/player_inventory.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/popup_manager.h"
#include "game/testing/game_driver.h"

namespace kalvor {
namespace {

using Mode = KalvorGameManager::Mode;

// Counts lines, not occurrences: a line that holds the fragment twice adds one.
int Count(const engine::log::Capture& log, std::string_view fragment) {
  int n = 0;
  for (const std::string& line : log.lines())
    if (line.find(fragment) != std::string::npos) ++n;
  return n;
}

// Looks for the log lines of a get, a post and a request refused offline, so an attempt that
// failed also counts as a request.
bool AnyRequest(const engine::log::Capture& log) {
  return Count(log, "called (get): ") + Count(log, "Called (post) : ") +
             Count(log, ServiceManager::kOfflineError) >
         0;
}

TEST(KalvorGameManagerTest, AFirstStartShowsTheFirstEntryPopupAndAsksNothing) {
  TestServices services(1, Account::None);
  engine::log::Capture log;
  GameDriver driver(services);
  // Far beyond the 2 s after which a stored account is probed, so the missing request cannot be
  // put down to checking too early.
  driver.tick(20);
  KalvorGameManager& manager = driver.game().gameManager();
  ASSERT_NE(driver.game().references().firstEntryPopup, nullptr);
  EXPECT_EQ(driver.game().references().firstEntryPopup->openPanel(),
            FirstEntryPopup::Panel::NewGame);
  EXPECT_EQ(services.prefs.getInt(TagsAndPrefs::LastSavedVersion), 15);
  EXPECT_FALSE(AnyRequest(log));
  // The account flow decides the mode: until then the splash stays.
  EXPECT_EQ(manager.mode(), Mode::Starting);
  EXPECT_TRUE(driver.game().loadingAndErrorPopups().splashShown());
  EXPECT_FALSE(driver.game().serviceManager().connectedToInternet);
  EXPECT_FALSE(manager.retryLoopRunning());
  ASSERT_FALSE(services.analytics.events.empty());
  EXPECT_EQ(services.analytics.events.front().kind, "initialize");
}

// An absent version is handled like version 1: both delete the stored hints, while 2 and above
// keep them. The last row stores no hints and checks that the migration does not create the key.
TEST(KalvorGameManagerTest, TheVersionMigrationDeletesTheOldHintsOnlyAfterVersionOne) {
  struct Case {
    std::optional<int> stored;  // "LastSavedVersion"; nothing: absent
    bool hints;                 // "VpUsedHintsData" stored
    bool deleted;
  } cases[] = {
      {std::nullopt, true, true}, {1, true, true},   {2, true, false},
      {14, true, false},          {15, true, false}, {std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : std::string("absent"));
    TestServices services;
    if (c.stored) services.prefs.setInt(TagsAndPrefs::LastSavedVersion, *c.stored);
    if (c.hints) services.prefs.setString(TagsAndPrefs::VpUsedHintsData, "[]");
    {
      // Building the driver is enough to run the migration; there is no tick before the checks.
      // The inner block ends this run before the second one starts on the same services.
      GameDriver driver(services);
      // With version 2 and hints stored this expects true && !false, so the key stays; with
      // version 1 it expects true && !true, so the key is gone.
      EXPECT_EQ(services.prefs.hasKey(TagsAndPrefs::VpUsedHintsData), c.hints && !c.deleted);
      EXPECT_EQ(services.prefs.getInt(TagsAndPrefs::LastSavedVersion, 0), 15);
    }
    // Every later start keeps a record stored again.
    services.prefs.setString(TagsAndPrefs::VpUsedHintsData, "[]");
    // The first run has stored version 15 by now, so this start finds nothing to migrate.
    GameDriver again(services);
    EXPECT_TRUE(services.prefs.hasKey(TagsAndPrefs::VpUsedHintsData));
  }
}

TEST(KalvorGameManagerTest, AFailedFirstProbeEntersOfflineModeAndHidesTheSplash) {
  TestServices services;
  engine::log::Capture log;
  GameDriver driver(services);
  KalvorGameManager& manager = driver.game().gameManager();
  // Stops just short of the 2 s wait, to show that the splash stays and no error is logged before
  // the probe has gone out.
  driver.tick(1.9);
  EXPECT_EQ(manager.mode(), Mode::Starting);
  EXPECT_TRUE(driver.game().loadingAndErrorPopups().splashShown());
  EXPECT_FALSE(log.contains("This is error : "));
  // The probe goes out after 2 s and fails one frame later.
  driver.tick(0.2);
  EXPECT_EQ(manager.mode(), Mode::Offline);
  EXPECT_TRUE(log.contains("This is error : Error Raised"));
  EXPECT_TRUE(log.contains("Offline mode enabled ...."));
  EXPECT_FALSE(driver.game().serviceManager().connectedToInternet);
  EXPECT_FALSE(driver.game().mapController().connectedToInternet());
  EXPECT_TRUE(manager.retryLoopRunning());
  // The catalogue is the inventory's own assets.
  PlayerInventory& records = driver.game().inventory();
  // Offline there is no server list to compare with, so the sizes of the two local lists have to
  // agree.
  EXPECT_EQ(records.gameAssetData.response.size(), records.inventoryData.data.size());
  EXPECT_FALSE(log.contains("/token/"));
  EXPECT_TRUE(driver.reachMainMenu());
  EXPECT_FALSE(driver.game().loadingAndErrorPopups().splashShown());
}

TEST(KalvorGameManagerTest, TheRetryLoopProbesEveryFiveSecondsAndNeverLogsIn) {
  TestServices services;
  engine::log::Capture log;
  GameDriver driver(services);
  driver.tick(2.1);
  ASSERT_EQ(driver.game().gameManager().mode(), Mode::Offline);
  // Drops the lines of the first failed probe, so the count below covers the retry loop alone.
  log.clear();
  // The loop waits 2 s, then probes every 5 s: at 4, 9, 14, 19, 24 and 29 s.
  driver.tick(30 - 2.1);
  // Each failed probe leaves one such line. The loop starts at about 2 s and first probes at 4 s;
  // by 30 s that makes (29 - 4) / 5 + 1 = 6, and the next would come at 34 s.
  EXPECT_EQ(Count(log, ServiceManager::kOfflineError), 6);
  EXPECT_FALSE(log.contains("/token/"));
  EXPECT_EQ(driver.game().gameManager().mode(), Mode::Offline);
  EXPECT_TRUE(driver.game().gameManager().retryLoopRunning());
}

TEST(KalvorGameManagerTest, TheModeIsDecidedOncePerRun) {
  GameDriver driver;
  ASSERT_TRUE(driver.reachMainMenu());
  KalvorGameManager& manager = driver.game().gameManager();
  ASSERT_EQ(manager.mode(), Mode::Offline);
  engine::log::Capture log;
  // Both calls would lead to online mode in a run that is still undecided. Here each is refused
  // with its own log line, which is why the count below is 2.
  manager.EnableOnlineMode();
  manager.OnUserLoggedIn();
  EXPECT_EQ(manager.mode(), Mode::Offline);
  EXPECT_FALSE(log.contains("Enabling Online mode ..."));
  EXPECT_EQ(Count(log, "ignored: the mode of this run is already offline"), 2);
}

TEST(KalvorGameManagerTest, TwoStartsLeaveTheTwoRemindersOfTheSecond) {
  TestServices services;
  using std::chrono::hours;
  // A set clock makes the due times below exact values to compare with.
  services.clock.set(engine::WallTime{} + hours(24 * 365 * 50));
  {
    engine::log::Capture log;
    GameDriver driver(services);
    // The steps of 7.9 and 0.2 s straddle the cancelling at 8 s. The further 6 s bring the run to
    // 14.1 s, when the new reminders are in place.
    driver.tick(7.9);
    EXPECT_EQ(services.notifications.cancelAllCalls, 0);
    driver.tick(0.2);
    EXPECT_EQ(services.notifications.cancelAllCalls, 1);
    EXPECT_TRUE(log.contains("=======================> Cancel all notifications"));
    EXPECT_TRUE(services.notifications.pending.empty());
    driver.tick(6);
    EXPECT_TRUE(log.contains("=======================> Set Miss Notifications"));
    EXPECT_EQ(services.notifications.pending.size(), 2u);
  }
  services.clock.advance(hours(5));
  // Read before the second driver exists, because both due times are expected at exactly 24 and 48
  // hours after this value.
  const engine::WallTime second = services.clock.now();
  GameDriver driver(services);
  driver.tick(15);
  // The counter belongs to the services, which outlive both drivers, so it adds up over the two
  // starts. The pending list still holds two entries, not four, because the second start cancels
  // the first pair before setting its own.
  EXPECT_EQ(services.notifications.cancelAllCalls, 2);
  ASSERT_EQ(services.notifications.pending.size(), 2u);
  const auto& one = services.notifications.pending[0];
  const auto& two = services.notifications.pending[1];
  EXPECT_EQ(one.channel, "reminder_channel1");
  EXPECT_EQ(two.channel, "reminder_channel1");
  EXPECT_EQ(one.title, "کالور");
  EXPECT_EQ(two.title, "کالور");
  EXPECT_EQ(one.body, "کالور داخل طبقات قصر به کمکت احتیاج داره بیا تو بازی و کمکش کن");
  EXPECT_EQ(two.body, "کجایی! کالور دلش برات تنگ شده آخه فقط تو میتونی بهش کمک کنی. بیا تو بازی");
  EXPECT_EQ(one.time, second + hours(24));
  EXPECT_EQ(two.time, second + hours(48));
}

TEST(KalvorGameManagerTest, AnAccountThatCannotBeMadeOfflinePlaysOnALocalProfile) {
  TestServices services(1, Account::None);
  GameDriver driver(services);
  driver.tick(3);
  EnterReferralPopup* referral = driver.game().references().enterReferralPopup;
  ASSERT_NE(referral, nullptr);
  ASSERT_TRUE(driver.tap("#FirstEntryNewGame"));
  EXPECT_TRUE(referral->shown());
  // Skip: no code; the runner sends nothing (offline), so no server answers.
  ASSERT_TRUE(driver.tap("#ReferralSkip"));
  driver.tick(0.5);
  EXPECT_FALSE(referral->errorBoxShown());
  EXPECT_FALSE(referral->shown());
  // The failure is shown in the shared error box; the referral popup closes without showing its
  // own.
  EXPECT_EQ(driver.game().loadingAndErrorPopups().openErrorBoxes(), 1);
  EXPECT_EQ(PlayerInventory::refrence->profileData.response.user_id, 0);
  EXPECT_EQ(driver.game().gameManager().mode(), Mode::Offline);
  // The flag is kept in the prefs, while the profile in memory carries user_id 0. With the mode
  // settled as Offline, the main menu can then be reached.
  EXPECT_EQ(services.prefs.getInt(TagsAndPrefs::LocalProfile), 1);
  EXPECT_TRUE(driver.reachMainMenu());
}

TEST(KalvorGameManagerTest, TheReferralPopupClosesBackToTheNewGamePanel) {
  TestServices services(1, Account::None);
  GameDriver driver(services);
  driver.tick(3);
  ASSERT_TRUE(driver.tap("#FirstEntryNewGame"));
  driver.tick(0.5);
  ASSERT_TRUE(driver.tap("#ReferralClose")) << driver.lastError();
  driver.tick(0.5);
  EXPECT_FALSE(driver.game().references().enterReferralPopup->shown());
  EXPECT_EQ(driver.game().references().firstEntryPopup->openPanel(),
            FirstEntryPopup::Panel::NewGame);
  // A new player is in tutorial phase 1: the back key does nothing, in
  // every state, until phase 12.
  ASSERT_TRUE(driver.tap("#FirstEntryNewGame"));
  driver.tick(0.5);
  driver.back();
  driver.tick(0.5);
  EXPECT_TRUE(driver.game().references().enterReferralPopup->shown());
}

TEST(KalvorGameManagerTest, TheMainMenuNamePlateOpensTheProfilePopup) {
  GameDriver driver;
  ASSERT_TRUE(driver.reachMainMenu());
  ProfilePopup* profile = driver.game().references().profilePopup;
  ASSERT_NE(profile, nullptr);
  ASSERT_TRUE(driver.tap("#UserName")) << driver.lastError();
  EXPECT_EQ(profile->openPanel(), ProfilePopup::Panel::SaveAccount);
  // The round profile button keeps its own job: the exit popup.
  profile->Hide();
  driver.tick(1);
  ASSERT_TRUE(driver.tap("#ProfileButtonMain")) << driver.lastError();
  EXPECT_TRUE(driver.game().popupManager().IsOpen(driver.game().popupManager().exitGamePopup()));
}

TEST(KalvorGameManagerTest, ARecoveredAccountIsLoadedAndProbedAgain) {
  TestServices services(1, Account::None);
  GameDriver driver(services);
  driver.tick(3);
  KalvorGameManager& manager = driver.game().gameManager();
  // Three seconds have passed, yet without an account no probe has gone out and the mode is still
  // open.
  ASSERT_EQ(manager.mode(), Mode::Starting);
  // What a recovery leaves in the store.
  services.storeAccount();
  engine::log::Capture log;
  manager.LoginToRecoveredAccount();
  // There is no tick since the call, so the stored account must be loaded within the call itself.
  EXPECT_EQ(PlayerInventory::refrence->profileData.response.username, TestServices::kUserName);
  // The 2 s wait counts from the recovery, not from the start of the game: 3 s had already passed
  // before it, and after another 1.9 s the mode is still open.
  driver.tick(1.9);
  EXPECT_EQ(manager.mode(), Mode::Starting);
  driver.tick(0.2);
  EXPECT_TRUE(log.contains("This is error : Error Raised"));
  EXPECT_EQ(manager.mode(), Mode::Offline);
}

TEST(KalvorGameManagerTest, TheNamePopupAsksTheRunnerToUpdateTheProfile) {
  GameDriver driver;
  ASSERT_TRUE(driver.reachMainMenu());
  driver.game().references().enterNamePopup->Show();
  driver.tick(0.6);
  // Captures from here on, so that the update line can only come from the confirmation below.
  engine::log::Capture log;
  ASSERT_TRUE(driver.type("#NameBox", "سارا")) << driver.lastError();
  ASSERT_TRUE(driver.tap("#NameConfirm"));
  // The new name is in the local profile before the save has an outcome, and this check runs
  // before the next tick.
  EXPECT_EQ(PlayerInventory::refrence->profileData.response.name, "سارا");
  EXPECT_TRUE(log.contains("Updating player profile ..."));
  // No token offline: the profile popup says the save failed.
  driver.tick(0.1);
  EXPECT_EQ(driver.game().references().profilePopup->openPanel(), ProfilePopup::Panel::SaveError);
}

}  // namespace
}  // namespace kalvor
