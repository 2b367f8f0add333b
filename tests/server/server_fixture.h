// A kalvor-server running in this process on a free loopback port, one per test, talked to
// over real HTTP. The same fixture runs on SQLite and on PostgreSQL (postgres_cluster.h).
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "db.h"
#include "logic.h"
#include "server.h"

namespace kalvor::server::testing {

struct Http {
  int status = 0;
  std::string body;
  Json json;
  std::string contentType;
};

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kalvor-server-XXXXXX").string();
    path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The backend of this run: KALVOR_TEST_BACKEND=postgresql runs the whole suite on a
// throwaway PostgreSQL cluster (tests/programs/server.cmake does), else SQLite.
std::string backend();
// Where a test's database lives: "" (SQLite in the test's folder) or a fresh PostgreSQL database.
std::string databaseFor(const std::string& testName);
bool backendAvailable(std::string& why);
// PostgreSQL only: stop and start the cluster under a running server.
bool stopDatabase();
bool startDatabase();

struct Account {
  std::int64_t id = 0;
  std::string username;
  std::string password;
  std::string token;
  Json profile;
};

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!backendAvailable(why)) GTEST_SKIP() << why;
    cfg_.host = "127.0.0.1";
    cfg_.port = 0;
    cfg_.dataDir = dir_.path();
    cfg_.hashCost = HashCost::Min;
    cfg_.threads = 4;
    cfg_.accessLog = "";
    cfg_.picturesDir = KALVOR_SERVER_PICTURES_DIR;
    cfg_.now = [this] { return clock_.load(); };
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    cfg_.db = databaseFor(std::string(info->test_suite_name()) + "_" + info->name());
    configure(cfg_);
    start();
  }

  void TearDown() override { stop(); }

  // Tests change the configuration here before the server starts.
  virtual void configure(Config&) {}

  void start() {
    server_ = std::make_unique<Server>(cfg_);
    server_->open();
    thread_ = std::thread([this] { server_->run(); });
    port_ = server_->port();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_connection_timeout(5, 0);
    client_->set_read_timeout(20, 0);
  }

  void stop() {
    if (!server_) return;
    server_->stop();
    if (thread_.joinable()) thread_.join();
    client_.reset();
    server_.reset();
  }

  static Http wrap(const httplib::Result& r) {
    Http h;
    if (!r) return h;
    h.status = r->status;
    h.body = r->body;
    h.contentType = r->get_header_value("Content-Type");
    h.json = Json::parse(h.body, nullptr, false);
    return h;
  }

  httplib::Headers auth(const std::string& token) {
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    return h;
  }

  // GET as the game sends it: "/api/" + name + "?" + query, no Content-Type.
  Http get(const std::string& name, const std::string& query, const std::string& token = "") {
    return wrap(client_->Get(("/api/" + name + "?" + query).c_str(), auth(token)));
  }
  // POST and PUT as the game sends them: "/api/" + name + "/", a JSON body.
  Http post(const std::string& name, const std::string& body, const std::string& token = "",
            const std::string& method = "POST") {
    std::string path = "/api/" + name + "/";
    const char* type = "application/json;charset=utf-8";
    if (method == "PUT") return wrap(client_->Put(path.c_str(), auth(token), body, type));
    return wrap(client_->Post(path.c_str(), auth(token), body, type));
  }
  Http post(const std::string& name, const Json& body, const std::string& token = "",
            const std::string& method = "POST") {
    return post(name, body.dump(), token, method);
  }

  static Json createBody(const std::string& password, const std::string& agent = "") {
    return {{"data",
             {{"password", password},
              {"name", ""},
              {"email", ""},
              {"mobile", ""},
              {"birth_date", ""},
              {"gender", -1},
              {"is_login", 0},
              {"ref_code", ""},
              {"agent_ref_code", agent},
              {"status", 1}}}};
  }

  Account newAccount(const std::string& password = "device-id-1", const std::string& agent = "") {
    Account a;
    a.password = password;
    Http c = post("create_user", createBody(password, agent));
    EXPECT_EQ(c.status, 200) << c.body;
    a.profile = c.json["response"];
    a.id = a.profile.value("user_id", std::int64_t{0});
    a.username = a.profile.value("username", std::string());
    a.token = login(a.username, password);
    return a;
  }

  std::string login(const std::string& username, const std::string& password) {
    Http t = post("token", Json{{"username", username}, {"password", password}, {"version", "15"}});
    EXPECT_EQ(t.status, 200) << t.body;
    return t.json.is_object() ? t.json.value("access", std::string()) : std::string();
  }

  static Json ledger(std::int64_t user, const Json& entries, const Json& next = Json::array()) {
    return {{"data", entries}, {"next_service", next}, {"user_id", user}};
  }
  static Json entry(std::int64_t user, std::int64_t asset, std::int64_t qty, std::int64_t used) {
    return {{"user_id", user}, {"asset_id", asset}, {"qty", qty}, {"qty_used", used}};
  }
  // The balance of one asset in a ledger reply; -1 when absent.
  static std::int64_t balanceIn(const Http& h, std::int64_t asset) {
    if (!h.json.is_object() || !h.json.contains("data")) return -1;
    for (const auto& e : h.json["data"]) {
      if (e["asset_id"] == asset) return e["qty"].get<std::int64_t>();
    }
    return -1;
  }

  // Runs SQL on the test's database beside the server (set-up and checks).
  template <class F>
  auto withDb(F&& f) {
    std::unique_ptr<Database> db = cfg_.db.empty()
                                       ? openSqlite(dir_.path() + "/kalvor-server.sqlite3")
                                       : openPostgres(cfg_.db);
    Pool pool(std::move(db), 1);
    return pool.transact(true, [&](Connection& c) { return f(c); });
  }

  // Every row of every table, for "nothing changed" checks.
  std::string dump() {
    static const char* tables[] = {"users",           "tokens",         "recovery_codes",
                                   "outbox",          "progress",       "balances",
                                   "events",          "event_rewards",  "event_scores",
                                   "reward_history",  "reward_items",   "messages",
                                   "message_rewards", "vouchers",       "voucher_claims",
                                   "machine_timers",  "machine_claims", "meta"};
    return withDb([&](Connection& c) {
      std::string out;
      for (const char* t : tables) {
        out += std::string("# ") + t + "\n";
        for (const Row& r : c.exec(std::string("SELECT * FROM ") + t + " ORDER BY 1, 2").rows) {
          for (std::size_t k = 0; k < r.cols.size(); ++k) out += r.s(k) + "|";
          out += "\n";
        }
      }
      return out;
    });
  }

  void advance(std::int64_t seconds) { clock_ += seconds; }

  TempDir dir_;
  Config cfg_;
  std::atomic<std::int64_t> clock_{1700000000};  // 2023-11-15 01:43 in Tehran, 1402/08/24
  std::unique_ptr<Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace kalvor::server::testing
