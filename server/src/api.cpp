// The HTTP side of the server: the route table, the plumbing every request goes through
// (the reply, the access log, the token check) and the server's start and stop. Every
// handler runs in one database transaction; a refusal (ApiError) rolls it back, so a 4xx
// leaves nothing changed. The handlers live in api_*.cpp, one file an area.
#include "api.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace kalvor::server {

// Carries a request from the HTTP core to its handler and back. route picks the handler, handle
// runs it and turns exceptions into replies, send makes the body, and log writes the line;
// requests refused early skip the handler but share send and log. Handlers find the player through
// authenticate, which hashes the bearer token and lets checkToken look it up in the cache or the
// database. open must succeed before run or stop, because it creates the HTTP core they use. Times
// are whole seconds since the Unix epoch, and systemNow is the clock when the configuration
// supplies none.
std::int64_t systemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// ---- plumbing -------------------------------------------------------------------------

void Server::Impl::log(const Request& req, int status, std::size_t bytes, double ms,
                       std::int64_t user) {
  // accessLog stays null when logging is off.
  if (!accessLog) return;
  // The duration is given in whole microseconds, so 1.25 ms prints as 1250us, and a request
  // without a known user prints "-". maskQuery keeps secret query values out of the file.
  std::string line = utcDateTime(systemNow()) + " " + req.remote_addr + " " + req.method + " " +
                     req.path + maskQuery(req) + " " + std::to_string(status) + " " +
                     std::to_string(bytes) + " " +
                     std::to_string(static_cast<long long>(ms * 1000)) +
                     "us user=" + (user > 0 ? std::to_string(user) : std::string("-")) + "\n";
  // The line is built before the lock is taken, so threads wait for each other only while writing,
  // and lines do not mix.
  std::lock_guard lock(logMutex);
  std::fputs(line.c_str(), accessLog);
  std::fflush(accessLog);
}

Response Server::Impl::send(const Reply& r) {
  // A content type marks a raw body such as a picture, which is sent untouched; anything else is
  // serialized as JSON.
  if (!r.contentType.empty()) return Response{r.status, r.contentType, r.raw};
  return Response{r.status, kJsonType, serialize(r)};
}

std::string Server::Impl::serialize(const Reply& r) {
  // Invalid UTF-8 in a text is replaced instead of making dump throw. That matters because handle
  // calls send outside its try block.
  std::string text = r.body.dump(-1, ' ', false, Json::error_handler_t::replace);
  // Only successes are escaped; a refusal keeps its text as it is.
  if (r.status < 400) text = escapeErrorWord(std::move(text));
  return text;
}

// The handler sets user by reference, so the log can name the player even when the handler throws
// afterwards. The steady clock keeps the duration right when the system time is changed.
Response Server::Impl::handle(const Request& req, Handler f) {
  auto start = std::chrono::steady_clock::now();
  std::int64_t user = 0;
  Reply r;
  try {
    r = (this->*f)(req, user);
  } catch (const ApiError& e) {
    r = refusal(e.status, e.error, e.detail);
  } catch (const DbUnavailable& e) {
    r = refusal(503, "database unavailable", "try again later");
    std::fprintf(stderr, "kalvor-server: database unavailable: %s\n", e.what());
  } catch (const std::exception& e) {
    // The client gets only a general text; the cause goes to stderr.
    r = refusal(500, "internal server error");
    std::fprintf(stderr, "kalvor-server: %s %s: %s\n", req.method.c_str(), req.path.c_str(),
                 e.what());
  }
  Response res = send(r);
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  log(req, res.status, res.body.size(), ms, user);
  return res;
}

std::string Server::Impl::bearerHash(const Request& req) {
  std::string h = req.get_header_value("Authorization");
  if (h.empty()) throw ApiError{401, "authentication credentials were not provided", ""};
  // "Bearer " is 7 characters, so a header of 7 or fewer holds no token.
  if (h.rfind("Bearer ", 0) != 0 || h.size() <= 7) {
    throw ApiError{401, "token not valid", "expected Bearer and a token"};
  }
  return sha256Hex(h.substr(7));
}

// Finds the user in up to three steps: the cache, if no connection is given; the database, if the
// cache has no answer or the database cannot be reached; then the expiry test. Expiry is
// exclusive: a token with expiresAt 1000 passes at 999 and is refused at 1000.
std::int64_t Server::Impl::checkToken(Connection* c, const std::string& hash) {
  std::int64_t t = now();
  std::optional<TokenCache::Entry> e;
  if (!c) e = tokens.find(hash, t);
  if (e && !pool->reachable()) e.reset();  // the database decides, and answers 503
  if (!e) {
    // Must be read before the query: put receives it with the entry, and a value taken afterwards
    // would not show that the cache's generation moved during the read.
    std::uint64_t generation = tokens.generation();
    auto read = [&](Connection& conn) {
      return conn.exec("SELECT user_id, expires_at FROM tokens WHERE hash = ? AND kind = 'access'",
                       {hash});
    };
    // Reads inside the caller's transaction when there is one, otherwise in a short one of its
    // own.
    Result r = c ? read(*c) : pool->transact(false, read);
    if (r.empty()) throw ApiError{401, "token not valid", "unknown token"};
    e = TokenCache::Entry{r.rows[0].i(0), r.rows[0].i(1)};
    // Lookups made with a connection fill the cache too, although they never read from it.
    tokens.put(hash, *e, t, generation);
  }
  // Checked on every request, cached or not: an expired token is refused at once.
  if (e->expiresAt <= t) throw ApiError{401, "token not valid", "token expired"};
  return e->user;
}

std::int64_t Server::Impl::authenticate(Connection& c, const Request& req) {
  return checkToken(&c, bearerHash(req));
}

// For requests outside a transaction; the null connection is what allows the cache to answer.
std::int64_t Server::Impl::authenticate(const Request& req) {
  return checkToken(nullptr, bearerHash(req));
}

void Server::Impl::sameUser(std::int64_t tokenUser, std::int64_t asked) {
  // The token is valid but belongs to another player, hence 403 and not 401.
  if (tokenUser != asked) {
    throw ApiError{403, "you do not have permission to perform this action",
                   "user_id is not the token's user"};
  }
}

// The game's server probe.
Reply Server::Impl::probe(const Request&, std::int64_t&) {
  // Needs neither a token nor the database, so it answers even while the database is down.
  return ok({{"service", "kalvor-server"}, {"version", KALVOR_SERVER_VERSION}, {"api", "/api/"}});
}

// ---- routes ---------------------------------------------------------------------------

const std::vector<Server::Impl::Route>& Server::Impl::routeTable() {
  // Built once, on the first call. Paths are compared exactly, so the final slash counts:
  // user_game_progress with it takes POST, without it GET.
  static const std::vector<Route> table = {
      {"POST", "/api/create_user/", &Impl::createUser},
      {"POST", "/api/token/", &Impl::token},
      {"PUT", "/api/upd_user/", &Impl::updUser},
      {"POST", "/api/user_game_progress/", &Impl::putProgress},
      {"GET", "/api/user_game_progress", &Impl::getProgress},
      {"POST", "/api/recover_user_req/", &Impl::recoverRequest},
      {"POST", "/api/recover_user_confirm/", &Impl::recoverConfirm},
      {"GET", "/api/get_all_asset_info", &Impl::allAssets},
      {"GET", "/api/get_composite_asset_rel_by_id_without_chance", &Impl::composite},
      {"POST", "/api/add_asset_to_user/", &Impl::ledger},
      {"GET", "/api/get_active_event_info", &Impl::activeEvents},
      {"GET", "/api/event_reward", &Impl::eventReward},
      {"GET", "/api/get_total_winner_leader_board", &Impl::totalBoard},
      {"GET", "/api/get_weekly_leader_board", &Impl::weeklyBoard},
      {"GET", "/api/get_user_msg_info_by_user_id", &Impl::messages},
      {"GET", "/api/get_event_user_reward_history_info_by_id", &Impl::rewardDetails},
      {"POST", "/api/allocate_event_reward_to_user_by_evnt_usr_his/", &Impl::allocate},
      {"POST", "/api/assign_ticket_reward/", &Impl::voucher},
      {"GET", "/api/get_remain_timing_assets", &Impl::remainTiming},
      {"GET", "/api/get_file_info_by_id", &Impl::file},
  };
  return table;
}

Response Server::Impl::route(const Request& req) {
  // HEAD is answered as GET (the core sends no body).
  const std::string& method = req.method == "HEAD" ? std::string("GET") : req.method;
  // "/" answers GET only and is not an API path: another method there is a 404.
  if (req.path == "/" && method == "GET") return handle(req, &Impl::probe);
  // Path and method must both match. What is left goes to unrouted through handle as well, so it
  // is logged like any other request.
  for (const Route& r : routeTable()) {
    if (req.path == r.path && method == r.method) return handle(req, r.handler);
  }
  return handle(req, &Impl::unrouted);
}

// Requests the core refused before they were whole (a body or headers over the limit, bytes
// that are not HTTP) also get JSON.
Response Server::Impl::refusedEarly(const Request& req, int status) {
  // No handler ran, so the log line shows a duration of 0 and no user.
  Reply r = refusal(status, status == 413   ? "request body too large"
                            : status == 431 ? "request headers too large"
                                            : "bad request");
  Response res = send(r);
  log(req, res.status, res.body.size(), 0, 0);
  return res;
}

Reply Server::Impl::unrouted(const Request& req, std::int64_t&) {
  // Each path is in the table once, so the first match names the one method allowed: PUT on
  // /api/token/ gets a 405 with "use POST".
  for (const Route& r : routeTable()) {
    if (req.path == r.path)
      return refusal(405, "method not allowed", std::string("use ") + r.method);
  }
  return refusal(404, "unknown endpoint", req.path);
}

// ---- start and stop -------------------------------------------------------------------

Server::Server(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {}
// Defined here because deleting impl_ needs the full Impl, which api.h supplies.
Server::~Server() = default;

// Prepares everything in order of need: folder, database, schema, pictures, seed, log, and the
// port last, so no address is bound until the data is ready. A failure is thrown and leaves the
// server not started.
void Server::open() {
  Impl& m = *impl_;
  if (!cryptoInit()) throw std::runtime_error("libsodium could not start");
  std::error_code ec;
  // The error code is not looked at; the directory test after it decides, and a folder that was
  // already there passes.
  fs::create_directories(m.cfg.dataDir, ec);
  if (!fs::is_directory(m.cfg.dataDir))
    throw std::runtime_error("cannot make the data folder " + m.cfg.dataDir);
  std::unique_ptr<Database> db;
  if (m.cfg.db.empty()) {
    db = openSqlite((fs::path(m.cfg.dataDir) / "kalvor-server.sqlite3").string());
  } else if (m.cfg.db.rfind("postgresql://", 0) == 0 || m.cfg.db.rfind("postgres://", 0) == 0) {
    db = openPostgres(m.cfg.db);
    if (!db) throw std::runtime_error("this build has no PostgreSQL support");
  } else {
    throw std::runtime_error("--db takes a postgresql:// address");
  }
  // A setting of 0 or less still gives one connection.
  m.pool = std::make_unique<Pool>(std::move(db),
                                  static_cast<std::size_t>(std::max(1, m.cfg.connections)));
  try {
    // Processes starting together on one new PostgreSQL database may race to make the
    // version table; the loser tries again and finds the schema made.
    for (int attempt = 0;; ++attempt) {
      try {
        migrate(*m.pool);
        break;
      } catch (const DbError&) {
        // Two failures are each followed by a 100 ms pause; the third, at attempt 2, is passed on.
        if (attempt >= 2) throw;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    m.importPictures();
    if (!m.cfg.seedFile.empty()) {
      std::ifstream in(m.cfg.seedFile);
      Json seed = Json::parse(in, nullptr, false);
      if (!in || seed.is_discarded() || !seed.is_object())
        throw std::runtime_error("cannot read the seed file " + m.cfg.seedFile);
      m.pool->transact(true, [&](Connection& c) { applySeed(c, m.cal, seed, m.now(), false); });
    }
  } catch (const ApiError& e) {
    // Turns a refusal from the seed into the exception type the other start-up failures use, so
    // callers need not know ApiError.
    throw std::runtime_error("seed: " + e.error + " " + e.detail);
  }
  if (m.cfg.accessLog != "off") {
    // stderr is borrowed, so ownLog stays false and the destructor does not close it. An empty
    // setting means access.log in the data folder.
    if (m.cfg.accessLog == "-") {
      m.accessLog = stderr;
    } else {
      std::string path = m.cfg.accessLog.empty() ? (fs::path(m.cfg.dataDir) / "access.log").string()
                                                 : m.cfg.accessLog;
      m.accessLog = std::fopen(path.c_str(), "a");
      if (!m.accessLog) throw std::runtime_error("cannot open the access log " + path);
      m.ownLog = true;
    }
  }
  HttpLimits limits;
  limits.ioThreads = m.cfg.ioThreads;
  limits.workers = std::max(1, m.cfg.threads);
  limits.maxBody = m.cfg.maxBody;
  limits.maxHeader = m.cfg.maxHeader;
  limits.requestSeconds = m.cfg.requestSeconds;
  // The core calls back for whole requests, for those it refused itself, and for answers that
  // memory can give without waiting. The callbacks hold a reference to Impl, which owns the core.
  m.http = std::make_unique<HttpCore>(
      limits, [&m](const Request& req) { return m.route(req); },
      [&m](const Request& req, int status) { return m.refusedEarly(req, status); },
      [&m](const Request& req) { return m.fromMemory(req); });
  m.boundPort = m.http->bind(m.cfg.host, m.cfg.port);
}

// stop() may come before run() (a signal at start-up, a short test): run() then returns at once.
void Server::run() { impl_->http->run(); }

void Server::stop() { impl_->http->stop(); }

// 0 until open has bound the address.
int Server::port() const { return impl_->boundPort; }

}  // namespace kalvor::server
