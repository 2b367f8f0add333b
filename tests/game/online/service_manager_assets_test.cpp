// The catalogue, its pictures and composites and the ledger sync against the
// real game server, driven on the game's own loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/json_record.h"
#include "engine/log.h"
#include "engine/temp_dir.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/service_manager.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/player_inventory.h"
#include "game/records/stored_record.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/testing/game_driver.h"
#include "game_server.h"

// The resolver headers under httplib.h still define an old DELETE macro.
#undef DELETE

namespace kalvor {
namespace {

// The debug log writes the line break as a visible "\\n": one line per call.
constexpr const char* kSyncFailedLine =
    "<color=green>Sync Data failed, check your internet connection first\\nif you are connected "
    "to internet please send us a ticket</color>";

struct AssetsTest : ::testing::Test {
  AssetsTest() {
    services.dataDir = data.path();
    GameOptions options = GameDriver::quickOptions();
    options.offline = false;
    options.serverUrl = gameServer.url();
    driver = std::make_unique<GameDriver>(services, options);
    sm().http().setPumpWaitMillis(5);
    driver->frames(2);  // the start steps have loaded the records
    makeAccount();
  }

  ServiceManager& sm() { return driver->game().serviceManager(); }
  PlayerInventory& inventory() { return *PlayerInventory::refrence; }

  // One request through the runner, as the game sends it.
  std::string request(const std::string& name, const std::string& body, RequestMethod method,
                      bool token) {
    std::optional<std::string> reply;
    driver->game().loop().start(
        sm().DoRequest(
            name, body, method, [&](const std::string& r) { reply = r; }, token),
        owner);
    EXPECT_TRUE(driver->runUntil([&] { return reply.has_value(); }, 20)) << name;
    return reply.value_or("");
  }

  // A new account the way the game makes one, then its token.
  void makeAccount() {
    engine::Json account = {{"password", services.device.deviceId()},
                            {"name", ""},
                            {"email", ""},
                            {"mobile", ""},
                            {"birth_date", ""},
                            {"gender", -1},
                            {"is_login", 0},
                            {"ref_code", ""},
                            {"agent_ref_code", ""},
                            {"status", 1}};
    const auto created = engine::parseRecord<ProfileData::RootObject>(
        request("create_user", engine::Json{{"data", account}}.dump(), RequestMethod::POST, false));
    ASSERT_TRUE(created) << created.error;
    ASSERT_GT(created->response.user_id, 0);
    inventory().SavePlayerProfile(*created);
    userId = created->response.user_id;
    const engine::Json login = {{"username", created->response.username.value_or("")},
                                {"password", services.device.deviceId()},
                                {"version", "15"}};
    const auto token =
        engine::parseRecord<Token>(request("token", login.dump(), RequestMethod::POST, false));
    ASSERT_TRUE(token && !token->access.empty()) << token.error;
    sm()._token = *token;
  }

  // The server's access log, one request a line (written before the reply leaves).
  int served(const std::string& fragment) const {
    std::ifstream in(gameServer.dataDir() / "access.log");
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(fragment) != std::string::npos;
    return n;
  }
  int logged(const std::string& fragment) const {
    return static_cast<int>(
        std::count_if(log.lines().begin(), log.lines().end(),
                      [&](const std::string& l) { return l.find(fragment) != std::string::npos; }));
  }
  bool waitLogged(const std::string& fragment, int count) {
    return driver->runUntil([&] { return logged(fragment) >= count; }, 20);
  }

  int quantity(int id) { return AssetFinder::FindPlayerItemByID(id)->Quantity; }
  std::string stored(std::string_view key) { return services.prefs.getString(key); }
  int storedQuantity(int id) {
    auto read =
        stored::readRecord<InventoryData::RootObject>(services.prefs, TagsAndPrefs::inventoryData);
    for (const auto& e : read.value.data)
      if (e.PlayerAsset.id == id) return e.Quantity;
    return -1;
  }
  void increase(int id, int amount) {
    ItemManager::Increase(AssetFinder::FindPlayerItemByID(id)->PlayerAsset, amount,
                          ItemManager::kTestSource);
  }
  // A balance changed on the server alone, the way its admin does it.
  void grant(int asset, int qty) {
    server::Config cfg;
    cfg.dataDir = gameServer.dataDir().string();
    std::vector<std::string> args{"admin",   "grant",
                                  "--user",  std::to_string(userId),
                                  "--asset", std::to_string(asset),
                                  "--qty",   std::to_string(qty)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    ASSERT_EQ(server::runAdmin(cfg, static_cast<int>(argv.size()), argv.data(), 1), 0);
  }
  void sync() {
    const int before = logged("add_asset_to_user Response : ");
    sm().SyncServerAndClientData();
    ASSERT_TRUE(waitLogged("add_asset_to_user Response : ", before + 1));
  }

  // The access log counts the picture requests.
  test_support::GameServer gameServer{[](server::Config& cfg) { cfg.accessLog = ""; }};
  engine::test_support::TempDir data;
  // No account at the start: the start-up sends nothing while the test works.
  TestServices services{1, Account::None};
  std::unique_ptr<GameDriver> driver;
  engine::OwnerToken owner;
  engine::log::Capture log;
  int userId = 0;
};

TEST_F(AssetsTest, CatalogueStoresPicturesAndTheSecondLoadReadsThemFromDisk) {
  sm().GetGameAssetInfo();
  ASSERT_TRUE(waitLogged("get_all_asset_info Response : ", 1));
  EXPECT_EQ(served("get_all_asset_info"), 1);
  const auto& catalogue = inventory().gameAssetData.response;
  ASSERT_EQ(catalogue.size(), 21u);  // the server's whole catalogue
  EXPECT_TRUE(logged("Game Asset : 21"));
  int composites = 0;
  for (const auto& a : catalogue) composites += a.enable != 0 && a.is_composite == 1;
  ASSERT_TRUE(driver->runUntil([&] {
    return sm().gameAssetSprites.size() == catalogue.size() &&
           inventory().compositeData.size() == static_cast<std::size_t>(composites);
  }));
  EXPECT_EQ(served("get_composite_asset_rel_by_id_without_chance"), composites);
  EXPECT_TRUE(inventory().secretItemsID.empty());  // the server has no secret item
  for (const auto& a : catalogue) {
    const auto file = data.path() / "AssetsPic" / std::to_string(a.file_id);
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    const auto decoded = engine::loadPng(file);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(sm().gameAssetSprites.at(a.id).width, decoded->width) << a.id;
  }
  const auto& wooden = inventory().compositeData.at(AssetIds::WoodenChest).response;
  ASSERT_FALSE(wooden.empty());
  EXPECT_EQ(wooden.front().cmp_asset_id, AssetIds::WoodenChest);
  const int pictures = served("get_file_info_by_id");
  // One fetch per distinct file: assets sharing a picture do not fetch it again.
  std::set<int> files;
  for (const auto& a : catalogue) files.insert(a.file_id);
  EXPECT_EQ(pictures, static_cast<int>(files.size()));
  EXPECT_LT(files.size(), catalogue.size());  // the catalogue does share pictures

  // A second login in the same run: every picture comes from the stored files.
  sm().GetGameAssetInfo();
  ASSERT_TRUE(waitLogged("get_all_asset_info Response : ", 2));
  ASSERT_TRUE(driver->runUntil([&] {
    return sm().gameAssetSprites.size() == catalogue.size() &&
           inventory().compositeData.size() == static_cast<std::size_t>(composites);
  }));
  // The events request goes out after the pictures were read: its line marks the end.
  sm().GetEventInformation();
  ASSERT_TRUE(driver->runUntil([&] { return served("get_active_event_info") == 1; }));
  EXPECT_EQ(served("get_file_info_by_id"), pictures);
  EXPECT_EQ(served("get_composite_asset_rel_by_id_without_chance"), 2 * composites);
}

engine::Json asset(int id, int enable, int mainType, int fileId, int composite) {
  return {{"id", id},
          {"name", "A" + std::to_string(id)},
          {"local_name", ""},
          {"enable", enable},
          {"main_type", mainType},
          {"file_id", fileId},
          {"is_composite", composite}};
}

TEST_F(AssetsTest, EnabledCompositesAreAskedOnceAndOnlyTheSecretOneIsListed) {
  const engine::Json catalogue = {
      {"response",
       {asset(AssetIds::Coin, 1, 1, 2, 0), asset(AssetIds::WoodenChest, 1, 5, 13, 1),
        asset(AssetIds::GoldenChest, 1, 13, 15, 1), asset(AssetIds::SilverChest, 0, 5, 14, 1),
        asset(AssetIds::GoldenChest, 1, 13, 15, 1)}}};
  sm().LoadGameAssetData(catalogue.dump());
  // The listed id 13 twice: asked twice, the first reply kept, listed once.
  ASSERT_TRUE(driver->runUntil([&] {
    return served("get_composite_asset_rel_by_id_without_chance") == 3 &&
           sm().gameAssetSprites.size() == 4;
  }));
  driver->tick(0.2);
  EXPECT_EQ(served("cmp_asset_id=11 "), 1);
  EXPECT_EQ(served("cmp_asset_id=13 "), 2);
  EXPECT_EQ(served("cmp_asset_id=12"), 0);  // disabled: never asked
  EXPECT_EQ(inventory().compositeData.size(), 2u);
  EXPECT_EQ(inventory().secretItemsID, std::vector<int>{AssetIds::GoldenChest});
  EXPECT_EQ(inventory().compositeData.at(AssetIds::GoldenChest).response.size(), 6u);
  EXPECT_EQ(sm().gameAssetSprites.count(AssetIds::SilverChest), 1u);  // pictures of all
}

// A second login's catalogue replaces the first while its replies are still on the way.
TEST_F(AssetsTest, ALaterCatalogueDropsTheRepliesOfTheOneItReplaced) {
  sm().LoadGameAssetData(
      engine::Json{{"response", {asset(AssetIds::WoodenChest, 1, 5, 13, 1)}}}.dump());
  sm().LoadGameAssetData(
      engine::Json{{"response", {asset(AssetIds::GoldenChest, 1, 13, 15, 1)}}}.dump());
  ASSERT_TRUE(driver->runUntil([&] {
    return served("get_composite_asset_rel_by_id_without_chance") == 2 &&
           served("file_id=15") == 1 && served("file_id=13") == 1 &&
           inventory().compositeData.size() == 1 && sm().gameAssetSprites.size() == 1;
  }));
  driver->tick(0.2);
  EXPECT_EQ(inventory().compositeData.count(AssetIds::WoodenChest), 0u);
  EXPECT_EQ(inventory().compositeData.count(AssetIds::GoldenChest), 1u);
  EXPECT_EQ(inventory().secretItemsID, std::vector<int>{AssetIds::GoldenChest});
  EXPECT_EQ(sm().gameAssetSprites.count(AssetIds::WoodenChest), 0u);
  EXPECT_EQ(sm().gameAssetSprites.count(AssetIds::GoldenChest), 1u);
  // The replaced catalogue's picture is still stored for the next time.
  EXPECT_TRUE(std::filesystem::is_regular_file(data.path() / "AssetsPic" / "13"));
}

TEST_F(AssetsTest, ARepliedRefusalOrDamagedCatalogueKeepsTheLoadedOne) {
  sm().LoadGameAssetData(engine::Json{{"response", {asset(AssetIds::Coin, 1, 1, 2, 0)}}}.dump());
  ASSERT_TRUE(driver->runUntil([&] { return sm().gameAssetSprites.size() == 1; }));
  for (const std::string reply : {R"({"error":"token not valid","detail":""})", "not json",
                                  R"({"response":[{"id":"x"}]})", R"({"response":{}})"}) {
    SCOPED_TRACE(reply);
    sm().LoadGameAssetData(reply);
    ASSERT_EQ(inventory().gameAssetData.response.size(), 1u);
    EXPECT_EQ(inventory().gameAssetData.response[0].id, AssetIds::Coin);
    EXPECT_EQ(sm().gameAssetSprites.size(), 1u);
  }
  // An expired or unknown token: the server refuses, the catalogue stays.
  sm()._token->access = "not-a-token";
  sm().GetGameAssetInfo();
  ASSERT_TRUE(waitLogged("get_all_asset_info Response : ", 1));
  EXPECT_EQ(inventory().gameAssetData.response.size(), 1u);
}

TEST_F(AssetsTest, OfflineCatalogueIsTheInventoryAndAsksNothing) {
  increase(AssetIds::Coin, 5);
  sm().LoadGameAssetData("");
  const auto& catalogue = inventory().gameAssetData.response;
  ASSERT_EQ(catalogue.size(), inventory().inventoryData.data.size());
  for (std::size_t i = 0; i < catalogue.size(); ++i)
    EXPECT_EQ(catalogue[i].id, inventory().inventoryData.data[i].PlayerAsset.id);
  driver->tick(0.5);
  EXPECT_EQ(served("get_file_info_by_id") + served("get_composite_asset"), 0);
  EXPECT_TRUE(sm().gameAssetSprites.empty());
  EXPECT_TRUE(inventory().compositeData.empty());
  EXPECT_FALSE(std::filesystem::exists(data.path() / "AssetsPic"));
}

TEST_F(AssetsTest, AnEmptyLedgerSendsNothing) {
  ASSERT_TRUE(inventory().LoadUnbalancedData().data.empty());
  sm().SyncServerAndClientData();
  // The events request is sent after: once the server saw it, a sync would have been seen too.
  sm().GetEventInformation();
  ASSERT_TRUE(driver->runUntil([&] { return served("get_active_event_info") == 1; }));
  driver->tick(0.2);
  EXPECT_EQ(served("add_asset_to_user"), 0);
  EXPECT_EQ(logged("add_asset_to_user"), 0);
}

TEST_F(AssetsTest, SyncTakesTheServerBalancesStoresThemAndKeepsTheLedger) {
  increase(AssetIds::Coin, 250);
  increase(AssetIds::NormalDice, 7);
  grant(AssetIds::Hat, 3);  // a server-side balance: invitations
  // A local figure that never went through the ledger: the server's answer wins.
  AssetFinder::FindPlayerItemByID(AssetIds::GoldenDice)->Quantity = 40;
  // An asset the inventory does not hold: its entry in the reply is skipped.
  auto& items = inventory().inventoryData.data;
  items.erase(std::find_if(items.begin(), items.end(),
                           [](const auto& e) { return e.PlayerAsset.id == AssetIds::GoldenPin; }));
  const auto entries = items.size();
  const std::string ledgerBefore = stored(TagsAndPrefs::UnbalancedData);

  sync();
  EXPECT_EQ(served("POST /api/add_asset_to_user/ 200"), 1);
  EXPECT_TRUE(logged("\"next_service\":[]"));
  EXPECT_TRUE(logged("\"user_id\":" + std::to_string(userId)));
  EXPECT_EQ(quantity(AssetIds::Coin), 250);
  EXPECT_EQ(quantity(AssetIds::NormalDice), 7);
  EXPECT_EQ(quantity(AssetIds::Hat), 3);
  EXPECT_EQ(quantity(AssetIds::GoldenDice), 0);
  EXPECT_EQ(items.size(), entries);
  EXPECT_EQ(AssetFinder::FindPlayerItemByID(AssetIds::GoldenPin), nullptr);
  EXPECT_EQ(storedQuantity(AssetIds::Coin), 250);
  EXPECT_EQ(storedQuantity(AssetIds::Hat), 3);
  EXPECT_EQ(storedQuantity(AssetIds::GoldenPin), -1);
  // The ledger keeps its entries for the next sync.
  EXPECT_EQ(inventory().unbalancedData.data.size(), 2u);
  const auto storedLedger =
      engine::parseRecord<UnbalancedData::RootObject>(stored(TagsAndPrefs::UnbalancedData));
  ASSERT_TRUE(storedLedger);
  EXPECT_EQ(storedLedger->data.size(), 2u);
  EXPECT_NE(ledgerBefore, "");

  // The same ledger again: the server applies nothing and the balances stay.
  const std::string inventoryAfter = stored(TagsAndPrefs::inventoryData);
  sync();
  EXPECT_EQ(served("POST /api/add_asset_to_user/ 200"), 2);
  EXPECT_EQ(quantity(AssetIds::Coin), 250);
  EXPECT_EQ(quantity(AssetIds::Hat), 3);
  EXPECT_EQ(stored(TagsAndPrefs::inventoryData), inventoryAfter);

  // A spend after it: the server follows the device's balance.
  ItemManager::Decrease(AssetFinder::FindPlayerItemByID(AssetIds::Coin)->PlayerAsset, 100,
                        ItemManager::kTestSource);
  sync();
  EXPECT_EQ(quantity(AssetIds::Coin), 150);
  EXPECT_EQ(storedQuantity(AssetIds::Coin), 150);
}

TEST_F(AssetsTest, AReplyThatIsNotALedgerChangesNothing) {
  increase(AssetIds::Coin, 30);
  const std::string inventoryBefore = stored(TagsAndPrefs::inventoryData);
  const std::string ledgerBefore = stored(TagsAndPrefs::UnbalancedData);
  const char* replies[] = {
      "",
      "not json",
      "[]",
      R"({"error":"token not valid","detail":""})",
      R"({"data":"x"})",
      R"({"data":null})",
      R"({"data":[null]})",
      R"({"data":[{"asset_id":6947}]})",
      R"({"data":[{"qty":5}]})",
      R"({"data":[{"asset_id":"6947","qty":5}]})",
      R"({"data":[{"asset_id":6947,"qty":"5"}]})",
      R"({"data":[{"asset_id":6947,"qty":1.5}]})",
      R"({"data":[{"asset_id":6947,"qty":99999999999}]})",
      R"({"data":[{"asset_id":6947,"qty":5,"qty_used":"x"}]})",
      R"({"data":[{"asset_id":6947,"qty":5}],"user_id":"x"})",
      R"({"data":[{"asset_id":6947,"qty":5}],"next_service":7})",
  };
  for (const char* reply : replies) {
    SCOPED_TRACE(reply);
    log.clear();
    sm().OnAddAssetListToUserSuccess(reply);
    EXPECT_EQ(quantity(AssetIds::Coin), 30);
    EXPECT_EQ(stored(TagsAndPrefs::inventoryData), inventoryBefore);
    EXPECT_EQ(stored(TagsAndPrefs::UnbalancedData), ledgerBefore);
    EXPECT_TRUE(logged("add_asset_to_user reply is not a ledger"));
    EXPECT_TRUE(log.contains(kSyncFailedLine));
  }
  // The server's own refusal of a token it does not know.
  sm()._token->access = "not-a-token";
  log.clear();
  sync();
  EXPECT_EQ(served("POST /api/add_asset_to_user/ 401"), 1);
  EXPECT_EQ(quantity(AssetIds::Coin), 30);
  EXPECT_EQ(stored(TagsAndPrefs::inventoryData), inventoryBefore);
  EXPECT_TRUE(log.contains(kSyncFailedLine));
}

TEST_F(AssetsTest, ReturnedQuantitiesAreSetAndNeverBelowZero) {
  increase(AssetIds::Coin, 30);
  sm().OnAddAssetListToUserSuccess(
      R"({"data":[{"asset_id":6947,"qty":-4},{"asset_id":6946,"qty":12},{"asset_id":1,"qty":9}]})");
  EXPECT_EQ(quantity(AssetIds::Coin), 0);
  EXPECT_EQ(quantity(AssetIds::Star), 12);
  EXPECT_EQ(storedQuantity(AssetIds::Star), 12);
  EXPECT_EQ(AssetFinder::FindPlayerItemByID(1), nullptr);
}

TEST_F(AssetsTest, ATransportFailureClosesTheOverlayAndKeepsTheBalances) {
  increase(AssetIds::Coin, 30);
  const std::string inventoryBefore = stored(TagsAndPrefs::inventoryData);
  auto* popups = refs().loadingAndErrorPopups;
  ASSERT_NE(popups, nullptr);
  popups->ShowLoadingMessage("Please wait");
  ASSERT_TRUE(popups->loadingShown());
  gameServer.stop();
  sm().SyncServerAndClientData();
  ASSERT_TRUE(driver->runUntil([&] { return log.contains(kSyncFailedLine); }));
  EXPECT_FALSE(popups->loadingShown());
  EXPECT_EQ(quantity(AssetIds::Coin), 30);
  EXPECT_EQ(stored(TagsAndPrefs::inventoryData), inventoryBefore);
  EXPECT_EQ(inventory().unbalancedData.data.size(), 1u);
}

// The follow-ups that are only logged for now: each sends its query and changes nothing.
TEST_F(AssetsTest, TheLoggedFollowUpsSendTheirQueries) {
  const std::string inventoryBefore = stored(TagsAndPrefs::inventoryData);
  const std::string own = "user_id=" + std::to_string(userId);
  struct Case {
    std::function<void()> call;
    std::string line;
  };
  const Case cases[] = {
      {[&] { sm().GetEventInformation(); }, "GET /api/get_active_event_info? 200"},
      {[&] { sm().GetUserMessages(); }, "GET /api/get_user_msg_info_by_user_id?" + own + " 200"},
      {[&] { sm().GetMagicMachineContent(false, false); },
       "GET /api/get_remain_timing_assets?" + own + " 200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    c.call();
    EXPECT_TRUE(driver->runUntil([&] { return served(c.line) == 1; }));
  }
  driver->tick(0.2);
  EXPECT_EQ(stored(TagsAndPrefs::inventoryData), inventoryBefore);
  // Without a token nothing is sent.
  sm()._token.reset();
  sm().GetUserMessages();
  driver->tick(0.2);
  EXPECT_EQ(served("get_user_msg_info_by_user_id"), 1);
  EXPECT_TRUE(logged("get_user_msg_info_by_user_id: no token held"));
}

}  // namespace
}  // namespace kalvor
