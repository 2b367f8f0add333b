// Phases 11 and 12 as a player reaches them, against the real game server on
// loopback: the machine given back after the door of stair 4, its tutorial
// round, the first machine granted through the server, then the name and the
// two boards. Without a server the phases wait and the player plays on.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/json_record.h"
#include "engine/temp_dir.h"
#include "game/board/dice_controller.h"
#include "game/board/map_controller.h"
#include "game/core/kalvor_game_manager.h"
#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/enter_name_popup.h"
#include "game/online/game_server.h"
#include "game/online/service_manager.h"
#include "game/online/ui_leader_board.h"
#include "game/online/ui_magic_machine.h"
#include "game/palace/palace_controllers.h"
#include "game/records/asset_finder.h"
#include "game/records/player_inventory.h"
#include "game/records/progress_data.h"
#include "game/rewards/item_collect_popup.h"
#include "game/shell/popup_manager.h"
#include "game/shell/ui_hud.h"
#include "game/shell/ui_side_menu.h"
#include "game/testing/game_driver.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

#undef DELETE

namespace kalvor {
namespace {

constexpr int kStairFourPoints = 26;  // content/maps/stair_04.json, its door the last

using Mode = KalvorGameManager::Mode;
using Motion = PointerFingerAnimations::Motion;

std::string Progress(int phase, int step) {
  return R"({"is_complete":0,"tutorial_level":)" + std::to_string(phase) + R"(,"tutorial_step":)" +
         std::to_string(step) + "}";
}

class MachineAndBoardsTest : public ::testing::Test {
 protected:
  // 2026-03-21 12:00:00 UTC: the events below run on the server's day (1405/01/01).
  static constexpr std::int64_t kServerStart = 1774094400;

  void SetUp() override {
    services.dataDir = data.path();
    services.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
    MakeAccount();
  }
  void TearDown() override { driver.reset(); }

  GameOptions Options(bool withServer) {
    GameOptions o = GameDriver::contentOptions(KALVOR_CONTENT_DIR);
    o.offline = !withServer;
    o.serverUrl = server.url();
    return o;
  }
  // A new game on the same store; `withServer` false: no request leaves the device.
  void Start(bool withServer = true) {
    driver.reset();
    driver = std::make_unique<GameDriver>(services, Options(withServer));
    driver->game().serviceManager().http().setPumpWaitMillis(5);
  }
  // The account made on the first-entry road, as a new player makes it.
  void MakeAccount() {
    services.clearAccount();
    Start();
    driver->tick(0.6);
    ASSERT_TRUE(driver->tap("#FirstEntryNewGame")) << driver->lastError();
    ASSERT_TRUE(driver->tap("#ReferralSkip")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil(
        [this] { return driver->game().gameManager().mode() != Mode::Starting; }, 20));
    userId = PlayerInventory::refrence->profileData.response.user_id;
    ASSERT_GT(userId, 0);
    driver.reset();
  }
  void admin(std::vector<std::string> args) {
    server::Config cfg;
    cfg.dataDir = server.dataDir().string();
    cfg.now = [this] { return serverNow->load(); };
    args.insert(args.begin(), "admin");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    ASSERT_EQ(server::runAdmin(cfg, static_cast<int>(argv.size()), argv.data(), 1), 0);
  }
  // A star board and a weekly race on the server.
  void CreateEvents(bool weekly = true) {
    admin({"create-event", "--name", "stars", "--local-name", "جدول ستاره‌ها",
           "--kind", "main", "--asset", "6946", "--from", "1405/01/01", "--to", "1405/01/28"});
    if (weekly)
      admin({"create-event", "--name", "weekly", "--local-name", "مسابقه هفتگی", "--kind", "weekly",
             "--asset", "5031", "--from", "1405/01/01", "--to", "1405/01/07"});
  }
  int Served(const std::string& fragment) const {
    std::ifstream in(server.dataDir() / "access.log");
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(fragment) != std::string::npos;
    return n;
  }
  // What the server holds of `assetId` for the player (an empty ledger post
  // answers with the balances).
  int ServerBalance(int assetId) {
    std::optional<std::string> reply;
    ServiceManager& sm = driver->game().serviceManager();
    const std::string body =
        R"({"data":[],"next_service":[],"user_id":)" + std::to_string(userId) + "}";
    driver->game().loop().start(sm.DoRequest(
                                    "add_asset_to_user", body, RequestMethod::POST,
                                    [&](const std::string& r) { reply = r; }, true),
                                owner);
    EXPECT_TRUE(driver->runUntil([&] { return reply.has_value(); }, 20));
    const auto json = engine::parseJson(reply.value_or(""));
    if (!json || !json->contains("data")) return -1;
    for (const auto& entry : (*json)["data"])
      if (entry.value("asset_id", 0) == assetId) return entry.value("qty", 0);
    return 0;
  }

  Game& game() { return driver->game(); }
  LevelManager& lm() { return game().levelManager(); }
  TutorialAndDialogManager& tutorial() { return game().tutorial(); }
  UI_MagicMachine& machine() { return *game().references().magicMachine; }
  UI_LeaderBoard& boards() { return game().leaderBoard(); }
  static int Owned(std::string_view name) {
    const auto* item = AssetFinder::FindPlayerItemByName(name);
    return item ? item->Quantity : -1;
  }
  bool Phase(TutorialPhase phase, double seconds = 30) {
    return driver->runUntil([&] { return lm().tutorialPhase == phase; }, seconds);
  }
  bool OnScreen(LoadingState state, double seconds = 30) {
    return driver->runUntil(
        [&] { return lm().loadingState() == state && lm().fadesRunning() == 0; }, seconds);
  }
  // Waits for the dialog, checks who says it, and answers it.
  void Answer(int number, Speakers speaker, double seconds = 30) {
    ASSERT_TRUE(driver->runUntil(
        [&] {
          return tutorial().dialogBox().open() && !tutorial().readyForNext &&
                 tutorial().dialogNumberThatClicked == number;
        },
        seconds))
        << "dialog " << number << " (state " << static_cast<int>(lm().loadingState()) << ", popup "
        << game().popupManager().IsAnyPopupActive() << ", step " << tutorial().Step
        << ", on screen " << tutorial().dialogNumberThatClicked << ")";
    EXPECT_TRUE(tutorial().touchesBlocked()) << "dialog " << number;
    EXPECT_EQ(tutorial().dialogBox().speaker(), speaker) << "dialog " << number;
    const TutorialDialogLine* line = tutorial().dialogs.Find(number);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(driver->find("#DialogText"), nullptr);
    EXPECT_EQ(driver->find("#DialogText")->text()->text, line->text);
    ASSERT_TRUE(driver->tap("#DialogContinue")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return tutorial().readyForNext; }));
  }
  bool RingOn(std::string_view name, float scale) {
    engine::Node* target = tutorial().actionCircle().target();
    return tutorial().actionCircle().circleShown() && target && target->name() == name &&
           tutorial().actionCircle().scale() == scale;
  }
  bool FingerOn(std::string_view name, ShowDirection direction) {
    const PointerFingerAnimations& f = tutorial().pointerFinger();
    const engine::Vec2 offset = PointerFingerAnimations::Offset(direction);
    return f.motion() == Motion::Click && f.target() && f.target()->name() == name &&
           f.offset().x == offset.x && f.offset().y == offset.y;
  }
  int DialogEvents(int number) const {
    char id[64];
    std::snprintf(id, sizeof id, "Clicked_Tutorial_DialogBox:%04d", number);
    int n = 0;
    for (const auto& e : services.analytics.events)
      if (e.kind == "design" && !e.ids.empty() && e.ids[0] == id) ++n;
    return n;
  }

  // The door of stair 4 won just before the game went: phase 10 takes the
  // player back to it and ends as its victory does, on the main menu (the
  // level manager's own road to the palace in phase 10).
  void FromTheDoorOfStairFour(bool withServer = true) {
    services.prefs.setString(TagsAndPrefs::TutorialProgressData, Progress(10, 6));
    std::string conditions;
    for (int i = 0; i < kStairFourPoints; ++i)
      conditions += std::string(i ? "," : "") +
                    "{\"condition\":" + (i == kStairFourPoints - 1 ? "2" : "0") +
                    ",\"checkPoint\":" + (i == 0 ? "true" : "false") + "}";
    services.prefs.setString(
        TagsAndPrefs::MapData,
        "{\"MapData\":[{\"mapId\":4,\"lastActivePoint\":" + std::to_string(kStairFourPoints - 1) +
            ",\"maxStars\":7,\"requireStars\":3,\"claimedStars\":1,\"pointConditions\":[" +
            conditions + "]}]}");
    Start(withServer);
    ASSERT_TRUE(driver->reachMainMenu());
    ASSERT_TRUE(Phase(TutorialPhase::MagicMachine, 10));
    EXPECT_EQ(game().progress().playerProgress.CurrentStairNumber, 4);
    ASSERT_TRUE(OnScreen(LoadingState::MainMenuLoaded));
  }

  // Phase 11 played as the finger shows it, up to the collection popup.
  void PlayTheMachine() {
    EXPECT_TRUE(driver->runUntil([this] { return tutorial().touchesBlocked(); }, 3));
    Answer(41, Speakers::Kalvor_Happy);
    EXPECT_EQ(machine().productionStage(), 2);  // the tutorial's full picture
    ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }, 1));
    EXPECT_TRUE(RingOn("MachineButton", 2.0f));
    EXPECT_TRUE(FingerOn("MachineButton", ShowDirection::Bot));
    EXPECT_FALSE(tutorial().touchesBlocked());
    ASSERT_TRUE(driver->tap("#MachineButton")) << driver->lastError();
    EXPECT_EQ(tutorial().Step, 1);
    EXPECT_TRUE(machine().panelOpen());
    EXPECT_FALSE(tutorial().actionCircle().circleShown());
    // The tutorial's own round: what the panel shows is made on the device.
    const std::vector<std::pair<std::string_view, std::string>> shown{
        {TagsAndPrefs::Coin, "۵۰۰"},
        {TagsAndPrefs::NormalDice, "۱۰۰"},
        {TagsAndPrefs::GoldenPin, "۳"}};
    const auto items = machine().itemTexts();
    ASSERT_EQ(items.size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(items[i].assetId,
                AssetFinder::FindPlayerItemByName(shown[i].first)->PlayerAsset.id);
      EXPECT_EQ(items[i].count, shown[i].second);
    }
    driver->tick(1.4);
    EXPECT_FALSE(tutorial().dialogBox().open());  // 1.5 s after the touch
    Answer(42, Speakers::Kalvor_Clap, 1);
    Answer(43, Speakers::Kalvor_Clap);
    ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }, 1));
    EXPECT_TRUE(RingOn("MagicMachineClaim", 1.5f));
    EXPECT_TRUE(FingerOn("MagicMachineClaim", ShowDirection::BotRight));
    ExpectTheClaimRingLeavesTheTextsClear();
    ASSERT_TRUE(driver->tap("#MagicMachineClaim")) << driver->lastError();
    EXPECT_FALSE(machine().panelOpen());
  }
  // The ring is round and the panel's amounts sit above the claim, the invite
  // below it: at the widest of its pulse the ring crosses none of them.
  void ExpectTheClaimRingLeavesTheTextsClear() {
    std::vector<engine::Node*> texts;
    for (const auto& item : machine().itemTexts()) {
      engine::Node* row = driver->find("#Item_" + std::to_string(item.assetId));
      ASSERT_NE(row, nullptr);
      texts.push_back(row->findByName("Count"));
    }
    engine::Node* share = driver->find("#MagicMachineShare");
    ASSERT_NE(share, nullptr);
    texts.push_back(share->findByName("Label"));
    engine::Node* ring = driver->find("#ActionCircle");
    ASSERT_NE(ring, nullptr);
    float widest = 0;
    for (int frame = 0; frame < 90; ++frame) {  // longer than one pulse there and back
      const engine::Rect r = ring->canvasRect();
      widest = std::max(widest, r.width);
      for (engine::Node* text : texts) {
        ASSERT_NE(text, nullptr);
        EXPECT_GE(DistanceToRect(r.center(), text->canvasRect()), r.width / 2)
            << "the ring crosses «" << text->text()->text << "»";
      }
      driver->tick(1.0 / 60);
    }
    EXPECT_GT(widest, 300);  // it did pulse past its 1.5 × 200 units
  }
  static float DistanceToRect(engine::Vec2 p, const engine::Rect& r) {
    const float dx = std::max({r.x - p.x, 0.f, p.x - (r.x + r.width)});
    const float dy = std::max({r.y - p.y, 0.f, p.y - (r.y + r.height)});
    return std::hypot(dx, dy);
  }
  void Collect() {
    ItemCollectPopup& popup = game().palace().itemCollect();
    ASSERT_TRUE(driver->runUntil([&popup] { return popup.collectUsable(); }));
    ASSERT_TRUE(driver->tap("#CollectButton")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([&popup] { return !popup.open(); }));
  }
  // From the main menu to the current stair's map, where the round left
  // uncollected comes back, and collected there.
  void CollectOnTheCurrentMap() {
    ASSERT_TRUE(driver->tap("#PlayButton")) << driver->lastError();
    ASSERT_TRUE(OnScreen(LoadingState::StairsLoaded));
    const int stair = game().progress().playerProgress.CurrentStairNumber;
    ASSERT_TRUE(driver->tap("#Door_" + std::to_string(stair))) << driver->lastError();
    ASSERT_TRUE(OnScreen(LoadingState::MapLoaded));
    Collect();
  }
  // The name popup the king asks for, filled in and sent.
  void GiveAName(const std::string& name) {
    Answer(44, Speakers::King_Deceased);
    ASSERT_TRUE(driver->runUntil([this] { return game().references().enterNamePopup->shown(); }));
    // The tutorial's name popup cannot be closed without a name.
    engine::Node* close = driver->find("#NameClose");
    EXPECT_TRUE(close == nullptr || !close->activeInHierarchy());
    driver->tick(0.6);
    ASSERT_TRUE(driver->type("#NameBox", name)) << driver->lastError();
    ASSERT_TRUE(driver->tap("#NameConfirm")) << driver->lastError();
  }
  void ShowTheBoards(bool weekly = true) {
    Answer(45, Speakers::King_Deceased);
    if (weekly) {
      ASSERT_TRUE(driver->runUntil([this] { return RingOn("WeeklyEventIndicator", 1.0f); }, 1));
      EXPECT_TRUE(FingerOn("WeeklyEventIndicator", ShowDirection::MiddleLeft));
      Answer(46, Speakers::King_Deceased);
    }
  }

  std::shared_ptr<std::atomic<std::int64_t>> serverNow =
      std::make_shared<std::atomic<std::int64_t>>(kServerStart);
  test_support::GameServer server{[clock = serverNow](server::Config& cfg) {
    cfg.accessLog = "";
    cfg.now = [clock] { return clock->load(); };
  }};
  engine::test_support::TempDir data;
  TestServices services{1, Account::None};
  std::unique_ptr<GameDriver> driver;
  engine::OwnerToken owner;
  int userId = 0;
};

TEST_F(MachineAndBoardsTest, FromTheDoorOfStairFourThroughTheMachineAndTheBoardsToPhaseThirteen) {
  CreateEvents();
  FromTheDoorOfStairFour();
  // A login in phase 10 plays offline: the machine button was hidden and no
  // online feature was asked for.
  EXPECT_EQ(game().gameManager().mode(), Mode::Offline);
  EXPECT_FALSE(game().references().sideMenu->shown());
  const int coins = Owned(TagsAndPrefs::Coin);
  PlayTheMachine();
  ASSERT_TRUE(Phase(TutorialPhase::LeaderBoardsAndEvents, 1));
  EXPECT_EQ(Served("get_remain_timing_assets"), 0) << "the tutorial round asks nothing";
  EXPECT_TRUE(game().references().sideMenu->shown());
  EXPECT_EQ(Owned(TagsAndPrefs::MagicMachine), 1);
  Collect();
  EXPECT_EQ(Owned(TagsAndPrefs::Coin), coins + 500);
  // The grant went through the server; past phase 11 the events came.
  ASSERT_TRUE(driver->runUntil([this] { return Served("get_remain_timing_assets") == 1; }, 20));
  EXPECT_EQ(ServerBalance(AssetIds::MagicMachine), 1);
  EXPECT_EQ(Owned(TagsAndPrefs::MagicMachine), 1);
  GiveAName("پهلوان");
  ASSERT_TRUE(driver->runUntil([this] { return tutorial().Step == 1; }, 20));
  ASSERT_TRUE(driver->runUntil([this] { return RingOn("MainEventIndicator", 1.0f); }, 20));
  EXPECT_TRUE(FingerOn("MainEventIndicator", ShowDirection::MiddleLeft));
  EXPECT_NE(boards().mainEventButton->eventID, 0);
  ShowTheBoards();
  ASSERT_TRUE(Phase(TutorialPhase::ThreeLetterMachine, 1));
  EXPECT_FALSE(tutorial().touchesBlocked());
  EXPECT_FALSE(tutorial().actionCircle().circleShown());
  EXPECT_EQ(Served("upd_user"), 1);
  EXPECT_EQ(PlayerInventory::refrence->profileData.response.name.value_or(""), "پهلوان");
  // Each dialog answered once, with its four-digit number.
  for (int number = 41; number <= 46; ++number) EXPECT_EQ(DialogEvents(number), 1) << number;
  EXPECT_TRUE(std::any_of(services.analytics.events.begin(), services.analytics.events.end(),
                          [](const auto& e) {
                            return e.kind == "design" && !e.ids.empty() &&
                                   e.ids[0] == "Clicked_Tutorial_DialogBox:0041";
                          }));
  // The next start logs in past the tutorial's offline phases.
  Start();
  ASSERT_TRUE(driver->reachMainMenu());
  ASSERT_TRUE(
      driver->runUntil([this] { return game().gameManager().mode() != Mode::Starting; }, 20));
  EXPECT_EQ(game().gameManager().mode(), Mode::Online);
  EXPECT_EQ(Owned(TagsAndPrefs::MagicMachine), 1);
}

// The main menu after the map: the dice and the pin belong to the map and
// stay there, over the machine's round and its collection too; the event
// badges wait for the events the server gives, with their icons, and a side
// event fills none.
TEST_F(MachineAndBoardsTest, TheMainMenuShowsItsOwnIndicatorsAndOnlyTheBadgesOfGivenEvents) {
  admin({"create-event", "--name", "stars", "--local-name", "جدول ستاره‌ها", "--kind",
         "main", "--asset", "6946", "--from", "1405/01/01", "--to", "1405/01/28", "--icon", "1"});
  admin({"create-event", "--name", "side", "--local-name", "جشن", "--kind", "side", "--asset",
         "5031", "--from", "1405/01/01", "--to", "1405/01/07", "--icon", "4"});
  FromTheDoorOfStairFour();
  UI_HUD& hud = game().hud();
  auto on = [&hud](int id) { return hud.indicator(id)->indicatorIsOnScreen; };
  auto drawn = [&hud](int id) { return hud.indicator(id)->node().activeSelf(); };
  const int bottom[] = {AssetIds::NormalDice, AssetIds::GoldenDice, AssetIds::GoldenPin};
  const int badges[] = {UI_HUD::kMainEventId, UI_HUD::kWeeklyEventId, UI_HUD::kSideEvent01Id,
                        UI_HUD::kSideEvent02Id};
  auto mainMenuRows = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int id : {AssetIds::Star, AssetIds::Coin, AssetIds::Ticket}) EXPECT_TRUE(on(id)) << id;
    for (int id : bottom) {
      EXPECT_FALSE(on(id)) << id;
      EXPECT_FALSE(drawn(id)) << id;
    }
    EXPECT_FALSE(hud.blockLayer().activeSelf());
  };
  driver->tick(1);
  mainMenuRows("the main menu, come from the map");
  for (int id : badges) EXPECT_FALSE(drawn(id)) << "no event is known yet: " << id;

  PlayTheMachine();
  ASSERT_TRUE(Phase(TutorialPhase::LeaderBoardsAndEvents, 1));
  for (int id : bottom) EXPECT_FALSE(on(id)) << "under the collection popup: " << id;
  Collect();
  ASSERT_TRUE(driver->runUntil([this] { return !game().popupManager().IsAnyPopupActive(); }));
  // The dice and the pin paid slide in for their count and out again.
  driver->tick(5);
  mainMenuRows("the collection closed");

  // Past phase 11 the events come: the main one and a side one.
  ASSERT_TRUE(driver->runUntil([this] { return boards().mainEventButton->eventID != 0; }, 20));
  GiveAName("پهلوان");
  ASSERT_TRUE(driver->runUntil([this] { return RingOn("MainEventIndicator", 1.0f); }, 20));
  EXPECT_TRUE(on(UI_HUD::kMainEventId));
  EXPECT_TRUE(hud.BadgeHasEvent(UI_HUD::kMainEventId));
  for (int id : {UI_HUD::kWeeklyEventId, UI_HUD::kSideEvent01Id, UI_HUD::kSideEvent02Id}) {
    EXPECT_FALSE(drawn(id)) << id;
    EXPECT_FALSE(hud.BadgeHasEvent(id)) << id;
  }
  // Its icon, the server's picture, stands on the badge.
  engine::Node* icon = hud.indicator(UI_HUD::kMainEventId)->node().find("EventIcon");
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(driver->runUntil([icon] { return icon->activeSelf(); }, 10));

  ShowTheBoards(false);
  ASSERT_TRUE(Phase(TutorialPhase::ThreeLetterMachine, 1));
  // The stairs and back: the same badges again, the map's rows still away.
  lm().LoadLevelSelection();
  ASSERT_TRUE(OnScreen(LoadingState::StairsLoaded));
  for (int id : badges) EXPECT_FALSE(on(id)) << id;
  lm().LoadMainMenu();
  ASSERT_TRUE(OnScreen(LoadingState::MainMenuLoaded));
  driver->tick(1);
  EXPECT_TRUE(on(UI_HUD::kMainEventId));
  for (int id : {UI_HUD::kWeeklyEventId, UI_HUD::kSideEvent01Id, UI_HUD::kSideEvent02Id})
    EXPECT_FALSE(drawn(id)) << id;
  mainMenuRows("back from the stairs");
}

TEST_F(MachineAndBoardsTest, WithoutAServerThePhasesWaitTheMapPlaysAndTheMachineComesOnce) {
  CreateEvents(false);
  FromTheDoorOfStairFour(false);
  PlayTheMachine();
  ASSERT_TRUE(Phase(TutorialPhase::LeaderBoardsAndEvents, 1));
  Collect();
  // Booked on the device with the ledger: the post failed, the machine stays.
  EXPECT_EQ(Owned(TagsAndPrefs::MagicMachine), 1);
  const std::string ledger = services.prefs.getString(TagsAndPrefs::UnbalancedData);
  EXPECT_NE(ledger.find(R"("asset_id":5035)"), std::string::npos) << ledger;
  // No server: no name asked; the player plays on the map meanwhile.
  driver->tick(3);
  EXPECT_FALSE(tutorial().dialogBox().open());
  EXPECT_FALSE(tutorial().touchesBlocked());
  ASSERT_TRUE(driver->tap("#PlayButton")) << driver->lastError();
  ASSERT_TRUE(OnScreen(LoadingState::StairsLoaded));
  const int stair = game().progress().playerProgress.CurrentStairNumber;
  ASSERT_TRUE(driver->tap("#Door_" + std::to_string(stair))) << driver->lastError();
  ASSERT_TRUE(OnScreen(LoadingState::MapLoaded));
  EXPECT_EQ(tutorial().Step, 1);
  ASSERT_TRUE(
      driver->runUntil([this] { return game().mapController().dice().playerCanRollUpDice; }));
  const int dice = Owned(TagsAndPrefs::NormalDice);
  ASSERT_TRUE(driver->tap("#RollDiceButton")) << driver->lastError();
  EXPECT_EQ(Owned(TagsAndPrefs::NormalDice), dice - 1);
  driver->tick(2);
  EXPECT_FALSE(tutorial().dialogBox().open());
  EXPECT_EQ(lm().tutorialPhase, TutorialPhase::LeaderBoardsAndEvents);

  // The next start reaches the server: the ledger sync takes the machine up,
  // nothing grants it again, and the phase goes on from the main menu.
  Start();
  ASSERT_TRUE(driver->reachMainMenu());
  ASSERT_TRUE(
      driver->runUntil([this] { return game().gameManager().mode() != Mode::Starting; }, 20));
  GiveAName("پهلوان");
  ASSERT_TRUE(driver->runUntil([this] { return RingOn("MainEventIndicator", 1.0f); }, 20));
  ShowTheBoards(false);
  ASSERT_TRUE(Phase(TutorialPhase::ThreeLetterMachine, 1));
  EXPECT_EQ(DialogEvents(46), 0);
  EXPECT_EQ(ServerBalance(AssetIds::MagicMachine), 1);
  EXPECT_EQ(Owned(TagsAndPrefs::MagicMachine), 1);
}

TEST_F(MachineAndBoardsTest, APanelClosedWithoutTheClaimShowsTheMachineAgain) {
  FromTheDoorOfStairFour();
  Answer(41, Speakers::Kalvor_Happy);
  ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }, 1));
  ASSERT_TRUE(driver->tap("#MachineButton")) << driver->lastError();
  Answer(42, Speakers::Kalvor_Clap);
  Answer(43, Speakers::Kalvor_Clap);
  ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }, 1));
  ASSERT_TRUE(driver->tap("#MagicMachineClose")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([this] { return RingOn("MachineButton", 2.0f); }, 1));
  EXPECT_EQ(tutorial().Step, 0);
  EXPECT_FALSE(tutorial().dialogBox().open());
  ASSERT_TRUE(driver->runUntil([this] { return !game().popupManager().IsAnyPopupActive(); }, 2));
  ASSERT_TRUE(driver->tap("#MachineButton")) << driver->lastError();
  EXPECT_EQ(tutorial().Step, 1);
  ASSERT_TRUE(driver->runUntil([this] { return RingOn("MagicMachineClaim", 1.5f); }, 1));
  EXPECT_FALSE(tutorial().dialogBox().open());
  ASSERT_TRUE(driver->tap("#MagicMachineClaim")) << driver->lastError();
  ASSERT_TRUE(Phase(TutorialPhase::LeaderBoardsAndEvents, 1));
  for (int number = 41; number <= 43; ++number) EXPECT_EQ(DialogEvents(number), 1) << number;
  EXPECT_EQ(Owned(TagsAndPrefs::MagicMachine), 1);
}

TEST_F(MachineAndBoardsTest, TheRoundClaimedButNotCollectedBeforeAKillComesBackOnTheMap) {
  FromTheDoorOfStairFour(false);
  const int coins = Owned(TagsAndPrefs::Coin);
  PlayTheMachine();
  ASSERT_TRUE(Phase(TutorialPhase::LeaderBoardsAndEvents, 1));
  ASSERT_TRUE(driver->runUntil([this] { return game().palace().itemCollect().open(); }));
  Start(false);  // killed over the collection popup
  ASSERT_TRUE(driver->reachMainMenu());
  EXPECT_EQ(Owned(TagsAndPrefs::Coin), coins);
  CollectOnTheCurrentMap();
  EXPECT_EQ(Owned(TagsAndPrefs::Coin), coins + 500);
  EXPECT_TRUE(PlayerInventory::refrence->pendingRewards.batches.empty());
  EXPECT_EQ(Owned(TagsAndPrefs::MagicMachine), 1);
}

TEST_F(MachineAndBoardsTest, AStopBetweenTheRoundsCommitAndTheClaimedStepPaysTheRoundOnce) {
  FromTheDoorOfStairFour(false);
  const int coins = Owned(TagsAndPrefs::Coin);
  PlayTheMachine();
  ASSERT_TRUE(Phase(TutorialPhase::LeaderBoardsAndEvents, 1));
  // Killed just after the round's batch was stored: the step still says the
  // panel was open (the record as it was before the claim).
  services.prefs.setString(TagsAndPrefs::TutorialProgressData, Progress(11, 1));
  Start(false);
  ASSERT_TRUE(driver->reachMainMenu());
  ASSERT_TRUE(Phase(TutorialPhase::LeaderBoardsAndEvents, 5));
  EXPECT_EQ(DialogEvents(41), 1) << "the machine is not shown again";
  EXPECT_FALSE(machine().panelOpen());
  EXPECT_EQ(Owned(TagsAndPrefs::MagicMachine), 1);
  CollectOnTheCurrentMap();
  EXPECT_EQ(Owned(TagsAndPrefs::Coin), coins + 500);
  EXPECT_TRUE(PlayerInventory::refrence->pendingRewards.batches.empty());
}

TEST_F(MachineAndBoardsTest, ARestartResumesEachPhaseAtItsStepAndTheMachineIsGivenOnce) {
  CreateEvents();
  // The panel open in phase 11 (step 1): it went with the game, so the
  // machine is shown again from its first dialog.
  FromTheDoorOfStairFour();
  Answer(41, Speakers::Kalvor_Happy);
  ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }, 1));
  ASSERT_TRUE(driver->tap("#MachineButton")) << driver->lastError();
  ASSERT_EQ(tutorial().Step, 1);
  Start();
  ASSERT_TRUE(driver->reachMainMenu());
  EXPECT_EQ(lm().tutorialPhase, TutorialPhase::MagicMachine);
  PlayTheMachine();
  ASSERT_TRUE(Phase(TutorialPhase::LeaderBoardsAndEvents, 1));
  Collect();
  ASSERT_TRUE(driver->runUntil([this] { return Served("get_remain_timing_assets") == 1; }, 20));
  EXPECT_EQ(ServerBalance(AssetIds::MagicMachine), 1);

  // Killed after the claim, before the phase moved on (step 2 stored): the
  // machine is owned, so the restart gives none and moves on.
  services.prefs.setString(TagsAndPrefs::TutorialProgressData, Progress(11, 2));
  Start();
  ASSERT_TRUE(driver->reachMainMenu());
  ASSERT_TRUE(Phase(TutorialPhase::LeaderBoardsAndEvents, 5));
  EXPECT_FALSE(tutorial().dialogBox().open() && tutorial().dialogNumberThatClicked == 41);
  EXPECT_TRUE(game().references().sideMenu->shown());
  EXPECT_EQ(Owned(TagsAndPrefs::MagicMachine), 1);

  // Phase 12 with the name given (step 1): the boards, no second name.
  GiveAName("پهلوان");
  ASSERT_TRUE(driver->runUntil([this] { return tutorial().Step == 1; }, 20));
  Start();
  ASSERT_TRUE(driver->reachMainMenu());
  EXPECT_EQ(lm().tutorialPhase, TutorialPhase::LeaderBoardsAndEvents);
  EXPECT_EQ(tutorial().Step, 1);
  ShowTheBoards();
  ASSERT_TRUE(Phase(TutorialPhase::ThreeLetterMachine, 1));
  EXPECT_EQ(DialogEvents(44), 1);
  EXPECT_EQ(Served("upd_user"), 1);
  EXPECT_EQ(ServerBalance(AssetIds::MagicMachine), 1);
  EXPECT_EQ(Owned(TagsAndPrefs::MagicMachine), 1);
}

}  // namespace
}  // namespace kalvor
