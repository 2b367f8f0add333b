// Every endpoint the game calls. Every handler runs in one database transaction; a refusal
// (ApiError) rolls it back, so a 4xx leaves nothing changed.
#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "logic.h"
#include "server.h"
#include "token_cache.h"

namespace kalvor::server {

namespace fs = std::filesystem;

std::int64_t systemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

namespace {

constexpr const char* kNoAccount = "No active account found with the given credentials";
constexpr int kMaxFailedLogins = 10;
constexpr std::int64_t kLoginLockSeconds = 15 * 60;
constexpr int kMaxCodeAttempts = 5;
constexpr int kMaxCodesPerHour = 5;
constexpr const char* kUserAlphabet = "abcdefghijkmnpqrstuvwxyz23456789";
constexpr const char* kRefAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

struct Reply {
  int status = 200;
  Json body;
  std::string raw;          // a non-JSON body (pictures)
  std::string contentType;  // for raw
};

Reply ok(Json body) { return Reply{200, std::move(body), {}, {}}; }

Reply refusal(int status, const std::string& error, const std::string& detail = {}) {
  Json j = {{"error", error}};
  if (!detail.empty()) j["detail"] = detail;
  return Reply{status, std::move(j), {}, {}};
}

// Success replies never carry "rror": the game reads "Error Raised" and, on three endpoints,
// "error" anywhere in a reply as a failure. Keys never hold it, so an occurrence lies in a
// player's text, and writing its "o" as \u006f keeps the JSON value the same.
std::string escapeErrorWord(std::string text) {
  for (std::size_t at = text.find("rror"); at != std::string::npos; at = text.find("rror", at)) {
    text.replace(at + 2, 1, "\\u006f");
    at += 7;
  }
  return text;
}

// ---- reading request bodies -------------------------------------------------------

Json parseBody(const httplib::Request& req) {
  Json j = Json::parse(req.body, nullptr, false);
  if (j.is_discarded()) throw ApiError{400, "body is not valid JSON", ""};
  if (!j.is_object()) throw ApiError{400, "body must be a JSON object", ""};
  return j;
}

const Json& wrapped(const Json& body) {
  auto it = body.find("data");
  if (it == body.end() || !it->is_object()) {
    throw ApiError{400, "body must hold an object under \"data\"", ""};
  }
  return *it;
}

std::int64_t needInt(const Json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) throw ApiError{400, std::string(key) + " is missing", ""};
  if (!it->is_number_integer()) throw ApiError{400, std::string(key) + " must be an integer", ""};
  return it->get<std::int64_t>();
}

std::int64_t optInt(const Json& o, const char* key, std::int64_t def) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return def;
  if (!it->is_number_integer()) throw ApiError{400, std::string(key) + " must be an integer", ""};
  return it->get<std::int64_t>();
}

std::string optStr(const Json& o, const char* key, std::size_t maxLen = 256) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return {};
  if (!it->is_string()) throw ApiError{400, std::string(key) + " must be a string", ""};
  std::string s = it->get<std::string>();
  if (s.size() > maxLen) throw ApiError{400, std::string(key) + " is too long", ""};
  return s;
}

std::string needStr(const Json& o, const char* key, std::size_t maxLen = 256) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) throw ApiError{400, std::string(key) + " is missing", ""};
  return optStr(o, key, maxLen);
}

// An id the Parts send as text ("evnt_usr_reward_his_id") or as a number.
std::int64_t idOf(const Json& o, const char* key) {
  auto it = o.find(key);
  if (it != o.end() && it->is_string()) {
    std::string s = it->get<std::string>();
    if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) {
      throw ApiError{400, std::string(key) + " must be a number", ""};
    }
    return std::stoll(s);
  }
  return needInt(o, key);
}

std::int64_t queryId(const httplib::Request& req, const char* key) {
  if (!req.has_param(key)) throw ApiError{400, std::string(key) + " is missing", ""};
  std::string s = req.get_param_value(key);
  if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) {
    throw ApiError{400, std::string(key) + " must be a number", ""};
  }
  return std::stoll(s);
}

std::string lower(std::string s) {
  for (char& ch : s) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return s;
}

std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

bool plausibleEmail(const std::string& e) {
  std::size_t at = e.find('@');
  return at != std::string::npos && at > 0 && at + 1 < e.size() &&
         e.find('@', at + 1) == std::string::npos &&
         e.find_first_of(" \t\r\n") == std::string::npos;
}

// The query of the request line with secret values masked. Bodies are never logged (a form
// body's fields are in req.params too, so the query is read from the request line itself).
std::string maskQuery(const httplib::Request& req) {
  static const std::set<std::string> secret = {"password",    "token",     "access",
                                               "refresh",     "code",      "confirm_code",
                                               "tikcet_name", "user_email"};
  auto mark = req.target.find('?');
  if (mark == std::string::npos) return {};
  std::string q = req.target.substr(mark + 1), out = "?";
  std::size_t at = 0;
  while (at <= q.size()) {
    std::size_t amp = q.find('&', at);
    std::string part = q.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
    std::size_t eq = part.find('=');
    std::string key = part.substr(0, eq);
    if (out.size() > 1) out += "&";
    out += (eq != std::string::npos && secret.count(lower(key))) ? key + "=***" : part;
    if (amp == std::string::npos) break;
    at = amp + 1;
  }
  return out;
}

}  // namespace

// ---- the server ---------------------------------------------------------------------

struct Server::Impl {
  Config cfg;
  Calendar cal;
  TokenCache tokens;
  std::unique_ptr<Pool> pool;
  httplib::Server http;
  int boundPort = 0;
  std::mutex logMutex;
  FILE* accessLog = nullptr;
  bool ownLog = false;
  std::mutex outboxMutex;
  std::atomic<bool> running{false}, stopping{false}, finished{false};

  explicit Impl(Config c) : cfg(std::move(c)), cal(cfg.timeZone), tokens(cfg.tokenCacheSeconds) {
    if (!cfg.now) cfg.now = systemNow;
  }
  ~Impl() {
    if (ownLog && accessLog) std::fclose(accessLog);
  }

  std::int64_t now() const { return cfg.now(); }

  // ---- plumbing ----

  void log(const httplib::Request& req, int status, std::size_t bytes, double ms,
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

  void send(httplib::Response& res, const Reply& r) {
    res.status = r.status;
    if (!r.contentType.empty()) {
      res.set_content(r.raw, r.contentType.c_str());
      return;
    }
    res.set_content(serialize(r), kJsonType);
  }

  static constexpr const char* kJsonType = "application/json; charset=utf-8";

  static std::string serialize(const Reply& r) {
    std::string text = r.body.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (r.status < 400) text = escapeErrorWord(std::move(text));
    return text;
  }

  template <class F>
  void handle(const httplib::Request& req, httplib::Response& res, F&& f) {
    auto start = std::chrono::steady_clock::now();
    std::int64_t user = 0;
    Reply r;
    try {
      r = f(user);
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

  // The hash of the request's bearer token; 401 without one.
  static std::string bearerHash(const httplib::Request& req) {
    std::string h = req.get_header_value("Authorization");
    if (h.empty()) throw ApiError{401, "authentication credentials were not provided", ""};
    if (h.rfind("Bearer ", 0) != 0 || h.size() <= 7) {
      throw ApiError{401, "token not valid", "expected Bearer and a token"};
    }
    return sha256Hex(h.substr(7));
  }

  // The token's user, from the cache or read with c (null: a read transaction of its own).
  std::int64_t checkToken(Connection* c, const std::string& hash) {
    std::int64_t t = now();
    std::optional<TokenCache::Entry> e = tokens.find(hash, t);
    if (e && !pool->reachable()) e.reset();  // the database decides, and answers 503
    if (!e) {
      std::uint64_t generation = tokens.generation();
      auto read = [&](Connection& conn) {
        return conn.exec(
            "SELECT user_id, expires_at FROM tokens WHERE hash = ? AND kind = 'access'", {hash});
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

  // The user of the bearer token; 401 without a valid one.
  std::int64_t authenticate(Connection& c, const httplib::Request& req) {
    return checkToken(&c, bearerHash(req));
  }
  std::int64_t authenticate(const httplib::Request& req) {
    return checkToken(nullptr, bearerHash(req));
  }

  static void sameUser(std::int64_t tokenUser, std::int64_t asked) {
    if (tokenUser != asked) {
      throw ApiError{403, "you do not have permission to perform this action",
                     "user_id is not the token's user"};
    }
  }

  // ---- records ----

  Json profileOf(const Row& u) {
    // u: id, username, name, email, mobile, birth_date, gender, is_login, ref_code,
    //    agent_ref_code, status, is_complete, tutorial_level, regdate, regtime, last_login
    Json p;
    p["user_id"] = u.i(0);
    p["username"] = u.s(1);
    p["password"] = "";
    p["name"] = u.s(2);
    p["email"] = u.s(3);
    p["mobile"] = u.s(4);
    p["birth_date"] = u.s(5);
    p["regdate"] = u.s(13);
    p["regtime"] = u.s(14);
    p["last_login_date_time"] = u.s(15);
    p["gender"] = u.i(6);
    p["is_login"] = u.i(7);
    p["ref_code"] = u.s(8);
    p["agent_ref_code"] = u.s(9);
    p["status"] = u.i(10);
    p["is_complete"] = u.i(11);
    p["tutorial_level"] = u.i(12);
    return p;
  }

  static constexpr const char* kUserCols =
      "id, username, name, COALESCE(email, ''), mobile, birth_date, gender, is_login, ref_code, "
      "agent_ref_code, status, is_complete, tutorial_level, regdate, regtime, last_login";

  Row userRow(Connection& c, std::int64_t id) {
    Result r = c.exec(std::string("SELECT ") + kUserCols + " FROM users WHERE id = ?", {id});
    if (r.empty()) throw ApiError{404, "user not found", ""};
    return r.rows[0];
  }

  void emailFree(Connection& c, const std::string& email, std::int64_t self) {
    if (email.empty()) return;
    if (!c.exec("SELECT 1 FROM users WHERE email = ? AND id <> ?", {email, self}).empty()) {
      throw ApiError{400, "user email is duplicated", ""};
    }
  }

  // ---- accounts (12.2) ----

  Reply createUser(const httplib::Request& req) {
    Json body = parseBody(req);
    const Json& d = wrapped(body);
    std::string password = needStr(d, "password");
    if (password.empty()) throw ApiError{400, "password is empty", ""};
    std::string name = trim(optStr(d, "name", 100));
    std::string email = lower(trim(optStr(d, "email")));
    std::string mobile = optStr(d, "mobile", 32);
    std::string birth = optStr(d, "birth_date", 32);
    std::int64_t gender = optInt(d, "gender", -1);
    std::int64_t isLogin = optInt(d, "is_login", 0);
    std::string agent = normalizeCode(optStr(d, "agent_ref_code", 32));
    std::int64_t status = optInt(d, "status", 1);
    optStr(d, "ref_code", 32);  // type-checked; the server makes the code
    if (!email.empty() && !plausibleEmail(email)) throw ApiError{400, "email is not valid", ""};
    // The hash is made before the transaction: it is slow by design.
    std::string hash = hashPassword(password, cfg.hashCost);
    std::int64_t t = now();
    return pool->transact(true, [&](Connection& c) {
      emailFree(c, email, 0);
      Value agentId;
      if (!agent.empty()) {
        Result a = c.exec("SELECT id FROM users WHERE ref_code = ?", {agent});
        if (a.empty()) throw ApiError{400, "agent_ref_code not found", ""};
        agentId = a.rows[0].i(0);
      }
      std::string username, ref;
      for (int k = 0; k < 20; ++k) {
        username = "kv" + randomCode(kUserAlphabet, 10);
        if (c.exec("SELECT 1 FROM users WHERE username = ?", {username}).empty()) break;
      }
      for (int k = 0; k < 50; ++k) {
        ref = randomCode(kRefAlphabet, k < 25 ? 6 : 8);
        if (c.exec("SELECT 1 FROM users WHERE ref_code = ?", {ref}).empty()) break;
      }
      Result r = c.exec(
          "INSERT INTO users (username, password_hash, name, email, mobile, birth_date, gender, "
          "ref_code, agent_ref_code, agent_user_id, status, is_login, regdate, regtime, "
          "created_at) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
          {username, hash, name, email.empty() ? Value{} : Value{email}, mobile, birth, gender, ref,
           agent, agentId, status, isLogin, cal.persianDate(t), cal.timeOfDay(t), t});
      std::int64_t id = r.rows.at(0).i(0);
      if (!std::holds_alternative<std::monostate>(agentId)) {
        // The inviter's "Recruitee" count: a balance only the server changes.
        c.exec(
            "INSERT INTO balances (user_id, asset_id, balance) VALUES (?, ?, 1) ON CONFLICT "
            "(user_id, asset_id) DO UPDATE SET balance = balances.balance + 1",
            {std::get<std::int64_t>(agentId), kRecruitee});
      }
      return ok({{"response", profileOf(userRow(c, id))}});
    });
  }

  Reply token(const httplib::Request& req) {
    Json body = Json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
      throw ApiError{400, kNoAccount, "body is not a JSON object"};
    auto text = [&](const char* k) {
      auto it = body.find(k);
      return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    std::string username = text("username"), password = text("password");
    if (username.empty() || password.empty() || username.size() > 64 || password.size() > 256) {
      throw ApiError{401, kNoAccount, ""};
    }
    std::int64_t t = now();
    auto found = pool->transact(false, [&](Connection& c) {
      return c.exec(
          "SELECT id, password_hash, failed_logins, failed_login_at, status FROM users "
          "WHERE username = ?",
          {username});
    });
    if (found.empty()) throw ApiError{401, kNoAccount, ""};
    const Row& u = found.rows[0];
    std::int64_t id = u.i(0);
    if (u.i(2) >= kMaxFailedLogins && t - u.i(3) < kLoginLockSeconds) {
      throw ApiError{401, kNoAccount, "too many failed logins; try again later"};
    }
    if (!checkPassword(u.s(1), password)) {
      pool->transact(true, [&](Connection& c) {
        c.exec(
            "UPDATE users SET failed_logins = CASE WHEN ? - failed_login_at >= ? THEN 1 ELSE "
            "failed_logins + 1 END, failed_login_at = ? WHERE id = ?",
            {t, kLoginLockSeconds, t, id});
      });
      throw ApiError{401, kNoAccount, ""};
    }
    std::string access = randomToken(), refresh = randomToken();
    pool->transact(true, [&](Connection& c) {
      c.exec("DELETE FROM tokens WHERE user_id = ? AND expires_at <= ?", {id, t});
      c.exec(
          "INSERT INTO tokens (hash, user_id, kind, expires_at, created_at) VALUES (?, ?, "
          "'access', ?, ?)",
          {sha256Hex(access), id, t + cfg.accessTtl, t});
      c.exec(
          "INSERT INTO tokens (hash, user_id, kind, expires_at, created_at) VALUES (?, ?, "
          "'refresh', ?, ?)",
          {sha256Hex(refresh), id, t + cfg.refreshTtl, t});
      c.exec("UPDATE users SET failed_logins = 0, is_login = 1, last_login = ? WHERE id = ?",
             {cal.persianDate(t) + " " + cal.timeOfDay(t), id});
    });
    return ok({{"refresh", refresh}, {"access", access}, {"user_id", id}});
  }

  Reply updUser(const httplib::Request& req, std::int64_t& user) {
    Json body = parseBody(req);
    const Json& d = wrapped(body);
    std::int64_t asked = needInt(d, "user_id");
    std::string name = trim(optStr(d, "name", 100));
    std::string email = lower(trim(optStr(d, "email")));
    std::string mobile = optStr(d, "mobile", 32);
    std::string birth = optStr(d, "birth_date", 32);
    if (!email.empty() && !plausibleEmail(email)) throw ApiError{400, "email is not valid", ""};
    return pool->transact(true, [&](Connection& c) {
      user = authenticate(c, req);
      sameUser(user, asked);
      emailFree(c, email, user);
      c.exec("UPDATE users SET name = ?, email = ?, mobile = ?, birth_date = ? WHERE id = ?",
             {name, email.empty() ? Value{} : Value{email}, mobile, birth, user});
      return ok({{"response", profileOf(userRow(c, user))}});
    });
  }

  Reply putProgress(const httplib::Request& req, std::int64_t& user) {
    Json body = parseBody(req);
    std::int64_t asked = needInt(body, "user_id");
    auto os = body.find("other_settings");
    if (os == body.end() || !os->is_object())
      throw ApiError{400, "other_settings must be an object", ""};
    static const char* kTexts[] = {"inventory", "unbalancedData", "map",     "progress",
                                   "vocabPass", "wakpad",         "tutorial"};
    for (const char* k : kTexts) optStr(*os, k, cfg.maxBody);
    optInt(*os, "thePlayerVoted", 0);
    for (const char* k :
         {"id", "current_stair_number", "current_tower_number", "current_point_on_map_number",
          "tutorial_is_complete", "tutorial_level", "tutorial_step"}) {
      optInt(body, k, 0);
    }
    std::string email;
    if (auto p = os->find("profile"); p != os->end() && !p->is_null()) {
      if (!p->is_object()) throw ApiError{400, "profile must be an object", ""};
      if (auto r = p->find("response"); r != p->end() && r->is_object()) {
        email = lower(trim(optStr(*r, "email")));
        // The device's password never rests on the server: a recovery sets its own.
        if (r->contains("password")) (*r)["password"] = "";
      }
    }
    std::int64_t t = now();
    return pool->transact(true, [&](Connection& c) {
      user = authenticate(c, req);
      sameUser(user, asked);
      emailFree(c, email, user);
      Json stored = body;
      stored["id"] = user;
      stored["reg_date_g"] = cal.gregorianDate(t);
      stored["reg_date_j"] = cal.persianDate(t);
      c.exec(
          "INSERT INTO progress (user_id, snapshot, reg_date_g, reg_date_j, updated_at) VALUES (?, "
          "?, ?, ?, ?) "
          "ON CONFLICT (user_id) DO UPDATE SET snapshot = excluded.snapshot, reg_date_g = "
          "excluded.reg_date_g, "
          "reg_date_j = excluded.reg_date_j, updated_at = excluded.updated_at",
          {user, stored.dump(-1, ' ', false, Json::error_handler_t::replace), cal.gregorianDate(t),
           cal.persianDate(t), t});
      return ok({{"response",
                  {{"id", user},
                   {"user_id", user},
                   {"reg_date_g", cal.gregorianDate(t)},
                   {"reg_date_j", cal.persianDate(t)}}}});
    });
  }

  Reply getProgress(const httplib::Request& req, std::int64_t& user) {
    std::int64_t asked = queryId(req, "user_id");
    return pool->transact(false, [&](Connection& c) {
      user = authenticate(c, req);
      sameUser(user, asked);
      Result r = c.exec("SELECT snapshot FROM progress WHERE user_id = ?", {user});
      if (r.empty()) throw ApiError{404, "no progress saved for this user", ""};
      return ok({{"response", Json::parse(r.rows[0].s(0))}});
    });
  }

  void deliver(std::int64_t id, const std::string& to, const std::string& subject,
               const std::string& mail) {
    std::lock_guard lock(outboxMutex);
    {
      std::ofstream out(fs::path(cfg.dataDir) / "outbox.log", std::ios::app);
      out << utcDateTime(systemNow()) << " to=" << to << " subject=" << subject << "\n"
          << mail << "\n.\n";
    }
    bool sent = true;
    if (!cfg.mailCommand.empty()) {
      // The recipient is one single-quoted word: the shell reads nothing in it.
      std::string quoted = "'";
      for (char ch : to) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
      std::string cmd = cfg.mailCommand + " " + quoted + "'";
      FILE* p = popen(cmd.c_str(), "w");
      if (p) {
        std::string full = "Subject: " + subject + "\n\n" + mail + "\n";
        std::fwrite(full.data(), 1, full.size(), p);
        sent = pclose(p) == 0;
      } else {
        sent = false;
      }
      if (!sent)
        std::fprintf(stderr, "kalvor-server: mail command failed for outbox %lld\n",
                     static_cast<long long>(id));
    }
    if (sent) {
      try {
        pool->transact(true, [&](Connection& c) {
          c.exec("UPDATE outbox SET sent_at = ? WHERE id = ?", {now(), id});
        });
      } catch (const std::exception&) {
      }
    }
  }

  Reply recoverRequest(const httplib::Request& req) {
    Json body = parseBody(req);
    const Json& d = wrapped(body);
    std::string email = lower(trim(needStr(d, "user_email")));
    if (email.empty()) throw ApiError{400, "user_email is empty", ""};
    std::int64_t t = now();
    std::string code = randomDigits(8);
    const std::string subject = "Kalvor recovery code";
    std::string mail = "کد بازیابی حساب کالور: " + code + "\nYour Kalvor recovery code: " + code;
    std::int64_t outboxId = pool->transact(true, [&](Connection& c) -> std::int64_t {
      Result u = c.exec("SELECT id FROM users WHERE email = ?", {email});
      if (u.empty()) throw ApiError{404, "email not found", ""};
      std::int64_t id = u.rows[0].i(0);
      c.lockUser(id);
      Result n = c.exec("SELECT COUNT(*) FROM recovery_codes WHERE user_id = ? AND created_at > ?",
                        {id, t - 3600});
      if (n.rows[0].i(0) >= kMaxCodesPerHour) {
        throw ApiError{429, "too many recovery requests", "try again in an hour"};
      }
      // A new code replaces the open ones.
      c.exec("UPDATE recovery_codes SET used = 3 WHERE user_id = ? AND used = 0", {id});
      c.exec(
          "INSERT INTO recovery_codes (user_id, code_hash, expires_at, created_at) VALUES (?, ?, "
          "?, ?)",
          {id, sha256Hex(code), t + cfg.recoveryTtl, t});
      Result o = c.exec(
          "INSERT INTO outbox (recipient, subject, body, created_at) VALUES (?, ?, ?, ?) RETURNING "
          "id",
          {email, subject, mail, t});
      return o.rows.at(0).i(0);
    });
    deliver(outboxId, email, subject, mail);
    return ok({{"response", "recovery code sent"}, {"user_email", email}});
  }

  Reply recoverConfirm(const httplib::Request& req) {
    Json body = parseBody(req);
    const Json& d = wrapped(body);
    std::string email = lower(trim(needStr(d, "user_email")));
    std::string code = normalizeCode(needStr(d, "confirm_code", 64));
    std::int64_t t = now();
    // The first pass checks the code and counts a wrong one (that count is kept);
    // the password is hashed outside the transaction, then set in a second one.
    struct Found {
      std::int64_t user = 0;
      std::int64_t codeId = 0;
      std::string why;
    };
    Found f = pool->transact(true, [&](Connection& c) {
      Found out;
      Result u = c.exec("SELECT id FROM users WHERE email = ?", {email});
      if (u.empty()) throw ApiError{404, "email not found", ""};
      out.user = u.rows[0].i(0);
      c.lockUser(out.user);
      Result r = c.exec(
          "SELECT id, code_hash, expires_at, attempts FROM recovery_codes WHERE user_id = ? "
          "AND used = 0 ORDER BY id DESC LIMIT 1",
          {out.user});
      if (r.empty()) {
        out.why = "no open code; ask for a new one";
      } else if (r.rows[0].i(2) <= t) {
        c.exec("UPDATE recovery_codes SET used = 4 WHERE id = ?", {r.rows[0].i(0)});
        out.why = "the code has expired; ask for a new one";
      } else if (code.empty() || sha256Hex(code) != r.rows[0].s(1)) {
        std::int64_t attempts = r.rows[0].i(3) + 1;
        c.exec("UPDATE recovery_codes SET attempts = ?, used = ? WHERE id = ?",
               {attempts, std::int64_t{attempts >= kMaxCodeAttempts ? 2 : 0}, r.rows[0].i(0)});
        out.why =
            attempts >= kMaxCodeAttempts ? "too many wrong codes; ask for a new one" : "wrong code";
      } else {
        out.codeId = r.rows[0].i(0);
      }
      return out;
    });
    if (f.codeId == 0) return refusal(400, "confirm code not valid", f.why);
    std::string hash = hashPassword(code, cfg.hashCost);
    // The tokens end in this transaction: none of them is answered from memory meanwhile.
    TokenCache::Revocation revocation(tokens, f.user);
    return pool->transact(true, [&](Connection& c) {
      c.lockUser(f.user);
      if (c.exec("UPDATE recovery_codes SET used = 1 WHERE id = ? AND used = 0", {f.codeId})
              .affected != 1) {
        throw ApiError{400, "confirm code not valid", "the code was used"};
      }
      // From now on the code is the password; the old device's tokens end.
      c.exec("UPDATE users SET password_hash = ?, failed_logins = 0 WHERE id = ?", {hash, f.user});
      c.exec("DELETE FROM tokens WHERE user_id = ?", {f.user});
      Row u = userRow(c, f.user);
      Json data;
      data["user_id"] = u.i(0);
      data["name"] = u.s(1);  // the login user name: the game sends it to "token"
      data["email"] = u.s(3);
      data["mobile"] = u.s(4);
      data["birth_date"] = u.s(5);
      data["regdate"] = u.s(13);
      data["gender"] = u.i(6);
      data["ref_code"] = u.s(8);
      data["agent_ref_code"] = u.s(9);
      data["status"] = u.i(10);
      data["confirm_code"] = code;
      data["regtime"] = u.s(14);
      data["display_name"] = u.s(2);
      return ok({{"data", data}});
    });
  }

  // ---- catalogue and ledger (12.3, 12.6) ----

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

  static std::int64_t schemaVersion(Connection& c) {
    return c.exec("SELECT COALESCE(MAX(version), 0) FROM schema_version").rows.at(0).i(0);
  }

  std::shared_ptr<const Catalogue> buildCatalogue(std::int64_t t) {
    return pool->transact(false, [&](Connection& c) {
      auto out = std::make_shared<Catalogue>();
      out->version = schemaVersion(c);
      out->checkedAt = t;
      Result r = c.exec(
          "SELECT id, name, local_name, enable, main_type, file_id, is_composite FROM assets "
          "ORDER BY sort_order, id");
      Json list = Json::array();
      for (const Row& a : r.rows) {
        list.push_back({{"id", a.i(0)},
                        {"name", a.s(1)},
                        {"local_name", a.s(2)},
                        {"enable", a.i(3)},
                        {"main_type", a.i(4)},
                        {"file_id", a.i(5)},
                        {"is_composite", a.i(6)}});
      }
      out->body = serialize(ok({{"response", list}}));
      return std::shared_ptr<const Catalogue>(std::move(out));
    });
  }

  std::shared_ptr<const Catalogue> currentCatalogue() {
    std::int64_t t = now();
    std::shared_ptr<const Catalogue> cur;
    {
      std::lock_guard lock(catalogueMutex);
      cur = catalogue;
    }
    bool due = !cur || t >= cur->checkedAt + kCatalogueCheckSeconds || t < cur->checkedAt;
    // One request checks the version; the others answer the copy they have meanwhile.
    if (cur && (!due || catalogueChecking.exchange(true))) return cur;
    struct Done {
      std::atomic<bool>& flag;
      bool own;
      ~Done() {
        if (own) flag = false;
      }
    } done{catalogueChecking, cur != nullptr};
    std::shared_ptr<const Catalogue> next;
    if (cur) {
      std::int64_t version = pool->transact(false, [](Connection& c) { return schemaVersion(c); });
      if (version == cur->version) {
        auto same = std::make_shared<Catalogue>(*cur);
        same->checkedAt = t;
        next = std::move(same);
      }
    }
    if (!next) next = buildCatalogue(t);
    std::lock_guard lock(catalogueMutex);
    catalogue = next;
    return next;
  }

  Reply allAssets(const httplib::Request& req, std::int64_t& user) {
    user = authenticate(req);
    Reply r;
    r.raw = currentCatalogue()->body;
    r.contentType = kJsonType;
    return r;
  }

  Reply composite(const httplib::Request& req, std::int64_t& user) {
    std::int64_t id = queryId(req, "cmp_asset_id");
    return pool->transact(false, [&](Connection& c) {
      user = authenticate(c, req);
      if (!assetExists(c, id)) throw ApiError{404, "asset not found", ""};
      Result r = c.exec(
          "SELECT id, cmp_asset_id, asset_id, is_const_qty, pecnt, qty, file_id FROM composites "
          "WHERE cmp_asset_id = ? ORDER BY draw_group, id",
          {id});
      Json list = Json::array();
      for (const Row& m : r.rows) {
        list.push_back({{"id", m.i(0)},
                        {"cmp_asset_id", m.i(1)},
                        {"asset_id", m.i(2)},
                        {"is_const_qty", m.i(3)},
                        {"pecnt", m.i(4)},
                        {"qty", m.i(5)},
                        {"file_id", m.i(6)}});
      }
      return ok({{"response", list}});
    });
  }

  // The machine level: the highest machine the player holds, 0 for none.
  int machineLevel(Connection& c, std::int64_t user) {
    for (int level = 4; level >= 1; --level) {
      Result r = c.exec("SELECT balance FROM balances WHERE user_id = ? AND asset_id = ?",
                        {user, kMachineIds[level - 1]});
      if (!r.empty() && r.rows[0].i(0) > 0) return level;
    }
    return 0;
  }

  struct Timed {
    std::int64_t assetId, cnt, start, end;
  };

  // What the machine is making; rounds start when first seen.
  std::vector<Timed> machineContents(Connection& c, std::int64_t user, std::int64_t t) {
    std::vector<Timed> out;
    int level = machineLevel(c, user);
    if (level == 0) return out;
    Result prod = c.exec(
        "SELECT p.asset_id, p.qty, p.seconds, m.start_at FROM machine_production p "
        "LEFT JOIN machine_timers m ON m.user_id = ? AND m.asset_id = p.asset_id "
        "WHERE p.level = ? ORDER BY p.asset_id",
        {user, std::int64_t{level}});
    for (const Row& p : prod.rows) {
      std::int64_t start = p.isNull(3) ? t : p.i(3);
      if (p.isNull(3)) {
        c.exec(
            "INSERT INTO machine_timers (user_id, asset_id, start_at) VALUES (?, ?, ?) "
            "ON CONFLICT (user_id, asset_id) DO NOTHING",
            {user, p.i(0), t});
      }
      std::int64_t end = start + p.i(2);
      out.push_back({p.i(0), end <= t ? p.i(1) : 0, start, end});
    }
    return out;
  }

  Reply remainTiming(const httplib::Request& req, std::int64_t& user) {
    std::int64_t asked = queryId(req, "user_id");
    std::int64_t t = now();
    return pool->transact(true, [&](Connection& c) {
      user = authenticate(c, req);
      sameUser(user, asked);
      c.lockUser(user);
      Json list = Json::array();
      for (const Timed& a : machineContents(c, user, t)) {
        list.push_back({{"asset_id", a.assetId},
                        {"cnt", a.cnt},
                        {"remain_time", static_cast<double>(std::max<std::int64_t>(0, a.end - t))},
                        {"start_time", utcDateTime(a.start)},
                        {"end_time", utcDateTime(a.end)}});
      }
      return ok({{"data", {{"asset_list", list}}}});
    });
  }

  struct Entry {
    std::int64_t assetId, qty, used;
  };

  Reply ledger(const httplib::Request& req, std::int64_t& user) {
    Json body = parseBody(req);
    std::int64_t asked = needInt(body, "user_id");
    std::vector<Entry> entries;
    std::set<std::int64_t> ids;
    auto data = body.find("data");
    if (data == body.end() || !data->is_array()) throw ApiError{400, "data must be a list", ""};
    if (data->size() > 1000) throw ApiError{400, "data has too many entries", ""};
    for (const Json& e : *data) {
      if (!e.is_object()) throw ApiError{400, "every entry of data must be an object", ""};
      Entry x{needInt(e, "asset_id"), needInt(e, "qty"), optInt(e, "qty_used", 0)};
      optInt(e, "user_id", 0);
      if (x.used < 0) throw ApiError{400, "qty_used must not be negative", ""};
      if (!ids.insert(x.assetId).second)
        throw ApiError{400, "asset_id appears twice", std::to_string(x.assetId)};
      entries.push_back(x);
    }
    bool claim = false;
    Json services = Json::array();
    if (auto ns = body.find("next_service"); ns != body.end() && !ns->is_null()) {
      if (!ns->is_array()) throw ApiError{400, "next_service must be a list", ""};
      for (const Json& s : *ns) {
        if (!s.is_string() || s.get<std::string>() != "claim_timing_assets") {
          throw ApiError{400, "unknown next_service", s.dump()};
        }
        claim = true;
        services.push_back(s);
      }
    }
    std::int64_t t = now();
    return pool->transact(true, [&](Connection& c) {
      user = authenticate(c, req);
      sameUser(user, asked);
      c.lockUser(user);
      Json skipped = Json::array();
      for (const Entry& e : entries) {
        Result a = c.exec("SELECT is_counter FROM assets WHERE id = ?", {e.assetId});
        if (a.empty()) {
          skipped.push_back(e.assetId);
          continue;
        }
        applyEntry(c, user, e, a.rows[0].i(0) != 0, t);
      }
      Json claimed = Json::array();
      if (claim) {
        // The device credits the payout itself (the collection popup's Increase), and that
        // comes back in the next ledger: the claim only closes the round.
        for (const Timed& x : machineContents(c, user, t)) {
          if (x.cnt <= 0) continue;
          c.exec(
              "INSERT INTO machine_claims (user_id, asset_id, qty, claimed_at) VALUES (?, ?, ?, ?)",
              {user, x.assetId, x.cnt, t});
          c.exec("UPDATE machine_timers SET start_at = ? WHERE user_id = ? AND asset_id = ?",
                 {t, user, x.assetId});
          claimed.push_back({{"asset_id", x.assetId}, {"cnt", x.cnt}});
        }
      }
      c.exec("UPDATE balances SET answered = balance WHERE user_id = ?", {user});
      Result b = c.exec(
          "SELECT a.id, COALESCE(b.balance, 0), COALESCE(b.seen_used, 0) FROM assets a "
          "LEFT JOIN balances b ON b.asset_id = a.id AND b.user_id = ? "
          "WHERE a.is_counter = 0 AND a.enable <> 0 ORDER BY a.sort_order, a.id",
          {user});
      Json list = Json::array();
      for (const Row& r : b.rows) {
        list.push_back(
            {{"user_id", user}, {"asset_id", r.i(0)}, {"qty", r.i(1)}, {"qty_used", r.i(2)}});
      }
      Json reply = {{"data", list}, {"next_service", services}, {"user_id", user}};
      if (claim) reply["claimed"] = claimed;
      if (!skipped.empty()) reply["skipped"] = skipped;
      return ok(reply);
    });
  }

  // The ledger rule (README, "Ledger sync"): the server keeps, per asset, what the last
  // applied entry said (seen qty and qty_used) and the balance it answered then.
  void applyEntry(Connection& c, std::int64_t user, const Entry& e, bool counter, std::int64_t t) {
    Result r = c.exec(
        "SELECT balance, seen_qty, seen_used, answered FROM balances WHERE user_id = ? AND "
        "asset_id = ?",
        {user, e.assetId});
    std::int64_t balance = 0, seenQty = 0, seenUsed = 0, answered = 0;
    if (!r.empty()) {
      balance = r.rows[0].i(0);
      seenQty = r.rows[0].i(1);
      seenUsed = r.rows[0].i(2);
      answered = r.rows[0].i(3);
    }
    if (e.qty == seenQty && e.used == seenUsed) return;  // the same entry again: nothing
    std::int64_t delta = 0;
    if (counter) {
      // A counter only grows; a smaller figure means the device reset it and counts anew.
      delta = (e.qty >= seenQty && e.used >= seenUsed) ? e.qty - seenQty : e.qty;
      if (delta > 0) {
        c.exec(
            "INSERT INTO event_scores (event_id, user_id, cnt, updated_at) "
            "SELECT id, CAST(? AS BIGINT), CAST(? AS BIGINT), CAST(? AS BIGINT) FROM events WHERE "
            "asset_id = ? AND enable <> 0 AND starts_at <= ? AND ends_at >= ? "
            "ON CONFLICT (event_id, user_id) DO UPDATE SET cnt = event_scores.cnt + excluded.cnt, "
            "updated_at = excluded.updated_at",
            {user, delta, t, e.assetId, t, t});
      }
    } else if (e.used == seenUsed) {
      delta = e.qty - seenQty;  // only increases (or a star recount) since
    } else if (e.used > seenUsed) {
      delta = e.qty - answered;  // after a decrease, qty is the device's balance
    }
    // qty_used went down: an older or restored ledger; it becomes the new base unchanged.
    c.exec(
        "INSERT INTO balances (user_id, asset_id, balance, seen_qty, seen_used, answered) VALUES "
        "(?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (user_id, asset_id) DO UPDATE SET balance = excluded.balance, seen_qty = "
        "excluded.seen_qty, "
        "seen_used = excluded.seen_used",
        {user, e.assetId, balance + delta, e.qty, e.used, answered});
  }

  // ---- events and leaderboards (12.4) ----

  void settleIfDue() {
    std::int64_t t = now();
    bool due = pool->transact(false, [&](Connection& c) { return eventsToSettle(c, t); });
    if (due) pool->transact(true, [&](Connection& c) { settleEvents(c, cal, t); });
  }

  Json eventJson(const Row& e) {
    return {{"id", e.i(0)},        {"name", e.s(1)},         {"local_name", e.s(2)},
            {"from_date", e.s(3)}, {"to_date", e.s(4)},      {"from_time", e.s(5)},
            {"to_time", e.s(6)},   {"reg_user", e.i(7)},     {"asset_id", e.i(8)},
            {"is_manual", e.i(9)}, {"enable", e.i(10)},      {"msg_title", e.s(11)},
            {"msg_dsc", e.s(12)},  {"file_pic_id", e.i(13)}, {"file_icon_id", e.i(14)},
            {"prnt_id", e.i(15)}};
  }

  static constexpr const char* kEventCols =
      "e.id, e.name, e.local_name, e.from_date, e.to_date, e.from_time, e.to_time, "
      "(SELECT COUNT(*) FROM event_scores s WHERE s.event_id = e.id), e.asset_id, e.is_manual, "
      "e.enable, "
      "e.msg_title, e.msg_dsc, e.file_pic_id, e.file_icon_id, e.prnt_id";

  Reply activeEvents(const httplib::Request& req, std::int64_t& user) {
    settleIfDue();
    std::int64_t t = now();
    return pool->transact(false, [&](Connection& c) {
      user = authenticate(c, req);
      Result r = c.exec(std::string("SELECT ") + kEventCols +
                            " FROM events e WHERE e.enable <> 0 AND e.starts_at <= ? AND e.ends_at "
                            ">= ? ORDER BY e.id",
                        {t, t});
      Json list = Json::array();
      for (const Row& e : r.rows) list.push_back(eventJson(e));
      return ok({{"data", list},
                 {"jalaliCurrentDate", cal.persianDate(t)},
                 {"timeInMss", cal.timeOfDay(t)}});
    });
  }

  Reply eventReward(const httplib::Request& req, std::int64_t& user) {
    std::int64_t id = queryId(req, "event_id");
    return pool->transact(false, [&](Connection& c) {
      user = authenticate(c, req);
      if (c.exec("SELECT 1 FROM events WHERE id = ?", {id}).empty())
        throw ApiError{404, "event not found", ""};
      Result r = c.exec(
          "SELECT title, dsc, from_row, to_row, asset_id, qty FROM event_rewards WHERE event_id = "
          "? "
          "ORDER BY from_row, id",
          {id});
      Json list = Json::array();
      for (const Row& w : r.rows) {
        list.push_back({{"event_id", std::to_string(id)},
                        {"title", w.s(0)},
                        {"dsc", w.s(1)},
                        {"from_row", w.i(2)},
                        {"to_row", w.i(3)},
                        {"asset_id", w.i(4)},
                        {"qty", w.i(5)}});
      }
      return ok({{"data", list}});
    });
  }

  // A board: the top 50 of the event, then the asking player's own row if it is not there.
  Reply board(const httplib::Request& req, std::int64_t& user, int prnt) {
    std::int64_t asked = queryId(req, "user_id");
    settleIfDue();
    std::int64_t t = now();
    return pool->transact(false, [&](Connection& c) {
      user = authenticate(c, req);
      sameUser(user, asked);
      Result ev = c.exec(
          "SELECT e.id, e.asset_id, a.is_counter FROM events e JOIN assets a ON a.id = e.asset_id "
          "WHERE e.prnt_id = ? AND e.enable <> 0 AND e.starts_at <= ? AND e.ends_at >= ? "
          "ORDER BY e.id DESC LIMIT 1",
          {std::int64_t{prnt}, t, t});
      Json rows = Json::array();
      std::int64_t eventId = 0, asset = 6946;
      bool counter = false;
      if (!ev.empty()) {
        eventId = ev.rows[0].i(0);
        asset = ev.rows[0].i(1);
        counter = ev.rows[0].i(2) != 0;
      } else if (prnt != 1) {
        return ok({{"data", rows}});  // no weekly event running
      }
      Result top = counter ? c.exec(
                                 "SELECT s.user_id, s.cnt, u.name FROM event_scores s JOIN users u "
                                 "ON u.id = s.user_id "
                                 "WHERE s.event_id = ? AND s.cnt > 0 ORDER BY s.cnt DESC, "
                                 "s.user_id ASC LIMIT 50",
                                 {eventId})
                           : c.exec(
                                 "SELECT b.user_id, b.balance, u.name FROM balances b JOIN users u "
                                 "ON u.id = b.user_id "
                                 "WHERE b.asset_id = ? AND b.balance > 0 ORDER BY b.balance DESC, "
                                 "b.user_id ASC LIMIT 50",
                                 {asset});
      bool mine = false;
      for (std::size_t k = 0; k < top.rows.size(); ++k) {
        const Row& r = top.rows[k];
        mine = mine || r.i(0) == user;
        rows.push_back({{"rank", static_cast<std::int64_t>(k + 1)},
                        {"cnt", r.i(1)},
                        {"user_id", r.i(0)},
                        {"profile_name", r.s(2)}});
      }
      if (!mine) {
        Result me = counter ? c.exec(
                                  "SELECT COALESCE(MAX(cnt), 0) FROM event_scores WHERE event_id = "
                                  "? AND user_id = ?",
                                  {eventId, user})
                            : c.exec(
                                  "SELECT COALESCE(MAX(balance), 0) FROM balances WHERE asset_id = "
                                  "? AND user_id = ?",
                                  {asset, user});
        std::int64_t cnt = me.rows[0].i(0);
        Result above =
            counter ? c.exec(
                          "SELECT COUNT(*) FROM event_scores WHERE event_id = ? AND (cnt > ? OR "
                          "(cnt = ? AND user_id < ?)) AND cnt > 0",
                          {eventId, cnt, cnt, user})
                    : c.exec(
                          "SELECT COUNT(*) FROM balances WHERE asset_id = ? AND (balance > ? OR "
                          "(balance = ? AND user_id < ?)) AND balance > 0",
                          {asset, cnt, cnt, user});
        Row u = userRow(c, user);
        rows.push_back({{"rank", above.rows[0].i(0) + 1},
                        {"cnt", cnt},
                        {"user_id", user},
                        {"profile_name", u.s(2)}});
      }
      return ok({{"data", rows}});
    });
  }

  // ---- messages, rewards, vouchers (12.5) ----

  Reply messages(const httplib::Request& req, std::int64_t& user) {
    std::int64_t asked = queryId(req, "user_id");
    settleIfDue();
    std::int64_t t = now();
    return pool->transact(true, [&](Connection& c) {
      user = authenticate(c, req);
      sameUser(user, asked);
      Result r = c.exec(
          "SELECT m.id, m.title, m.msg, m.action, m.file_id, m.show_frame, m.frame_file_id, "
          "m.expire_at, "
          "m.rewards, m.created_at, mr.history_id, h.allocated FROM messages m "
          "LEFT JOIN message_rewards mr ON mr.message_id = m.id AND mr.user_id = ? "
          "LEFT JOIN reward_history h ON h.id = mr.history_id "
          "WHERE (m.user_id = ? OR m.user_id IS NULL) AND (m.expire_at = 0 OR m.expire_at > ?) "
          "ORDER BY m.id",
          {user, user, t});
      Json list = Json::array();
      for (const Row& m : r.rows) {
        std::string history;
        std::int64_t read = 0;
        if (!m.isNull(10)) {
          history = std::to_string(m.i(10));
          read = m.i(11) != 0 ? 1 : 0;
        } else if (!m.s(8).empty()) {
          // A gift of a message for everyone: this player's share is made on first fetch.
          std::vector<AssetAmount> items;
          for (const Json& a : Json::parse(m.s(8)))
            items.push_back({a["asset_id"].get<std::int64_t>(), a["qty"].get<std::int64_t>()});
          std::int64_t hid = createRewardHistory(c, user, 0, 0, items, t);
          c.exec("INSERT INTO message_rewards (message_id, user_id, history_id) VALUES (?, ?, ?)",
                 {m.i(0), user, hid});
          history = std::to_string(hid);
        }
        list.push_back({{"id", m.i(0)},
                        {"user_id", user},
                        {"title", m.s(1)},
                        {"msg", m.s(2)},
                        {"reg_date", cal.persianDate(m.i(9))},
                        {"regtime", cal.timeOfDay(m.i(9))},
                        {"user_reg", 0},
                        {"is_read", read},
                        {"expire_date", m.i(7) > 0 ? cal.persianDate(m.i(7)) : std::string()},
                        {"evnt_usr_reward_his_id", history},
                        {"file_id", m.i(4)},
                        {"show_frame", m.i(5)},
                        {"action", m.s(3)},
                        {"frame_file_id", m.i(6)}});
      }
      return ok({{"response", list}});
    });
  }

  Reply rewardDetails(const httplib::Request& req, std::int64_t& user) {
    std::int64_t hid = queryId(req, "evnt_usr_reward_his_id");
    return pool->transact(false, [&](Connection& c) {
      user = authenticate(c, req);
      Result h = c.exec(
          "SELECT user_id, COALESCE(event_id, 0), rank, created_at FROM reward_history WHERE id = "
          "?",
          {hid});
      if (h.empty()) throw ApiError{404, "reward not found", ""};
      sameUser(user, h.rows[0].i(0));
      Result items = c.exec(
          "SELECT i.asset_id, i.qty, i.cmp_list, a.local_name, a.is_composite, a.file_id FROM "
          "reward_items i "
          "JOIN assets a ON a.id = i.asset_id WHERE i.history_id = ? ORDER BY i.id",
          {hid});
      Json list = Json::array();
      for (const Row& i : items.rows) {
        list.push_back({{"id", std::to_string(hid)},
                        {"user_id", std::to_string(user)},
                        {"event_id", std::to_string(h.rows[0].i(1))},
                        {"asset_id", i.i(0)},
                        {"asset_id_local_name", i.s(3)},
                        {"asset_id_pic_url", "get_file_info_by_id?file_id=" +
                                                 std::to_string(i.i(5)) + "&is_download=1"},
                        {"qty", i.i(1)},
                        {"asset_id_is_composite", i.i(4)},
                        {"cmp_list", Json::parse(i.s(2))},
                        {"rank", h.rows[0].i(2)},
                        {"reg_date", cal.persianDate(h.rows[0].i(3))},
                        {"regtime", cal.timeOfDay(h.rows[0].i(3))}});
      }
      return ok({{"response", list}});
    });
  }

  Reply allocate(const httplib::Request& req, std::int64_t& user) {
    Json body = parseBody(req);
    const Json& d = wrapped(body);
    std::int64_t hid = idOf(d, "evnt_usr_reward_his_id");
    std::int64_t asked = needInt(d, "user_id");
    return pool->transact(true, [&](Connection& c) {
      user = authenticate(c, req);
      sameUser(user, asked);
      Result h = c.exec("SELECT user_id, allocated FROM reward_history WHERE id = ?", {hid});
      if (h.empty()) throw ApiError{404, "reward not found", ""};
      sameUser(user, h.rows[0].i(0));
      if (h.rows[0].i(1) != 0) throw ApiError{409, "reward allocated before", ""};
      // The device credits the items (Increase) and reports them in its ledger.
      c.exec("UPDATE reward_history SET allocated = 1 WHERE id = ?", {hid});
      return ok(
          {{"response", "reward allocated"}, {"evnt_usr_reward_his_id", std::to_string(hid)}});
    });
  }

  Reply voucher(const httplib::Request& req, std::int64_t& user) {
    Json body = parseBody(req);
    const Json& d = wrapped(body);
    std::int64_t asked = needInt(d, "user_id");
    std::string code = normalizeCode(needStr(d, "tikcet_name", 64));
    std::int64_t t = now();
    return pool->transact(true, [&](Connection& c) {
      user = authenticate(c, req);
      sameUser(user, asked);
      Result v =
          c.exec("SELECT expires_at, max_uses, uses, prizes FROM vouchers WHERE code = ?", {code});
      if (code.empty() || v.empty()) throw ApiError{404, "voucher not found", ""};
      if (!c.exec("SELECT 1 FROM voucher_claims WHERE code = ? AND user_id = ?", {code, user})
               .empty()) {
        throw ApiError{400, "voucher claimed before", ""};
      }
      if (v.rows[0].i(0) > 0 && v.rows[0].i(0) <= t)
        throw ApiError{400, "ticket_name is expire", ""};
      // The use is counted with a guarded update, so two claims at once cannot both take the last
      // one.
      if (c.exec("UPDATE vouchers SET uses = uses + 1 WHERE code = ? AND uses < max_uses", {code})
              .affected != 1) {
        throw ApiError{400, "The number of tickets has been completed", ""};
      }
      c.exec("INSERT INTO voucher_claims (code, user_id, claimed_at) VALUES (?, ?, ?)",
             {code, user, t});
      Json prizes = Json::array();
      for (const Json& p : Json::parse(v.rows[0].s(3)))
        prizes.push_back({{"asset_id", p["asset_id"]}, {"qty", p["qty"]}});
      return ok({{"data", prizes}});
    });
  }

  // ---- pictures ----

  Reply file(const httplib::Request& req, std::int64_t& user) {
    std::int64_t id = queryId(req, "file_id");
    bool download = req.has_param("is_download") && req.get_param_value("is_download") == "1";
    return pool->transact(false, [&](Connection& c) {
      user = authenticate(c, req);
      Result f = c.exec("SELECT name, mime, data FROM files WHERE id = ?", {id});
      if (f.empty()) throw ApiError{404, "file not found", ""};
      if (!download) {
        return ok(
            {{"response",
              {{"id", id},
               {"name", f.rows[0].s(0)},
               {"mime", f.rows[0].s(1)},
               {"size", static_cast<std::int64_t>(f.rows[0].s(2).size())},
               {"url", "get_file_info_by_id?file_id=" + std::to_string(id) + "&is_download=1"}}}});
      }
      Reply r;
      r.raw = f.rows[0].s(2);
      r.contentType = f.rows[0].s(1);
      return r;
    });
  }

  // ---- set-up ----

  void importPictures() {
    std::error_code ec;
    if (cfg.picturesDir.empty() || !fs::is_directory(cfg.picturesDir, ec)) return;
    for (const auto& entry : fs::directory_iterator(cfg.picturesDir, ec)) {
      const fs::path& p = entry.path();
      std::string stem = p.stem().string();
      if (p.extension() != ".png" || stem.empty() ||
          stem.find_first_not_of("0123456789") != std::string::npos)
        continue;
      std::ifstream in(p, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      pool->transact(true, [&](Connection& c) {
        c.exec(
            "INSERT INTO files (id, name, mime, data) VALUES (?, ?, 'image/png', ?) ON CONFLICT "
            "(id) DO UPDATE "
            "SET name = excluded.name, mime = excluded.mime, data = excluded.data",
            {std::stoll(stem), p.filename().string(), Blob{bytes}});
      });
    }
  }

  void routes();
};

void Server::Impl::routes() {
  using Req = httplib::Request;
  using Res = httplib::Response;
  struct Route {
    const char* method;
    const char* path;
  };
  static const Route known[] = {{"POST", "/api/create_user/"},
                                {"POST", "/api/token/"},
                                {"PUT", "/api/upd_user/"},
                                {"POST", "/api/user_game_progress/"},
                                {"GET", "/api/user_game_progress"},
                                {"POST", "/api/recover_user_req/"},
                                {"POST", "/api/recover_user_confirm/"},
                                {"GET", "/api/get_all_asset_info"},
                                {"GET", "/api/get_composite_asset_rel_by_id_without_chance"},
                                {"POST", "/api/add_asset_to_user/"},
                                {"GET", "/api/get_active_event_info"},
                                {"GET", "/api/event_reward"},
                                {"GET", "/api/get_total_winner_leader_board"},
                                {"GET", "/api/get_weekly_leader_board"},
                                {"GET", "/api/get_user_msg_info_by_user_id"},
                                {"GET", "/api/get_event_user_reward_history_info_by_id"},
                                {"POST", "/api/allocate_event_reward_to_user_by_evnt_usr_his/"},
                                {"POST", "/api/assign_ticket_reward/"},
                                {"GET", "/api/get_remain_timing_assets"},
                                {"GET", "/api/get_file_info_by_id"}};

  auto get = [this](const char* path, Reply (Impl::*f)(const Req&, std::int64_t&)) {
    http.Get(path, [this, f](const Req& req, Res& res) {
      handle(req, res, [&](std::int64_t& user) { return (this->*f)(req, user); });
    });
  };
  auto post = [this](const char* path, Reply (Impl::*f)(const Req&, std::int64_t&)) {
    http.Post(path, [this, f](const Req& req, Res& res) {
      handle(req, res, [&](std::int64_t& user) { return (this->*f)(req, user); });
    });
  };

  http.Get("/", [this](const Req& req, Res& res) {
    handle(req, res, [](std::int64_t&) {
      return ok(
          {{"service", "kalvor-server"}, {"version", KALVOR_SERVER_VERSION}, {"api", "/api/"}});
    });
  });
  http.Post("/api/create_user/", [this](const Req& req, Res& res) {
    handle(req, res, [&](std::int64_t&) { return createUser(req); });
  });
  http.Post("/api/token/", [this](const Req& req, Res& res) {
    handle(req, res, [&](std::int64_t&) { return token(req); });
  });
  http.Put("/api/upd_user/", [this](const Req& req, Res& res) {
    handle(req, res, [&](std::int64_t& user) { return updUser(req, user); });
  });
  post("/api/user_game_progress/", &Impl::putProgress);
  get("/api/user_game_progress", &Impl::getProgress);
  http.Post("/api/recover_user_req/", [this](const Req& req, Res& res) {
    handle(req, res, [&](std::int64_t&) { return recoverRequest(req); });
  });
  http.Post("/api/recover_user_confirm/", [this](const Req& req, Res& res) {
    handle(req, res, [&](std::int64_t&) { return recoverConfirm(req); });
  });
  get("/api/get_all_asset_info", &Impl::allAssets);
  get("/api/get_composite_asset_rel_by_id_without_chance", &Impl::composite);
  post("/api/add_asset_to_user/", &Impl::ledger);
  get("/api/get_active_event_info", &Impl::activeEvents);
  get("/api/event_reward", &Impl::eventReward);
  http.Get("/api/get_total_winner_leader_board", [this](const Req& req, Res& res) {
    handle(req, res, [&](std::int64_t& user) { return board(req, user, 1); });
  });
  http.Get("/api/get_weekly_leader_board", [this](const Req& req, Res& res) {
    handle(req, res, [&](std::int64_t& user) { return board(req, user, 2); });
  });
  get("/api/get_user_msg_info_by_user_id", &Impl::messages);
  get("/api/get_event_user_reward_history_info_by_id", &Impl::rewardDetails);
  post("/api/allocate_event_reward_to_user_by_evnt_usr_his/", &Impl::allocate);
  post("/api/assign_ticket_reward/", &Impl::voucher);
  get("/api/get_remain_timing_assets", &Impl::remainTiming);
  get("/api/get_file_info_by_id", &Impl::file);

  // Everything else: 405 for a known path with another method, else 404; always JSON.
  auto fallback = [this](const Req& req, Res& res) {
    handle(req, res, [&](std::int64_t&) {
      for (const Route& r : known) {
        if (req.path == r.path) {
          return refusal(405, "method not allowed", std::string("use ") + r.method);
        }
      }
      return refusal(404, "unknown endpoint", req.path);
    });
  };
  http.Get(".*", fallback);
  http.Post(".*", fallback);
  http.Put(".*", fallback);
  http.Delete(".*", fallback);
  http.Patch(".*", fallback);

  // Requests refused before routing (a body over the limit, a bad request line) also get JSON.
  http.set_error_handler(httplib::Server::HandlerWithResponse([this](const Req& req, Res& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    Reply r = refusal(res.status, res.status == 413 ? "request body too large" : "bad request");
    send(res, r);
    log(req, res.status, res.body.size(), 0, 0);
    return httplib::Server::HandlerResponse::Handled;
  }));
  http.set_exception_handler([this](const Req&, Res& res, std::exception_ptr) {
    send(res, refusal(500, "internal server error"));
  });
}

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
