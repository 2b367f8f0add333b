// What the endpoint files share: the reply, the readers of a request, and the server's state
// with every handler (each area of the API has its own api_*.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "http_core.h"
#include "logic.h"
#include "server.h"
#include "token_cache.h"

namespace kalvor::server {

namespace fs = std::filesystem;

struct Reply {
  int status = 200;
  Json body;
  std::string raw;          // a non-JSON body (pictures)
  std::string contentType;  // for raw
};

Reply ok(Json body);
Reply refusal(int status, const std::string& error, const std::string& detail = {});

// ---- reading requests (api_request.cpp) ----

// Arrays and objects nest at most this deep in a request: the game's deepest body has six.
constexpr int kMaxJsonDepth = 64;
// The largest quantity the ledger takes: the largest integer every JSON reader keeps exact,
// so no sum of a few of them leaves 64 bits.
constexpr std::int64_t kMaxQuantity = (std::int64_t{1} << 53) - 1;

// Untrusted JSON: nested at most kMaxJsonDepth, UTF-8, no NUL in a text; else a 400.
Json parseJson(std::string_view text);
Json parseBody(const Request& req);
// An integer in [lowest, kMaxQuantity]; a 400 naming the key otherwise.
std::int64_t needQuantity(const Json& o, const char* key, std::int64_t lowest);
const Json& wrapped(const Json& body);
std::int64_t needInt(const Json& o, const char* key);
std::int64_t optInt(const Json& o, const char* key, std::int64_t def);
std::string optStr(const Json& o, const char* key, std::size_t maxLen = 256);
std::string needStr(const Json& o, const char* key, std::size_t maxLen = 256);
// An id the game sends as text ("evnt_usr_reward_his_id") or as a number.
std::int64_t idOf(const Json& o, const char* key);
std::int64_t queryId(const Request& req, const char* key);
std::string lower(std::string s);
std::string trim(const std::string& s);
bool plausibleEmail(const std::string& e);
// The query of the request line with secret values masked.
std::string maskQuery(const Request& req);
// Success replies never carry "rror" (api_request.cpp says why).
std::string escapeErrorWord(std::string text);

// ---- the server ----

struct Server::Impl {
  Config cfg;
  Calendar cal;
  TokenCache tokens;
  std::unique_ptr<Pool> pool;
  std::unique_ptr<HttpCore> http;
  int boundPort = 0;
  std::mutex logMutex;
  FILE* accessLog = nullptr;
  bool ownLog = false;
  std::mutex outboxMutex;

  explicit Impl(Config c) : cfg(std::move(c)), cal(cfg.timeZone), tokens(cfg.tokenCacheSeconds) {
    if (!cfg.now) cfg.now = systemNow;
  }
  ~Impl() {
    if (ownLog && accessLog) std::fclose(accessLog);
  }

  std::int64_t now() const { return cfg.now(); }

  // Every endpoint: the request, and the token's user it sets for the access log.
  using Handler = Reply (Impl::*)(const Request& req, std::int64_t& user);
  struct Route {
    const char* method;
    const char* path;
    Handler handler;
  };
  static const std::vector<Route>& routeTable();
  // The reply to a request: the route's handler, or the wrong-method or unknown answer.
  Response route(const Request& req);
  Response refusedEarly(const Request& req, int status);
  // The catalogue read when memory answers it whole: a cached token, a catalogue checked
  // within its second. Never waits; nothing when the database would have to be asked.
  std::optional<Response> fromMemory(const Request& req);

  // ---- plumbing (api.cpp) ----

  static constexpr const char* kJsonType = "application/json; charset=utf-8";
  void log(const Request& req, int status, std::size_t bytes, double ms, std::int64_t user);
  Response send(const Reply& r);
  static std::string serialize(const Reply& r);
  Response handle(const Request& req, Handler f);
  // The hash of the request's bearer token; 401 without one.
  static std::string bearerHash(const Request& req);
  // The token's user. With c (a request that reads or changes a player's records) it is read
  // in that transaction, so a token another process revoked is refused at once; without (the
  // catalogue, the same for every player) the cache may answer within its bound.
  std::int64_t checkToken(Connection* c, const std::string& hash);
  // The user of the bearer token; 401 without a valid one.
  std::int64_t authenticate(Connection& c, const Request& req);
  std::int64_t authenticate(const Request& req);
  static void sameUser(std::int64_t tokenUser, std::int64_t asked);
  Reply probe(const Request& req, std::int64_t& user);
  // A path no route serves: 405 when another method serves it, else 404.
  Reply unrouted(const Request& req, std::int64_t& user);

  // ---- accounts (api_accounts.cpp) ----

  static constexpr const char* kUserCols =
      "id, username, name, COALESCE(email, ''), mobile, birth_date, gender, is_login, ref_code, "
      "agent_ref_code, status, is_complete, tutorial_level, regdate, regtime, last_login";
  Json profileOf(const Row& u);
  Row userRow(Connection& c, std::int64_t id);
  void emailFree(Connection& c, const std::string& email, std::int64_t self);
  Reply createUser(const Request& req, std::int64_t& user);
  Reply token(const Request& req, std::int64_t& user);
  Reply updUser(const Request& req, std::int64_t& user);
  void deliver(std::int64_t id, const std::string& to, const std::string& subject,
               const std::string& mail);
  Reply recoverRequest(const Request& req, std::int64_t& user);
  Reply recoverConfirm(const Request& req, std::int64_t& user);

  // ---- the saved game (api_progress.cpp) ----

  Reply putProgress(const Request& req, std::int64_t& user);
  Reply getProgress(const Request& req, std::int64_t& user);

  // ---- catalogue and ledger (api_catalogue.cpp) ----

  // The catalogue changes only with a migration: its reply is made once per schema version,
  // and the version is read again at most once a second (another process may migrate).
  struct Catalogue {
    std::string body;
    std::int64_t version = -1;
    std::int64_t checkedAt = 0;
  };
  static constexpr std::int64_t kCatalogueCheckSeconds = 1;
  std::mutex catalogueMutex;
  std::shared_ptr<const Catalogue> catalogue;
  std::atomic<bool> catalogueChecking{false};
  static std::int64_t schemaVersion(Connection& c);
  std::shared_ptr<const Catalogue> buildCatalogue(std::int64_t t);
  std::shared_ptr<const Catalogue> currentCatalogue();
  Reply allAssets(const Request& req, std::int64_t& user);
  Reply composite(const Request& req, std::int64_t& user);

  struct Entry {
    std::int64_t assetId, qty, used;
  };
  Reply ledger(const Request& req, std::int64_t& user);
  // The ledger rule (README, "Ledger sync"): the server keeps, per asset, what the last
  // applied entry said (seen qty and qty_used) and the balance it answered then.
  void applyEntry(Connection& c, std::int64_t user, const Entry& e, bool counter, std::int64_t t);

  // ---- the magic machine (api_machine.cpp) ----

  struct Timed {
    std::int64_t assetId, cnt, start, end;
  };
  // The machine level: the highest machine the player holds, 0 for none.
  int machineLevel(Connection& c, std::int64_t user);
  // What the machine is making; rounds start when first seen.
  std::vector<Timed> machineContents(Connection& c, std::int64_t user, std::int64_t t);
  Reply remainTiming(const Request& req, std::int64_t& user);

  // ---- events and leaderboards (api_events.cpp) ----

  static constexpr const char* kEventCols =
      "e.id, e.name, e.local_name, e.from_date, e.to_date, e.from_time, e.to_time, "
      "(SELECT COUNT(*) FROM event_scores s WHERE s.event_id = e.id), e.asset_id, e.is_manual, "
      "e.enable, "
      "e.msg_title, e.msg_dsc, e.file_pic_id, e.file_icon_id, e.prnt_id";
  void settleIfDue();
  Json eventJson(const Row& e);
  Reply activeEvents(const Request& req, std::int64_t& user);
  Reply eventReward(const Request& req, std::int64_t& user);
  // A board: the top 50 of the event, then the asking player's own row if it is not there.
  Reply board(const Request& req, std::int64_t& user, int prnt);
  Reply totalBoard(const Request& req, std::int64_t& user);
  Reply weeklyBoard(const Request& req, std::int64_t& user);

  // ---- messages, rewards, vouchers (api_messages.cpp) ----

  Reply messages(const Request& req, std::int64_t& user);
  Reply rewardDetails(const Request& req, std::int64_t& user);
  Reply allocate(const Request& req, std::int64_t& user);
  Reply voucher(const Request& req, std::int64_t& user);

  // ---- pictures (api_files.cpp) ----

  Reply file(const Request& req, std::int64_t& user);
  void importPictures();
};

}  // namespace kalvor::server
