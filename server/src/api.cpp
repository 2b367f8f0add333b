// The HTTP side of the server: the route table, the plumbing every request goes through
// (the reply, the access log, the token check) and the server's start and stop. Every
// handler runs in one database transaction; a refusal (ApiError) rolls it back, so a 4xx
// leaves nothing changed. The handlers live in api_*.cpp, one file an area.
#include "api.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace kalvor::server {

std::int64_t systemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// ---- plumbing -------------------------------------------------------------------------

void Server::Impl::log(const Request& req, int status, std::size_t bytes, double ms,
                       std::int64_t user) {
  if (!accessLog) return;
  std::string line = utcDateTime(systemNow()) + " " + req.remote_addr + " " + req.method + " " +
                     req.path + maskQuery(req) + " " + std::to_string(status) + " " +
                     std::to_string(bytes) + " " +
                     std::to_string(static_cast<long long>(ms * 1000)) +
                     "us user=" + (user > 0 ? std::to_string(user) : std::string("-")) + "\n";
  std::lock_guard lock(logMutex);
  std::fputs(line.c_str(), accessLog);
  std::fflush(accessLog);
}

void Server::Impl::send(httplib::Response& res, const Reply& r) {
  res.status = r.status;
  if (!r.contentType.empty()) {
    res.set_content(r.raw, r.contentType.c_str());
    return;
  }
  res.set_content(serialize(r), kJsonType);
}

std::string Server::Impl::serialize(const Reply& r) {
  std::string text = r.body.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (r.status < 400) text = escapeErrorWord(std::move(text));
  return text;
}

void Server::Impl::handle(const Request& req, httplib::Response& res, Handler f) {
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
    r = refusal(500, "internal server error");
    std::fprintf(stderr, "kalvor-server: %s %s: %s\n", req.method.c_str(), req.path.c_str(),
                 e.what());
  }
  send(res, r);
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  log(req, res.status, res.body.size(), ms, user);
}

std::string Server::Impl::bearerHash(const Request& req) {
  std::string h = req.get_header_value("Authorization");
  if (h.empty()) throw ApiError{401, "authentication credentials were not provided", ""};
  if (h.rfind("Bearer ", 0) != 0 || h.size() <= 7) {
    throw ApiError{401, "token not valid", "expected Bearer and a token"};
  }
  return sha256Hex(h.substr(7));
}

std::int64_t Server::Impl::checkToken(Connection* c, const std::string& hash) {
  std::int64_t t = now();
  std::optional<TokenCache::Entry> e;
  if (!c) e = tokens.find(hash, t);
  if (e && !pool->reachable()) e.reset();  // the database decides, and answers 503
  if (!e) {
    std::uint64_t generation = tokens.generation();
    auto read = [&](Connection& conn) {
      return conn.exec("SELECT user_id, expires_at FROM tokens WHERE hash = ? AND kind = 'access'",
                       {hash});
    };
    Result r = c ? read(*c) : pool->transact(false, read);
    if (r.empty()) throw ApiError{401, "token not valid", "unknown token"};
    e = TokenCache::Entry{r.rows[0].i(0), r.rows[0].i(1)};
    tokens.put(hash, *e, t, generation);
  }
  // Checked on every request, cached or not: an expired token is refused at once.
  if (e->expiresAt <= t) throw ApiError{401, "token not valid", "token expired"};
  return e->user;
}

std::int64_t Server::Impl::authenticate(Connection& c, const Request& req) {
  return checkToken(&c, bearerHash(req));
}

std::int64_t Server::Impl::authenticate(const Request& req) {
  return checkToken(nullptr, bearerHash(req));
}

void Server::Impl::sameUser(std::int64_t tokenUser, std::int64_t asked) {
  if (tokenUser != asked) {
    throw ApiError{403, "you do not have permission to perform this action",
                   "user_id is not the token's user"};
  }
}

// The game's server probe.
Reply Server::Impl::probe(const Request&, std::int64_t&) {
  return ok({{"service", "kalvor-server"}, {"version", KALVOR_SERVER_VERSION}, {"api", "/api/"}});
}

// ---- routes ---------------------------------------------------------------------------

const std::vector<Server::Impl::Route>& Server::Impl::routeTable() {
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

void Server::Impl::routes() {
  using Res = httplib::Response;
  // "/" answers GET only and is not an API path: another method there is a 404.
  http.Get("/", [this](const Request& req, Res& res) { handle(req, res, &Impl::probe); });
  for (const Route& r : routeTable()) {
    auto serve = [this, f = r.handler](const Request& req, Res& res) { handle(req, res, f); };
    std::string method = r.method;
    if (method == "GET") {
      http.Get(r.path, serve);
    } else if (method == "POST") {
      http.Post(r.path, serve);
    } else {
      http.Put(r.path, serve);
    }
  }

  // Everything else: 405 for a known path with another method, else 404; always JSON.
  auto fallback = [this](const Request& req, Res& res) { handle(req, res, &Impl::unrouted); };
  http.Get(".*", fallback);
  http.Post(".*", fallback);
  http.Put(".*", fallback);
  http.Delete(".*", fallback);
  http.Patch(".*", fallback);

  // Requests refused before routing (a body over the limit, a bad request line) also get JSON.
  http.set_error_handler(httplib::Server::HandlerWithResponse([this](const Request& req, Res& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    Reply r = refusal(res.status, res.status == 413 ? "request body too large" : "bad request");
    send(res, r);
    log(req, res.status, res.body.size(), 0, 0);
    return httplib::Server::HandlerResponse::Handled;
  }));
  http.set_exception_handler([this](const Request&, Res& res, std::exception_ptr) {
    send(res, refusal(500, "internal server error"));
  });
}

Reply Server::Impl::unrouted(const Request& req, std::int64_t&) {
  for (const Route& r : routeTable()) {
    if (req.path == r.path)
      return refusal(405, "method not allowed", std::string("use ") + r.method);
  }
  return refusal(404, "unknown endpoint", req.path);
}

// ---- start and stop -------------------------------------------------------------------

Server::Server(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {}
Server::~Server() = default;

void Server::open() {
  Impl& m = *impl_;
  if (!cryptoInit()) throw std::runtime_error("libsodium could not start");
  std::error_code ec;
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
    throw std::runtime_error("seed: " + e.error + " " + e.detail);
  }
  if (m.cfg.accessLog != "off") {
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
  m.routes();
  m.http.set_payload_max_length(m.cfg.maxBody);
  m.http.set_read_timeout(10, 0);
  m.http.set_write_timeout(10, 0);
  m.http.set_keep_alive_max_count(1000);
  // Headers and body go out as two writes: without this, Nagle and delayed ACKs add 40 ms.
  m.http.set_tcp_nodelay(true);
  int threads = std::max(1, m.cfg.threads);
  m.http.new_task_queue = [threads] {
    return new httplib::ThreadPool(static_cast<size_t>(threads));
  };
  // cpp-httplib listens with a backlog of 5: a burst of new connections would wait for SYN
  // retries (a second each). Linux takes a second listen() on the socket as a new backlog.
  std::atomic<int> listenFd{-1};
  m.http.set_socket_options([&listenFd](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listenFd = sock;
  });
  if (m.cfg.port == 0) {
    m.boundPort = m.http.bind_to_any_port(m.cfg.host);
    if (m.boundPort <= 0) throw std::runtime_error("cannot listen on " + m.cfg.host);
  } else {
    if (!m.http.bind_to_port(m.cfg.host, m.cfg.port)) {
      throw std::runtime_error("cannot listen on " + m.cfg.host + ":" + std::to_string(m.cfg.port));
    }
    m.boundPort = m.cfg.port;
  }
  if (listenFd >= 0) ::listen(listenFd, 4096);
  m.http.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
}

// stop() may come before run() has started listening (a signal at start-up, a short test):
// run() then returns at once, or stop() waits until the listener is up to shut it down.
void Server::run() {
  impl_->running = true;
  if (!impl_->stopping) impl_->http.listen_after_bind();
  impl_->finished = true;
}

void Server::stop() {
  Impl& m = *impl_;
  m.stopping = true;
  while (m.running && !m.finished && !m.http.is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  m.http.stop();
}
int Server::port() const { return impl_->boundPort; }

}  // namespace kalvor::server
