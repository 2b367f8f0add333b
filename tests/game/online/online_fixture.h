#pragma once

// A game with an account logged in on a real game server on loopback: the
// server's clock is the test's to move, its admin commands run on its data.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/json_record.h"
#include "engine/log.h"
#include "engine/temp_dir.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/first_entry_popup.h"
#include "game/online/service_manager.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/player_inventory.h"
#include "game/records/stored_record.h"
#include "game/testing/game_driver.h"
#include "game_server.h"

#undef DELETE

namespace kalvor::test_support {

struct OnlineGameTest : ::testing::Test {
  // 2026-03-21 12:00:00 UTC, a Nowruz noon.
  static constexpr std::int64_t kServerStart = 1774094400;

  OnlineGameTest() {
    services.dataDir = data.path();
    startGame(services);
    makeAccount();
    // The account is made here, not through the first-entry popup: it goes.
    refs().firstEntryPopup->Hide();
    driver->tick(0.3);
    // The inventory's own catalogue until a test loads the server's.
    sm().LoadGameAssetData("");
  }

  // The game (again) on `on`, pointed at the server, its first frames run.
  void startGame(TestServices& on) {
    driver.reset();
    GameOptions options = GameDriver::quickOptions();
    options.offline = false;
    options.serverUrl = gameServer.url();
    driver = std::make_unique<GameDriver>(on, options);
    sm().http().setPumpWaitMillis(5);
    driver->frames(2);
  }

  ServiceManager& sm() { return driver->game().serviceManager(); }
  PlayerInventory& inventory() { return *PlayerInventory::refrence; }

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

  // An account made the way the game makes one, the server's reply read.
  engine::Parsed<ProfileData::RootObject> createUser(const std::string& password,
                                                     const std::string& name = "") {
    engine::Json account = {{"password", password}, {"name", name},     {"email", ""},
                            {"mobile", ""},         {"birth_date", ""}, {"gender", -1},
                            {"is_login", 0},        {"ref_code", ""},   {"agent_ref_code", ""},
                            {"status", 1}};
    return engine::parseRecord<ProfileData::RootObject>(
        request("create_user", engine::Json{{"data", account}}.dump(), RequestMethod::POST, false));
  }

  void makeAccount() {
    const auto created = createUser(services.device.deviceId());
    ASSERT_TRUE(created) << created.error;
    inventory().SavePlayerProfile(*created);
    userId = created->response.user_id;
    username = created->response.username.value_or("");
    login();
  }
  // A fresh token (after the server's clock moved past the old one's day).
  void login() {
    const engine::Json body = {
        {"username", username}, {"password", services.device.deviceId()}, {"version", "15"}};
    const auto token =
        engine::parseRecord<Token>(request("token", body.dump(), RequestMethod::POST, false));
    ASSERT_TRUE(token && !token->access.empty()) << token.error;
    sm()._token = *token;
  }

  // "kalvor-server admin <args>" on the server's data; its printed line is not kept.
  void admin(std::vector<std::string> args) {
    server::Config cfg;
    cfg.dataDir = gameServer.dataDir().string();
    cfg.now = [this] { return serverNow->load(); };
    args.insert(args.begin(), "admin");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    ASSERT_EQ(server::runAdmin(cfg, static_cast<int>(argv.size()), argv.data(), 1), 0);
  }
  void grant(int asset, int qty) {
    admin({"grant", "--user", std::to_string(userId), "--asset", std::to_string(asset), "--qty",
           std::to_string(qty)});
  }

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
  bool waitLogged(const std::string& fragment, int count = 1, double seconds = 20) {
    return driver->runUntil([&] { return logged(fragment) >= count; }, seconds);
  }
  int quantity(int id) {
    const auto* item = AssetFinder::FindPlayerItemByID(id);
    return item ? item->Quantity : -1;
  }
  // The balance as the store holds it (what a kill would leave).
  int storedQuantity(int id) {
    auto read =
        stored::readRecord<InventoryData::RootObject>(services.prefs, TagsAndPrefs::inventoryData);
    for (const auto& e : read.value.data)
      if (e.PlayerAsset.id == id) return e.Quantity;
    return -1;
  }

  std::shared_ptr<std::atomic<std::int64_t>> serverNow =
      std::make_shared<std::atomic<std::int64_t>>(kServerStart);
  GameServer gameServer{[clock = serverNow](server::Config& cfg) {
    cfg.accessLog = "";
    cfg.now = [clock] { return clock->load(); };
  }};
  engine::test_support::TempDir data;
  TestServices services{1, Account::None};
  std::unique_ptr<GameDriver> driver;
  engine::OwnerToken owner;
  engine::log::Capture log;
  int userId = 0;
  std::string username;
};

}  // namespace kalvor::test_support
