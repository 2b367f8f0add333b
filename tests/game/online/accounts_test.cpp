// Accounts against the real game server in the test: creation, login and its
// follow-ups by tutorial phase, the profile update, the snapshot upload and
// the recovery on a second device. The recovery replies the real server can
// never send (it writes "error" in success replies escaped) come from a
// loopback server of the test.

#include <httplib.h>
#undef DELETE

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/json_record.h"
#include "engine/log.h"
#include "engine/loopback_server.h"
#include "engine/prefs_store.h"
#include "engine/temp_dir.h"
#include "game/board/map_controller.h"
#include "game/core/damaged_store_recovery.h"
#include "game/core/kalvor_game_manager.h"
#include "game/core/start_fault_screen.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/enter_referral_popup.h"
#include "game/online/first_entry_popup.h"
#include "game/online/profile_popup.h"
#include "game/online/service_manager.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/player_inventory.h"
#include "game/records/progress_data.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/testing/game_driver.h"
#include "game_server.h"

namespace kalvor {
namespace {

using Mode = KalvorGameManager::Mode;
using FirstPanel = FirstEntryPopup::Panel;
using ProfilePanel = ProfilePopup::Panel;

// The eight texts a recovery restores.
constexpr std::string_view kRestoredKeys[] = {
    TagsAndPrefs::profileData,        TagsAndPrefs::inventoryData,
    TagsAndPrefs::UnbalancedData,     TagsAndPrefs::MapData,
    TagsAndPrefs::ProgressData,       TagsAndPrefs::VpUsedHintsData,
    TagsAndPrefs::WakpadProgressData, TagsAndPrefs::TutorialProgressData};

std::string Progress(int phase) {
  return R"({"is_complete":0,"tutorial_level":)" + std::to_string(phase) + R"(,"tutorial_step":0})";
}

ProfileData::Response StoredProfile(TestServices& s) {
  auto parsed =
      engine::parseRecord<ProfileData::RootObject>(s.prefs.getString(TagsAndPrefs::profileData));
  return parsed ? parsed->response : ProfileData::Response{};
}

// The requests started while the login's reply was handled: the runner logs
// the reply's line after its callback, so they lie between that request's
// body line and its reply line.
int FollowUps(const engine::log::Capture& log) {
  int n = 0;
  bool inside = false;
  for (const std::string& line : log.lines()) {
    if (line.rfind("Sending : {\"username\"", 0) == 0) inside = true;
    if (line.rfind("token Response : ", 0) == 0) break;
    if (inside && (line.rfind("called (get): ", 0) == 0 || line.rfind("Called (post) : ", 0) == 0))
      ++n;
  }
  return n;
}

std::string LastRecoveryCode(const std::filesystem::path& outbox) {
  std::ifstream in(outbox);
  std::string line, code;
  constexpr std::string_view kLine = "Your Kalvor recovery code: ";
  while (std::getline(in, line))
    if (line.rfind(kLine, 0) == 0) code = line.substr(kLine.size());
  return code;
}

class AccountsTest : public ::testing::Test {
 protected:
  GameOptions Options() {
    GameOptions o = GameDriver::quickOptions();
    o.offline = false;
    o.serverUrl = server.url();
    return o;
  }
  std::unique_ptr<GameDriver> Start(TestServices& s) {
    auto driver = std::make_unique<GameDriver>(s, Options());
    driver->game().serviceManager().http().setPumpWaitMillis(5);
    return driver;
  }
  static bool Decided(GameDriver& d) {
    return d.runUntil([&] { return d.game().gameManager().mode() != Mode::Starting; }, 20);
  }
  static FirstEntryPopup& FirstEntry(GameDriver& d) {
    return *d.game().references().firstEntryPopup;
  }
  static bool PanelOpens(GameDriver& d, FirstPanel panel) {
    return d.runUntil([&] { return FirstEntry(d).openPanel() == panel; }, 20);
  }
  static bool ProfilePanelOpens(GameDriver& d, ProfilePanel panel) {
    return d.runUntil([&] { return d.game().references().profilePopup->openPanel() == panel; }, 20);
  }

  // A new account made on the first-entry road, the game then gone. With a
  // code, it is the referral code the player typed.
  ProfileData::Response MakeAccount(TestServices& s, const std::string& code = "") {
    auto d = Start(s);
    d->tick(0.6);
    EXPECT_EQ(FirstEntry(*d).openPanel(), FirstPanel::NewGame);
    if (code.empty()) {
      EXPECT_TRUE(d->tap("#FirstEntryNewGame"));
      EXPECT_TRUE(d->tap("#ReferralSkip"));
    } else {
      // What the referral popup's confirm does with a typed code.
      EnterReferralCode(*d, code);
    }
    EXPECT_TRUE(Decided(*d));
    return StoredProfile(s);
  }

  // Replaces what a box holds by `text`, as a player would.
  static void Retype(GameDriver& d, const std::string& box, const std::string& text) {
    ASSERT_TRUE(d.type(box, "")) << d.lastError();
    for (int i = 0; i < 64; ++i) d.scene().input().pressBackspace();
    d.frames(2);
    ASSERT_TRUE(d.type(box, text)) << d.lastError();
  }

  // New game, a typed referral code, confirm.
  static void EnterReferralCode(GameDriver& d, const std::string& code) {
    ASSERT_TRUE(d.tap("#FirstEntryNewGame"));
    d.tick(0.6);
    Retype(d, "#ReferralCodeBox", code);
    ASSERT_TRUE(d.tap("#ReferralConfirm"));
  }

  // The e-mail saved through the profile popup; waits for the answer's panel.
  static void SaveEmail(GameDriver& d, const std::string& email, ProfilePanel expected) {
    d.game().references().profilePopup->Show();
    d.tick(0.6);
    Retype(d, "#ProfileEmailBox", email);
    ASSERT_TRUE(d.tap("#ProfileConfirm"));
    EXPECT_TRUE(d.game().loadingAndErrorPopups().loadingShown() ||
                d.game().references().profilePopup->openPanel() == expected);
    EXPECT_TRUE(ProfilePanelOpens(d, expected));
    // The profile keeps an e-mail only once the server has accepted it.
    if (expected == ProfilePanel::SaveComplete)
      EXPECT_EQ(PlayerInventory::refrence->profileData.response.email, email);
    else
      EXPECT_NE(PlayerInventory::refrence->profileData.response.email, email);
  }

  // The recovery panels as the player fills them in.
  static void AskForCode(GameDriver& d, const std::string& email) {
    ASSERT_TRUE(d.tap("#FirstEntryRecoveryButton"));
    d.tick(0.6);
    Retype(d, "#RecoveryEmailBox", email);
    ASSERT_TRUE(d.tap("#RecoveryEmailConfirm"));
  }
  static void EnterCode(GameDriver& d, const std::string& code) {
    d.tick(0.6);
    Retype(d, "#RecoveryCodeBox", code);
    ASSERT_TRUE(d.tap("#RecoveryCodeConfirm"));
  }

  test_support::GameServer server;
};

TEST_F(AccountsTest, ANewAccountIsStoredWithTheDeviceIdAndLogsInAtOnce) {
  TestServices inviter(1, Account::None);
  const ProfileData::Response first = MakeAccount(inviter);
  ASSERT_GT(first.user_id, 0);
  ASSERT_FALSE(first.ref_code.value_or("").empty());

  struct Case {
    const char* name;
    std::string code;
  } cases[] = {{"skipped", ""}, {"with the inviter's code", *first.ref_code}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServices s(2, Account::None);
    s.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
    engine::log::Capture log;
    auto d = Start(s);
    d->tick(0.6);
    if (c.code.empty()) {
      ASSERT_TRUE(d->tap("#FirstEntryNewGame"));
      ASSERT_TRUE(d->tap("#ReferralSkip"));
    } else {
      EnterReferralCode(*d, c.code);
    }
    ASSERT_TRUE(Decided(*d));
    const ProfileData::Response p = StoredProfile(s);
    EXPECT_GT(p.user_id, first.user_id);
    EXPECT_EQ(p.username.value_or("").rfind("kv", 0), 0u);
    EXPECT_FALSE(p.ref_code.value_or("").empty());
    EXPECT_EQ(p.password, s.device.id);
    EXPECT_EQ(p.agent_ref_code.value_or(""), c.code);
    // Logged in at once: a new player plays offline, the machine hidden;
    // the login proves the connection the tutorial's online phases wait for.
    EXPECT_TRUE(d->game().serviceManager()._token.has_value());
    EXPECT_TRUE(d->game().serviceManager().connectedToInternet);
    EXPECT_EQ(s.push.userId, "Kalvor_" + std::to_string(p.user_id));
    EXPECT_EQ(d->game().gameManager().mode(), Mode::Offline);
    EXPECT_FALSE(d->find("#MachineButton")->activeSelf());
    EXPECT_FALSE(FirstEntry(*d).shown());
    EXPECT_FALSE(d->game().loadingAndErrorPopups().loadingShown());
    EXPECT_TRUE(d->reachMainMenu());
    EXPECT_TRUE(log.contains(R"("agent_ref_code":")" + c.code + R"(","status":1})"));
    EXPECT_FALSE(log.contains(s.device.id)) << "the password reached the log";
  }
}

// A refused creation opens the referral error box; a server gone silent
// plays offline on a local profile instead (no way out was left before).
TEST_F(AccountsTest, AFailedCreationShowsTheReferralErrorBoxAndLogsNothingIn) {
  struct Case {
    const char* name;
    bool stopServer;
    std::string code;
  } cases[] = {{"an unknown inviter code", false, "ZZZZZZ"}, {"no server", true, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServices s(1, Account::None);
    engine::log::Capture log;
    auto d = Start(s);
    d->tick(0.6);
    if (c.stopServer) server.stop();
    if (c.code.empty()) {
      ASSERT_TRUE(d->tap("#FirstEntryNewGame"));
      ASSERT_TRUE(d->tap("#ReferralSkip"));
    } else {
      EnterReferralCode(*d, c.code);
    }
    EnterReferralPopup& referral = *d->game().references().enterReferralPopup;
    if (c.stopServer) {
      ASSERT_TRUE(Decided(*d));
      EXPECT_EQ(d->game().gameManager().mode(), Mode::Offline);
      EXPECT_FALSE(referral.errorBoxShown());
      EXPECT_EQ(s.prefs.getInt(TagsAndPrefs::LocalProfile), 1);
    } else {
      ASSERT_TRUE(d->runUntil([&] { return referral.errorBoxShown(); }, 15));
      EXPECT_EQ(d->game().gameManager().mode(), Mode::Starting);
      EXPECT_FALSE(s.prefs.hasKey(TagsAndPrefs::LocalProfile));
    }
    EXPECT_EQ(StoredProfile(s).user_id, 0);
    EXPECT_TRUE(StoredProfile(s).ref_code.value_or("").empty());
    EXPECT_FALSE(log.contains("/token/"));
  }
}

TEST_F(AccountsTest, TheLoginChoosesTheModeAndItsFollowUpsByTutorialPhase) {
  struct Case {
    int phase;
    Mode mode;
    bool machine;
    int followUps;
  } cases[] = {
      {10, Mode::Offline, false, 2}, {11, Mode::Online, true, 2}, {12, Mode::Online, true, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("phase " + std::to_string(c.phase));
    TestServices s(1, Account::None);
    const ProfileData::Response p = MakeAccount(s);
    ASSERT_GT(p.user_id, 0);
    s.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
    s.prefs.setString(TagsAndPrefs::TutorialProgressData, Progress(c.phase));
    // A ledger with an entry, so that the sync has something to send.
    s.prefs.setString(
        TagsAndPrefs::UnbalancedData,
        R"({"data":[{"user_id":)" + std::to_string(p.user_id) +
            R"(,"asset_id":6947,"qty":40,"qty_used":0}],"next_service":null,"user_id":)" +
            std::to_string(p.user_id) + "}");
    s.push = engine::LoggingPush{};
    engine::log::Capture log;
    auto d = Start(s);
    ASSERT_TRUE(Decided(*d));
    EXPECT_EQ(d->game().gameManager().mode(), c.mode);
    EXPECT_TRUE(d->game().serviceManager().connectedToInternet);
    EXPECT_TRUE(d->game().serviceManager()._token.has_value());
    d->frames(1);
    EXPECT_TRUE(d->game().mapController().connectedToInternet());
    EXPECT_EQ(FollowUps(log), c.followUps);
    EXPECT_EQ(s.push.userId, "Kalvor_" + std::to_string(p.user_id));
    ASSERT_EQ(s.push.tags.size(), 1u);
    EXPECT_EQ(s.push.tags[0].first, "Kalvor");
    // The version goes as a JSON string; the password never reaches the log.
    EXPECT_TRUE(log.contains(R"(Sending : {"username":")" + *p.username + R"(","password":)"));
    EXPECT_TRUE(log.contains(R"("version":"15"})"));
    EXPECT_FALSE(log.contains(s.device.id));
    EXPECT_TRUE(d->reachMainMenu());
    EXPECT_EQ(d->find("#MachineButton")->activeSelf(), c.machine);
    // Every player with an account uploads the snapshot after the login,
    // whatever the phase, so a recovery never brings back an older game.
    EXPECT_TRUE(log.contains("Called (post) : " + d->game().serviceManager().baseAPI_URL +
                             ":7000/api/user_game_progress/"));
  }
}

TEST_F(AccountsTest, ARefusedLoginOrAProfileWithoutUserNamePlaysOffline) {
  struct Case {
    const char* name;
    bool storedAccount;  // the harness's account, unknown to this server
    bool login;
  } cases[] = {{"unknown account", true, true}, {"own code, no user name", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServices s(1, c.storedAccount ? Account::Stored : Account::None);
    if (!c.storedAccount)
      s.prefs.setString(TagsAndPrefs::profileData,
                        R"({"response":{"user_id":5,"ref_code":"ABCDEF"}})");
    engine::log::Capture log;
    auto d = Start(s);
    ASSERT_TRUE(Decided(*d));
    EXPECT_EQ(d->game().gameManager().mode(), Mode::Offline);
    EXPECT_TRUE(d->game().serviceManager().connectedToInternet);
    EXPECT_FALSE(d->game().serviceManager()._token.has_value());
    EXPECT_EQ(log.contains("/token/"), c.login);
    EXPECT_FALSE(log.contains("get_all_asset_info"));
    EXPECT_TRUE(d->reachMainMenu());
  }
}

TEST_F(AccountsTest, TheProfileUpdateShowsWhatTheServerAnswered) {
  TestServices taken(1, Account::None);
  MakeAccount(taken);
  {
    auto d = Start(taken);
    ASSERT_TRUE(Decided(*d));
    SaveEmail(*d, "taken@kalvor.test", ProfilePanel::SaveComplete);
  }
  struct Case {
    const char* email;
    ProfilePanel panel;
  } cases[] = {{"taken@kalvor.test", ProfilePanel::EmailValidationError},
               // The server refuses it (400): never reported as saved.
               {"no-at-sign", ProfilePanel::SaveError},
               {"mine@kalvor.test", ProfilePanel::SaveComplete}};
  TestServices s(2, Account::None);
  MakeAccount(s);
  auto d = Start(s);
  ASSERT_TRUE(Decided(*d));
  d->tick(1);  // the login's own snapshot upload has gone
  for (const Case& c : cases) {
    SCOPED_TRACE(c.email);
    engine::log::Capture log;
    SaveEmail(*d, c.email, c.panel);
    EXPECT_TRUE(log.contains("Updating player profile ..."));
    // Only a saved e-mail uploads the snapshot.
    EXPECT_EQ(log.contains("user_game_progress"), c.panel == ProfilePanel::SaveComplete);
    d->game().references().profilePopup->Hide();
    d->tick(1);
  }
}

// A first start without the server plays offline on a local profile, and
// says so; a later start that reaches the server makes the account, and
// what was earned in between reaches it through the ledger.
TEST_F(AccountsTest, AFirstStartWithoutTheServerPlaysOfflineAndMakesTheAccountLater) {
  TestServices s(1, Account::None);
  s.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
  {
    GameOptions o = Options();
    {
      // An address where nothing listens any more: the server is out of reach.
      engine::test_support::LoopbackServer gone([](httplib::Server&) {}, 7000);
      o.serverUrl = "http://" + gone.host();
    }
    GameDriver d(s, o);
    d.game().serviceManager().http().setPumpWaitMillis(5);
    d.tick(0.6);
    ASSERT_EQ(FirstEntry(d).openPanel(), FirstPanel::NewGame);
    ASSERT_TRUE(d.tap("#FirstEntryNewGame")) << d.lastError();
    d.tick(0.6);
    ASSERT_TRUE(d.tap("#ReferralSkip")) << d.lastError();
    ASSERT_TRUE(Decided(d));
    EXPECT_EQ(d.game().gameManager().mode(), Mode::Offline);
    EXPECT_FALSE(FirstEntry(d).shown());
    EXPECT_FALSE(d.game().references().enterReferralPopup->shown());
    ASSERT_EQ(d.game().loadingAndErrorPopups().openErrorBoxes(), 1);
    EXPECT_NE(d.find("#Content")->text()->text.find("بدون اتصال"), std::string::npos);
    EXPECT_EQ(s.prefs.getInt(TagsAndPrefs::LocalProfile), 1);
    ASSERT_TRUE(d.reachMainMenu());
    ItemManager::Increase(AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin)->PlayerAsset, 40,
                          "Test");
  }
  engine::log::Capture log;
  auto d = Start(s);
  ASSERT_TRUE(Decided(*d));
  // No popup this time: the account is made and logged in.
  EXPECT_FALSE(FirstEntry(*d).shown());
  const ProfileData::Response made = StoredProfile(s);
  EXPECT_GT(made.user_id, 0);
  EXPECT_FALSE(made.username.value_or("").empty());
  EXPECT_FALSE(s.prefs.hasKey(TagsAndPrefs::LocalProfile));
  EXPECT_TRUE(d->game().serviceManager()._token.has_value());
  ASSERT_TRUE(d->runUntil([&] { return log.contains("add_asset_to_user Response"); }, 15));
  EXPECT_TRUE(log.contains(R"("user_id":)" + std::to_string(made.user_id) +
                           R"(,"asset_id":6947,"qty":40)"));
  EXPECT_EQ(AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin)->Quantity, 40);
}

// The snapshot follows the game: a stair won, the game in the background and
// the quit each upload it; never two in flight,
// and one every 20 s at most, except at the quit.
TEST_F(AccountsTest, TheSnapshotGoesUpAfterAStairTheBackgroundAndTheQuit) {
  TestServices s(1, Account::None);
  MakeAccount(s);
  s.storePastTheIntro();
  engine::log::Capture log;
  auto d = Start(s);
  ASSERT_TRUE(Decided(*d));
  ServiceManager& online = d->game().serviceManager();
  auto uploads = [&] {
    int n = 0;
    for (const std::string& line : log.lines())
      n += line.find("user_game_progress/") != std::string::npos &&
           line.rfind("Called (post) : ", 0) == 0;
    return n;
  };
  ASSERT_TRUE(d->runUntil([&] { return uploads() == 1 && !online.snapshotInFlight(); }, 15));

  d->game().references().towerAndStairHandler->IncreaseCurrentStair();
  const int stair = d->game().progress().playerProgress.CurrentStairNumber;
  online.OnApplicationFocus(false);
  online.OnApplicationFocus(false);
  d->tick(5);
  EXPECT_EQ(uploads(), 1);  // within the gap: one upload waits for all three
  ASSERT_TRUE(d->runUntil([&] { return uploads() == 2 && !online.snapshotInFlight(); }, 30));
  d->tick(1);
  EXPECT_EQ(uploads(), 2);
  std::string last;
  for (const std::string& line : log.lines())
    if (line.find("\"other_settings\"") != std::string::npos) last = line;
  EXPECT_NE(last.find(R"(\"CurrentStairNumber\":)" + std::to_string(stair) + "}"),
            std::string::npos)
      << last;

  online.OnApplicationQuit();  // the last chance: the gap does not hold it
  EXPECT_TRUE(online.snapshotInFlight());
  EXPECT_EQ(uploads(), 3);
  online.OnApplicationFocus(false);  // not a second one beside it
  d->frames(2);
  EXPECT_EQ(uploads(), 3);
}

// Device A plays, saves its e-mail (the snapshot goes up); device B restores
// it with the mailed code, quits, and logs in as A at its next start.
TEST_F(AccountsTest, ARecoveryRestoresTheWholeGameOnAnotherDevice) {
  TestServices a(1, Account::None);
  const ProfileData::Response account = MakeAccount(a);
  ASSERT_GT(account.user_id, 0);
  a.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
  a.prefs.setInt(TagsAndPrefs::ThePlayerVoted, 1);
  a.prefs.setString(TagsAndPrefs::TutorialProgressData, Progress(11));
  a.prefs.setString(
      TagsAndPrefs::MapData,
      R"({"MapData":[{"mapId":0,"lastActivePoint":3,"maxStars":6,"requireStars":4,"claimedStars":2,"pointConditions":[]}]})");
  a.prefs.setString(
      TagsAndPrefs::ProgressData,
      R"({"StairsProgressDatas":[{"StairNumber":0,"TotalStar":6,"ClaimedStar":2}],"CurrentTowerIndex":0,"CurrentStairIndex":1,"CurrentStairNumber":2})");
  a.prefs.setString(TagsAndPrefs::WakpadProgressData,
                    R"([{"PreviousClaimedStar":1,"MapId":0,"PointId":4,"ClaimedStar":2}])");
  const std::string email = "player.a@kalvor.test";
  {
    auto d = Start(a);
    ASSERT_TRUE(Decided(*d));
    ASSERT_EQ(d->game().gameManager().mode(), Mode::Online);
    ItemManager::Increase(AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin)->PlayerAsset, 275,
                          "Test");
    ItemManager::Decrease(AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin)->PlayerAsset, 25,
                          "Test");
    SaveEmail(*d, email, ProfilePanel::SaveComplete);
  }
  std::map<std::string, std::string> stored;
  for (std::string_view key : kRestoredKeys) stored[std::string(key)] = a.prefs.getString(key);
  ASSERT_NE(stored["inventoryData"].find("\"Quantity\":250"), std::string::npos);
  ASSERT_FALSE(stored["UnbalancedData"].empty());

  TestServices b(2, Account::None);
  engine::log::Capture log;
  auto d = Start(b);
  d->tick(0.6);
  ASSERT_EQ(FirstEntry(*d).openPanel(), FirstPanel::NewGame);
  AskForCode(*d, email);
  ASSERT_TRUE(PanelOpens(*d, FirstPanel::EnterCode));
  const std::string code = LastRecoveryCode(server.dataDir() / "outbox.log");
  ASSERT_EQ(code.size(), 8u);
  EnterCode(*d, code);
  ASSERT_TRUE(PanelOpens(*d, FirstPanel::RecoveryComplete));

  for (std::string_view key : kRestoredKeys) {
    if (key == TagsAndPrefs::profileData) continue;
    EXPECT_EQ(b.prefs.getString(key), stored[std::string(key)]) << key;
  }
  const ProfileData::Response restored = StoredProfile(b);
  EXPECT_EQ(restored.user_id, account.user_id);
  EXPECT_EQ(restored.username, account.username);
  EXPECT_EQ(restored.ref_code, account.ref_code);
  EXPECT_EQ(restored.email, email);
  EXPECT_EQ(restored.password, code);
  EXPECT_EQ(b.prefs.getInt(TagsAndPrefs::IntroPlayed), 1);
  EXPECT_EQ(b.prefs.getInt(TagsAndPrefs::ThePlayerVoted), 1);
  for (const std::string& line : log.lines())
    EXPECT_EQ(line.find(code), std::string::npos) << "the code reached the log: " << line;

  // The records in play are the restored ones: the save at quit keeps them.
  ASSERT_TRUE(d->tap("#RecoveryCompleteClose"));
  EXPECT_TRUE(b.device.quitRequested);
  d->game().serviceManager().OnApplicationQuit();
  EXPECT_EQ(b.prefs.getString(TagsAndPrefs::inventoryData), stored["inventoryData"]);
  EXPECT_EQ(b.prefs.getString(TagsAndPrefs::UnbalancedData), stored["UnbalancedData"]);
  d.reset();

  log.clear();
  auto again = Start(b);
  ASSERT_TRUE(Decided(*again));
  EXPECT_EQ(again->game().gameManager().mode(), Mode::Online);
  EXPECT_TRUE(again->game().serviceManager()._token.has_value());
  EXPECT_TRUE(log.contains(R"(Sending : {"username":")" + *account.username + "\""));
  EXPECT_EQ(b.push.userId, "Kalvor_" + std::to_string(account.user_id));
  EXPECT_TRUE(again->reachMainMenu());
  again.reset();

  // Device A's next start: its login is refused, and the player is told
  // where the game went instead of being left offline without a word.
  auto old = Start(a);
  ASSERT_TRUE(Decided(*old));
  EXPECT_EQ(old->game().gameManager().mode(), Mode::Offline);
  EXPECT_EQ(old->game().loadingAndErrorPopups().openErrorBoxes(), 1);
  EXPECT_NE(old->find("#Content"), nullptr);
  EXPECT_NE(old->find("#Content")->text()->text.find("دستگاه دیگری"), std::string::npos);
}

// The store refuses the restored texts: the device keeps its old game whole,
// the two flags set before the texts included, and the player is told.
TEST_F(AccountsTest, ARestoreTheStoreRefusesLeavesTheOldGameWhole) {
  TestServices a(1, Account::None);
  MakeAccount(a);
  const std::string email = "player.f@kalvor.test";
  {
    auto d = Start(a);
    ASSERT_TRUE(Decided(*d));
    SaveEmail(*d, email, ProfilePanel::SaveComplete);
  }
  TestServices b(2, Account::None);
  b.prefs.setString(TagsAndPrefs::TutorialProgressData, Progress(3));
  std::map<std::string, std::string> before;
  for (std::string_view key : kRestoredKeys) before[std::string(key)] = b.prefs.getString(key);
  auto d = Start(b);
  d->tick(0.6);
  AskForCode(*d, email);
  ASSERT_TRUE(PanelOpens(*d, FirstPanel::EnterCode));
  b.prefs.refuseGroups(true);
  EnterCode(*d, LastRecoveryCode(server.dataDir() / "outbox.log"));
  ASSERT_TRUE(PanelOpens(*d, FirstPanel::ServerError));
  for (std::string_view key : kRestoredKeys)
    EXPECT_EQ(b.prefs.getString(key), before[std::string(key)]) << key;
  EXPECT_FALSE(b.prefs.hasKey(TagsAndPrefs::IntroPlayed));
  EXPECT_FALSE(b.prefs.hasKey(TagsAndPrefs::ThePlayerVoted));
  EXPECT_FALSE(b.device.quitRequested);
}

TEST_F(AccountsTest, AWrongAddressOrCodeTakesThePlayerBack) {
  TestServices a(1, Account::None);
  MakeAccount(a);
  const std::string email = "player.c@kalvor.test";
  {
    auto d = Start(a);
    ASSERT_TRUE(Decided(*d));
    SaveEmail(*d, email, ProfilePanel::SaveComplete);
  }
  TestServices b(2, Account::None);
  auto d = Start(b);
  d->tick(0.2);
  AskForCode(*d, "nobody@kalvor.test");
  ASSERT_TRUE(PanelOpens(*d, FirstPanel::EmailNotFound));
  d->tick(0.6);
  ASSERT_TRUE(d->tap("#EmailNotFoundClose"));
  ASSERT_EQ(FirstEntry(*d).openPanel(), FirstPanel::Recovery);
  d->tick(0.6);
  Retype(*d, "#RecoveryEmailBox", email);
  ASSERT_TRUE(d->tap("#RecoveryEmailConfirm"));
  ASSERT_TRUE(PanelOpens(*d, FirstPanel::EnterCode));
  engine::log::Capture log;
  EnterCode(*d, "00000000");
  ASSERT_TRUE(PanelOpens(*d, FirstPanel::ConfirmCodeError));
  EXPECT_TRUE(log.contains("Error is : "));
  EXPECT_FALSE(log.contains("/token/"));
  EXPECT_EQ(StoredProfile(b).user_id, 0);
  EXPECT_EQ(b.prefs.getInt(TagsAndPrefs::IntroPlayed, -1), -1);
}

// A snapshot whose texts are not the records of their keys (put there by
// another client of the account) is refused whole: device B keeps its store.
TEST_F(AccountsTest, ASnapshotThatDoesNotReadLeavesTheStoreUntouched) {
  TestServices a(1, Account::None);
  const ProfileData::Response account = MakeAccount(a);
  const std::string email = "player.d@kalvor.test";
  std::string access;
  {
    auto d = Start(a);
    ASSERT_TRUE(Decided(*d));
    SaveEmail(*d, email, ProfilePanel::SaveComplete);
    access = d->game().serviceManager()._token->access;
  }
  const std::string profile = a.prefs.getString(TagsAndPrefs::profileData);
  struct Case {
    const char* name;
    std::string otherSettings;
  } cases[] = {
      {"a map that is no record", R"({"profile":)" + profile + R"(,"map":"not a record"})"},
      {"an inventory of the wrong shape", R"({"profile":)" + profile + R"(,"inventory":"[1,2]"})"},
      {"no profile", R"({"inventory":""})"},
      {"another account's profile",
       R"({"profile":{"response":{"user_id":999,"username":"kvother","ref_code":"OTHER1"}}})"},
      {"a profile without its user name", R"({"profile":{"response":{"user_id":)" +
                                              std::to_string(account.user_id) +
                                              R"(,"ref_code":"OTHER1"}}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Client http(server.host(), 7000);
    httplib::Headers auth{{"Authorization", "Bearer " + access}};
    const std::string body = R"({"id":0,"user_id":)" + std::to_string(account.user_id) +
                             R"(,"other_settings":)" + c.otherSettings + "}";
    auto put = http.Post("/api/user_game_progress/", auth, body, "application/json");
    ASSERT_TRUE(put);
    ASSERT_EQ(put->status, 200) << put->body;

    TestServices b(2, Account::None);
    b.prefs.setString(TagsAndPrefs::MapData, R"({"MapData":[]})");
    b.prefs.setString(TagsAndPrefs::inventoryData, "");
    std::map<std::string, std::string> before;
    for (std::string_view key : kRestoredKeys) before[std::string(key)] = b.prefs.getString(key);
    engine::log::Capture log;
    auto d = Start(b);
    d->tick(0.2);
    d->game().serviceManager().SendEmailToRecoverUserProgress(email);
    ASSERT_TRUE(PanelOpens(*d, FirstPanel::EnterCode));
    d->game().serviceManager().SendCodeToGetUserId(
        email, LastRecoveryCode(server.dataDir() / "outbox.log"));
    ASSERT_TRUE(PanelOpens(*d, FirstPanel::ServerError));
    EXPECT_TRUE(log.contains("The recovered progress is not stored: "));
    for (std::string_view key : kRestoredKeys)
      EXPECT_EQ(b.prefs.getString(key), before[std::string(key)]) << key;
    EXPECT_FALSE(b.prefs.hasKey(TagsAndPrefs::IntroPlayed));
    EXPECT_FALSE(b.device.quitRequested);
    // The code is now the account's password: the next case logs in with it.
    access = d->game().serviceManager()._token->access;
  }
}

// ---- a store the game cannot read: the recovery by e-mail from its message

class DamagedStoreTest : public AccountsTest {
 protected:
  using State = DamagedStoreRecovery::State;
  DamagedStoreTest() {
    std::ofstream(dir / "prefs.sqlite3", std::ios::binary) << damaged;
    OpenStore();
  }
  void OpenStore() {
    store.reset();
    store = engine::openSqlitePrefs(dir.path());
    device.store = store.get();
  }
  std::unique_ptr<GameDriver> StartDamaged(bool offline = false) {
    GameOptions o = Options();
    o.offline = offline;
    auto d = std::make_unique<GameDriver>(device, o);
    d->game().serviceManager().http().setPumpWaitMillis(5);
    return d;
  }
  static const DamagedStoreRecovery& Recovery(GameDriver& d) { return *d.game().storeRecovery(); }
  static bool Reaches(GameDriver& d, State state) {
    return d.runUntil([&] { return Recovery(d).state() == state; }, 20);
  }
  std::string File(const std::string& name) const {
    return engine::files::readAll(dir / name).value_or("<none>");
  }
  // The damaged file in its place as it was, nothing of a recovery beside it.
  void ExpectDamagedInPlace() {
    EXPECT_EQ(File("prefs.sqlite3"), damaged);
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.damaged-1.sqlite3"));
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.recovery"));
  }

  const std::string damaged = std::string(4096, 'G');
  engine::test_support::TempDir dir;
  std::unique_ptr<engine::PrefsStore> store;
  TestServices device{2, Account::None};
};

TEST_F(DamagedStoreTest, TheRecoveryByEmailRestoresTheGameBesideTheDamagedFile) {
  TestServices a(1, Account::None);
  const ProfileData::Response account = MakeAccount(a);
  a.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
  a.prefs.setString(TagsAndPrefs::TutorialProgressData, Progress(13));
  a.prefs.setString(
      TagsAndPrefs::ProgressData,
      R"({"StairsProgressDatas":[{"StairNumber":1,"TotalStar":6,"ClaimedStar":2}],"CurrentTowerIndex":0,"CurrentStairIndex":0,"CurrentStairNumber":1})");
  const std::string email = "damaged.store@kalvor.test";
  {
    auto d = Start(a);
    ASSERT_TRUE(Decided(*d));
    ItemManager::Increase(AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin)->PlayerAsset, 120,
                          "Test");
    SaveEmail(*d, email, ProfilePanel::SaveComplete);
  }
  std::map<std::string, std::string> saved;
  for (std::string_view key : kRestoredKeys) saved[std::string(key)] = a.prefs.getString(key);

  engine::log::Capture log;
  auto d = StartDamaged();
  ASSERT_NE(d->game().storeRecovery(), nullptr);
  ASSERT_TRUE(Reaches(*d, State::Offered));
  const StartFaultScreen* screen = d->game().startFault();
  ASSERT_NE(screen, nullptr);
  EXPECT_NE(screen->text().find(StartFaultScreen::kDamagedStoreText), std::string::npos);
  EXPECT_EQ(screen->note(), DamagedStoreRecovery::kOfferNote);
  ASSERT_TRUE(d->tap("#StartFaultAction")) << d->lastError();
  // The recovery alone, on a fresh store; the damaged file kept under its own name.
  ASSERT_TRUE(PanelOpens(*d, FirstPanel::Recovery));
  EXPECT_TRUE(FirstEntry(*d).recoveryOnly());
  EXPECT_EQ(File("prefs.damaged-1.sqlite3"), damaged);
  EXPECT_TRUE(std::filesystem::exists(dir / "prefs.recovery"));
  d->tick(0.6);
  Retype(*d, "#RecoveryEmailBox", email);
  ASSERT_TRUE(d->tap("#RecoveryEmailConfirm"));
  ASSERT_TRUE(PanelOpens(*d, FirstPanel::EnterCode));
  EnterCode(*d, LastRecoveryCode(server.dataDir() / "outbox.log"));
  ASSERT_TRUE(PanelOpens(*d, FirstPanel::RecoveryComplete));
  for (std::string_view key : kRestoredKeys) {
    if (key == TagsAndPrefs::profileData) continue;
    EXPECT_EQ(store->getString(key), saved[std::string(key)]) << key;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "prefs.recovery"));
  ASSERT_TRUE(d->tap("#RecoveryCompleteClose"));
  EXPECT_TRUE(device.device.quitRequested);
  d.reset();
  // No account was made on this road, and the first-entry popup never offered one.
  EXPECT_FALSE(log.contains("create_user"));
  EXPECT_FALSE(log.contains("Sending : {\"data\":{\"password\""));

  // The next start is the recovered game, online; the damaged file stays aside.
  OpenStore();
  EXPECT_EQ(store->unusableReason(), "");
  auto again = StartDamaged();
  EXPECT_EQ(again->game().storeRecovery(), nullptr);
  ASSERT_TRUE(Decided(*again));
  EXPECT_EQ(again->game().gameManager().mode(), Mode::Online);
  EXPECT_EQ(StoredProfile(device).user_id, 0);  // the memory store of the test is not the game's
  EXPECT_EQ(PlayerInventory::refrence->profileData.response.user_id, account.user_id);
  EXPECT_EQ(AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin)->Quantity, 120);
  EXPECT_EQ(File("prefs.damaged-1.sqlite3"), damaged);
}

TEST_F(DamagedStoreTest, AGivenUpOrCutShortRecoveryPutsTheDamagedFileBack) {
  {
    // Offline the message says the recovery needs the connection, and offers nothing.
    auto d = StartDamaged(/*offline=*/true);
    ASSERT_TRUE(Reaches(*d, State::Offline));
    EXPECT_EQ(d->game().startFault()->note(), DamagedStoreRecovery::kOfflineNote);
    EXPECT_FALSE(d->game().startFault()->offered());
    d->tick(12);
    EXPECT_EQ(Recovery(*d).state(), State::Offline);
    ExpectDamagedInPlace();
  }
  engine::log::Capture log;
  auto d = StartDamaged();
  ASSERT_TRUE(Reaches(*d, State::Offered));
  ASSERT_TRUE(d->tap("#StartFaultAction"));
  ASSERT_TRUE(PanelOpens(*d, FirstPanel::Recovery));
  // Closing the e-mail panel gives the recovery up: the message again, not a new game.
  d->tick(0.6);
  ASSERT_TRUE(d->tap("#RecoveryEmailClose"));
  d->frames(2);
  EXPECT_FALSE(FirstEntry(*d).shown());
  ExpectDamagedInPlace();
  EXPECT_TRUE(log.contains("the recovery is given up"));
  ASSERT_TRUE(Reaches(*d, State::Offered));
  // A wrong address, then a server error, lead back to the message the same way.
  ASSERT_TRUE(d->tap("#StartFaultAction"));
  ASSERT_TRUE(PanelOpens(*d, FirstPanel::Recovery));
  d->game().references().firstEntryPopup->ShowPanel(FirstPanel::ServerError);
  d->tick(0.6);
  ASSERT_TRUE(d->tap("#ServerErrorClose"));
  d->frames(2);
  ExpectDamagedInPlace();
  ASSERT_TRUE(Reaches(*d, State::Offered));
  // Stopped in the middle of a recovery: the next start puts the damaged file back.
  ASSERT_TRUE(d->tap("#StartFaultAction"));
  ASSERT_TRUE(PanelOpens(*d, FirstPanel::Recovery));
  EXPECT_EQ(File("prefs.damaged-1.sqlite3"), damaged);
  d.reset();
  OpenStore();
  EXPECT_NE(store->unusableReason(), "");
  ExpectDamagedInPlace();
  auto next = StartDamaged();
  ASSERT_TRUE(Reaches(*next, State::Offered));
  EXPECT_FALSE(FirstEntry(*next).shown());
}

// Replies the real server never gives: "error" inside an otherwise valid
// record still makes a recovery step a failure.
TEST(RecoveryRepliesTest, AReplyHoldingTheWordErrorIsAFailure) {
  std::atomic<int> tokenRequests{0};
  engine::test_support::LoopbackServer fake(
      [&](httplib::Server& s) {
        s.Post("/api/recover_user_req/", [](const httplib::Request&, httplib::Response& r) {
          r.set_content(R"({"response":"recovery code sent","user_email":"error@kalvor.test"})",
                        "application/json");
        });
        s.Post("/api/recover_user_confirm/", [](const httplib::Request&, httplib::Response& r) {
          r.set_content(
              R"({"data":{"user_id":7,"name":"kverrorname1","email":"a@kalvor.test","confirm_code":"12345678"}})",
              "application/json");
        });
        s.Post("/api/token/", [&](const httplib::Request&, httplib::Response& r) {
          ++tokenRequests;
          r.set_content(R"({"refresh":"r","access":"a","user_id":7})", "application/json");
        });
      },
      7000);
  TestServices s(1, Account::None);
  GameOptions o = GameDriver::quickOptions();
  o.offline = false;
  o.serverUrl = "http://" + fake.host();
  GameDriver d(s, o);
  d.game().serviceManager().http().setPumpWaitMillis(5);
  FirstEntryPopup& popup = *d.game().references().firstEntryPopup;
  d.tick(0.2);
  d.game().serviceManager().SendEmailToRecoverUserProgress("error@kalvor.test");
  ASSERT_TRUE(d.runUntil([&] { return popup.openPanel() == FirstPanel::ServerError; }, 15));
  popup.ShowPanel(FirstPanel::EnterCode);
  d.game().serviceManager().SendCodeToGetUserId("a@kalvor.test", "12345678");
  ASSERT_TRUE(d.runUntil([&] { return popup.openPanel() == FirstPanel::ServerError; }, 15));
  d.tick(1);
  EXPECT_EQ(tokenRequests.load(), 0);
  EXPECT_EQ(StoredProfile(s).user_id, 0);
}

// What the game sends, byte for byte: the keys, their order and their types
// are what the server reads. A loopback server keeps every body.
TEST(AccountBodiesTest, EveryAccountRequestSendsItsExactBody) {
  std::mutex m;
  std::vector<std::pair<std::string, std::string>> seen;  // path, body
  auto keep = [&](const httplib::Request& req) {
    std::lock_guard lock(m);
    seen.emplace_back(req.path, req.body);
  };
  engine::test_support::LoopbackServer fake(
      [&](httplib::Server& s) {
        auto reply = [&](const char* path, const char* body) {
          s.Post(path, [&, body](const httplib::Request& req, httplib::Response& r) {
            keep(req);
            r.set_content(body, "application/json");
          });
        };
        // A profile that names no account: a failed creation.
        reply("/api/create_user/", R"({"response":{"user_id":0,"username":"kvnobody"}})");
        reply("/api/token/", R"({"refresh":"r","access":"a","user_id":5})");
        reply("/api/user_game_progress/", R"({"response":"saved"})");
        reply("/api/recover_user_req/", R"({"response":"sent"})");
        reply("/api/recover_user_confirm/",
              R"({"data":{"user_id":5,"name":"kvuser","confirm_code":"12345678"}})");
        s.Put("/api/upd_user/", [&](const httplib::Request& req, httplib::Response& r) {
          keep(req);
          r.set_content(R"({"response":"updated"})", "application/json");
        });
      },
      7000);
  TestServices services(1, Account::None);
  GameOptions o = GameDriver::quickOptions();
  o.offline = false;
  o.serverUrl = "http://" + fake.host();
  GameDriver d(services, o);
  ServiceManager& service = d.game().serviceManager();
  service.http().setPumpWaitMillis(5);
  d.tick(0.2);
  auto bodyOf = [&](const std::string& path, std::size_t nth) -> std::string {
    d.runUntil(
        [&] {
          std::lock_guard lock(m);
          std::size_t n = 0;
          for (const auto& [p, b] : seen) n += p == path;
          return n > nth;
        },
        15);
    std::lock_guard lock(m);
    std::size_t n = 0;
    for (const auto& [p, b] : seen)
      if (p == path && n++ == nth) return b;
    return "(not sent)";
  };
  ProfileData::Response& profile = PlayerInventory::refrence->profileData.response;
  profile.name = "مریم";
  profile.agent_ref_code = "ABC123";

  service.CreateUser(true);
  EXPECT_EQ(bodyOf("/api/create_user/", 0),
            R"({"data":{"password":")" + services.device.deviceId() +
                R"(","name":"مریم","email":"","mobile":"","birth_date":"","gender":-1,)"
                R"("is_login":0,"ref_code":"","agent_ref_code":"ABC123","status":1}})");
  // "user_id" 0 is no account: the error box, and no login.
  ASSERT_TRUE(
      d.runUntil([&] { return d.game().references().enterReferralPopup->errorBoxShown(); }));
  d.tick(0.5);
  EXPECT_EQ(bodyOf("/api/token/", 0), "(not sent)");

  profile.user_id = 5;
  profile.username = "kvuser";
  profile.password = "pw-1";
  service.Login(15);
  EXPECT_EQ(bodyOf("/api/token/", 0), R"({"username":"kvuser","password":"pw-1","version":"15"})");
  ASSERT_TRUE(d.runUntil([&] { return service._token.has_value(); }));

  profile.email = "sara@kalvor.test";
  service.UpdatePlayerProfile();
  EXPECT_EQ(bodyOf("/api/upd_user/", 0),
            R"({"data":{"user_id":5,"name":"مریم","email":"sara@kalvor.test","mobile":"",)"
            R"("birth_date":""}})");
  // A saved e-mail uploads the snapshot: its keys in order, the counters 0,
  // the dates null, the stored texts as strings.
  auto snapshot = engine::parseJson(bodyOf("/api/user_game_progress/", 0));
  ASSERT_TRUE(snapshot);
  std::vector<std::string> keys, inner;
  for (auto it = snapshot->begin(); it != snapshot->end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "id", "user_id", "current_stair_number", "current_tower_number",
                      "current_point_on_map_number", "tutorial_is_complete", "tutorial_level",
                      "tutorial_step", "other_settings", "reg_date_g", "reg_date_j"}));
  for (const char* zero :
       {"id", "current_stair_number", "current_tower_number", "current_point_on_map_number",
        "tutorial_is_complete", "tutorial_level", "tutorial_step"})
    EXPECT_EQ((*snapshot)[zero], 0) << zero;
  EXPECT_EQ((*snapshot)["user_id"], 5);
  EXPECT_TRUE((*snapshot)["reg_date_g"].is_null());
  EXPECT_TRUE((*snapshot)["reg_date_j"].is_null());
  const auto& state = (*snapshot)["other_settings"];
  for (auto it = state.begin(); it != state.end(); ++it) inner.push_back(it.key());
  EXPECT_EQ(inner,
            (std::vector<std::string>{"profile", "inventory", "unbalancedData", "map", "progress",
                                      "vocabPass", "wakpad", "tutorial", "thePlayerVoted"}));
  EXPECT_TRUE(state["profile"].is_object());
  EXPECT_TRUE(state["inventory"].is_string());
  EXPECT_EQ(state["inventory"], services.prefs.getString(TagsAndPrefs::inventoryData));
  EXPECT_EQ(state["map"], "");  // never stored: empty text
  EXPECT_EQ(state["thePlayerVoted"], 0);

  service.SendEmailToRecoverUserProgress("sara@kalvor.test");
  EXPECT_EQ(bodyOf("/api/recover_user_req/", 0), R"({"data":{"user_email":"sara@kalvor.test"}})");
  service.SendCodeToGetUserId("sara@kalvor.test", "12345678");
  EXPECT_EQ(bodyOf("/api/recover_user_confirm/", 0),
            R"({"data":{"user_email":"sara@kalvor.test","confirm_code":"12345678"}})");
  // The recovery login: the found name and the code, no "version".
  EXPECT_EQ(bodyOf("/api/token/", 1), R"({"username":"kvuser","password":"12345678"})");
}

// The e-mail is stored on the account but the snapshot upload fails in
// transport: the player is told the save failed (the game cannot be restored
// yet) instead of waiting under the loading overlay for good.
TEST(ProfileRepliesTest, AnUploadThatFailsAfterTheUpdateShowsTheSaveError) {
  std::atomic<int> uploads{0};
  engine::test_support::LoopbackServer fake(
      [&](httplib::Server& s) {
        s.Put("/api/upd_user/", [](const httplib::Request&, httplib::Response& r) {
          r.set_content(R"({"response":"user updated"})", "application/json");
        });
        // Answers only when the server goes: the game's 10 s time-out ends it first.
        s.Post("/api/user_game_progress/", [&](const httplib::Request&, httplib::Response& r) {
          ++uploads;
          fake.gate().wait();
          r.set_content("{}", "application/json");
        });
      },
      7000);
  TestServices s;
  GameOptions o = GameDriver::quickOptions();
  o.offline = false;
  o.serverUrl = "http://" + fake.host();
  GameDriver d(s, o);
  d.game().serviceManager().http().setPumpWaitMillis(5);
  d.game().serviceManager()._token = Token{"r", "a"};
  ProfilePopup& popup = *d.game().references().profilePopup;
  popup.Show();
  d.tick(0.5);
  engine::log::Capture log;
  ASSERT_TRUE(d.type("#ProfileEmailBox", "sara@kalvor.test")) << d.lastError();
  ASSERT_TRUE(d.tap("#ProfileConfirm")) << d.lastError();
  ASSERT_TRUE(d.runUntil([&] { return popup.openPanel() == ProfilePanel::SaveError; }, 15));
  EXPECT_EQ(uploads.load(), 1);
  EXPECT_TRUE(log.contains("Not Saved"));
  EXPECT_TRUE(log.contains("connection is weak or interrupted"));
  ASSERT_TRUE(d.tap("#ProfileSaveErrorClose")) << d.lastError();
  d.tick(0.5);
  EXPECT_FALSE(d.game().loadingAndErrorPopups().loadingShown());
}

// An e-mail the server refuses never reaches the profile: the next profile
// update sends the e-mail the account had; an accepted one is kept.
TEST(ProfileRepliesTest, ARefusedEmailIsNotKeptAndAnAcceptedOneIs) {
  std::vector<std::string> bodies;
  std::mutex lock;
  engine::test_support::LoopbackServer fake(
      [&](httplib::Server& s) {
        s.Put("/api/upd_user/", [&](const httplib::Request& q, httplib::Response& r) {
          std::lock_guard<std::mutex> hold(lock);
          bodies.push_back(q.body);
          if (q.body.find("taken@kalvor.test") != std::string::npos)
            r.set_content(R"({"error":"user email is duplicated"})", "application/json");
          else
            r.set_content(R"({"response":"user updated"})", "application/json");
        });
        s.Post("/api/user_game_progress/", [](const httplib::Request&, httplib::Response& r) {
          r.set_content("{}", "application/json");
        });
      },
      7000);
  TestServices s;
  GameOptions o = GameDriver::quickOptions();
  o.offline = false;
  o.serverUrl = "http://" + fake.host();
  GameDriver d(s, o);
  d.game().serviceManager().http().setPumpWaitMillis(5);
  d.game().serviceManager()._token = Token{"r", "a"};
  auto& profile = PlayerInventory::refrence->profileData.response;
  profile.user_id = 5;
  profile.email = "";
  ProfilePopup& popup = *d.game().references().profilePopup;
  popup.Show();
  d.tick(0.5);
  profile.email = "old@kalvor.test";  // the box stays empty to type into
  ASSERT_TRUE(d.type("#ProfileEmailBox", "taken@kalvor.test")) << d.lastError();
  d.submit();
  ASSERT_TRUE(
      d.runUntil([&] { return popup.openPanel() == ProfilePanel::EmailValidationError; }, 15));
  EXPECT_EQ(profile.email, "old@kalvor.test");
  EXPECT_EQ(s.prefs.getString(TagsAndPrefs::profileData).find("taken@"), std::string::npos);
  popup.Hide();
  d.tick(0.5);
  // The next update (a name, say) carries the account's e-mail, not the refused one.
  d.game().serviceManager().UpdatePlayerProfile();
  ASSERT_TRUE(d.runUntil(
      [&] {
        std::lock_guard<std::mutex> hold(lock);
        return bodies.size() == 2;
      },
      15));
  {
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_NE(bodies[1].find("old@kalvor.test"), std::string::npos) << bodies[1];
  }
  d.tick(0.5);
  d.game().serviceManager().UpdatePlayerProfile("new@kalvor.test");
  ASSERT_TRUE(d.runUntil([&] { return profile.email == "new@kalvor.test"; }, 15));
  EXPECT_NE(s.prefs.getString(TagsAndPrefs::profileData).find("new@kalvor.test"),
            std::string::npos);
}

// The retry loop after a failed first probe: a probe page that comes back
// sets the runner's flag within 5 s of answering, and nothing logs in.
TEST(RetryLoopTest, ANetworkThatComesBackOnlySetsTheRunnersFlag) {
  std::atomic<bool> up{false};
  std::atomic<int> probes{0};
  engine::test_support::LoopbackServer probe([&](httplib::Server& s) {
    s.Get("/probe", [&](const httplib::Request&, httplib::Response& r) {
      ++probes;
      r.status = up ? 200 : 503;
      r.set_content("ok", "text/plain");
    });
  });
  TestServices s;
  GameOptions o = GameDriver::quickOptions();
  o.offline = false;
  o.serverUrl = "http://" + probe.host();
  o.probeUrl = probe.url() + "/probe";
  engine::log::Capture log;
  GameDriver d(s, o);
  d.game().serviceManager().http().setPumpWaitMillis(5);
  ServiceManager& runner = d.game().serviceManager();
  KalvorGameManager& manager = d.game().gameManager();
  ASSERT_TRUE(d.runUntil([&] { return manager.mode() != Mode::Starting; }, 15));
  ASSERT_EQ(manager.mode(), Mode::Offline);
  EXPECT_FALSE(runner.connectedToInternet);
  d.tick(8);
  EXPECT_FALSE(runner.connectedToInternet);
  up = true;
  const int before = probes.load();
  ASSERT_TRUE(d.runUntil([&] { return manager.connectedToInternet; }, 10));
  ASSERT_GT(probes.load(), before);
  const double answered = d.game().loop().time().elapsed();
  ASSERT_TRUE(d.runUntil([&] { return runner.connectedToInternet; }, 10));
  EXPECT_LE(d.game().loop().time().elapsed() - answered, 5.05);
  EXPECT_FALSE(manager.retryLoopRunning());
  EXPECT_EQ(manager.mode(), Mode::Offline);
  EXPECT_FALSE(log.contains("/token/"));
}

}  // namespace
}  // namespace kalvor
