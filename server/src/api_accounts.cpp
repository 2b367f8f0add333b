// Accounts: creation, login, the profile and recovery by e-mail.
#include <fstream>

#include "api.h"
#include "crypto.h"

namespace kalvor::server {

namespace {

// Shared by token's refusals, so an unknown name, a wrong password and a locked account all carry
// the same text.
constexpr const char* kNoAccount = "No active account found with the given credentials";
// The lock begins with the tenth failure and runs kLoginLockSeconds from the last counted one.
constexpr int kMaxFailedLogins = 10;
constexpr std::int64_t kLoginLockSeconds = 15 * 60;
constexpr int kMaxCodeAttempts = 5;
constexpr int kMaxCodesPerHour = 5;
// 32 symbols, without l, o, 0 and 1, which are easily misread; kRefAlphabet leaves out I, O, 0 and
// 1 in the same way.
constexpr const char* kUserAlphabet = "abcdefghijkmnpqrstuvwxyz23456789";
constexpr const char* kRefAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

}  // namespace

// The columns are read by position, so the order of kUserCols and these indexes must change
// together. recoverConfirm reads the same row by the same numbers.
Json Server::Impl::profileOf(const Row& u) {
  // u: id, username, name, email, mobile, birth_date, gender, is_login, ref_code,
  //    agent_ref_code, status, is_complete, tutorial_level, regdate, regtime, last_login
  Json p;
  p["user_id"] = u.i(0);
  p["username"] = u.s(1);
  // The key is there for the reply's shape only; the selected columns hold no hash to fill it
  // with.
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

// Reads on the caller's connection, so inside a transaction it sees the rows that transaction has
// just written.
Row Server::Impl::userRow(Connection& c, std::int64_t id) {
  Result r = c.exec(std::string("SELECT ") + kUserCols + " FROM users WHERE id = ?", {id});
  if (r.empty()) throw ApiError{404, "user not found", ""};
  return r.rows[0];
}

// self is the account left out of the search: updUser passes its own id so that keeping an address
// is no duplicate, and createUser passes 0 because it has no id yet.
void Server::Impl::emailFree(Connection& c, const std::string& email, std::int64_t self) {
  // Accounts without an address don't clash; both writers store an empty one as null.
  if (email.empty()) return;
  if (!c.exec("SELECT 1 FROM users WHERE email = ? AND id <> ?", {email, self}).empty()) {
    throw ApiError{400, "user email is duplicated", ""};
  }
}

// Everything that can be refused without the database is checked first, then the password is
// hashed, and one write transaction does the lookups, the insert and the inviter's count. A throw
// inside it leaves neither the account nor the count behind.
Reply Server::Impl::createUser(const Request& req, std::int64_t&) {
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
    // Stays empty without an inviter and is then stored as null; the test after the insert relies
    // on that state.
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
      // The first 25 draws use 6 characters, about 1.07 billion codes (32 to the 6th); if all of
      // them are taken, the next 25 use 8.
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
    // Read back instead of built from the input, so the columns the insert doesn't name, such as
    // tutorial_level and last_login, show what the database put there.
    return ok({{"response", profileOf(userRow(c, id))}});
  });
}

// Login takes up to three steps: a read of the user row, the password check outside any
// transaction, and a write that either counts the failure or stores new tokens.
Reply Server::Impl::token(const Request& req, std::int64_t&) {
  Json body;
  try {
    body = parseJson(req.body);
  } catch (const ApiError& e) {
    // The parser's own message moves to the detail field, so the main text stays the one the other
    // refusals use.
    throw ApiError{400, kNoAccount, e.error};
  }
  if (!body.is_object()) throw ApiError{400, kNoAccount, "body is not a JSON object"};
  // A missing field and one that isn't a string both become empty, and so end in the 401 below
  // instead of a type error.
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
  // Tested before the password, so during the lock even the right one is refused. Such a try isn't
  // counted and doesn't move failed_login_at, so the lock can't be prolonged by trying again.
  if (u.i(2) >= kMaxFailedLogins && t - u.i(3) < kLoginLockSeconds) {
    throw ApiError{401, kNoAccount, "too many failed logins; try again later"};
  }
  if (!checkPassword(u.s(1), password)) {
    pool->transact(true, [&](Connection& c) {
      // The count is worked out in SQL from the stored value, not from the row read earlier, so
      // parallel failures each add one. It restarts at 1 once the last failure is 900 seconds old:
      // after failures at 0 and 100 the count is 2, and one at 1000 sets it to 1.
      c.exec(
          "UPDATE users SET failed_logins = CASE WHEN ? - failed_login_at >= ? THEN 1 ELSE "
          "failed_logins + 1 END, failed_login_at = ? WHERE id = ?",
          {t, kLoginLockSeconds, t, id});
    });
    throw ApiError{401, kNoAccount, ""};
  }
  // The plain tokens exist only in this reply; the table gets their SHA-256 hashes, and a lookup
  // has to hash what the client sends.
  std::string access = randomToken(), refresh = randomToken();
  pool->transact(true, [&](Connection& c) {
    // Only this user's expired tokens go. Those still valid stay, so a login on one device doesn't
    // end the session on another.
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

// The input is checked before a connection is taken; the token is checked inside the transaction
// that writes.
Reply Server::Impl::updUser(const Request& req, std::int64_t& user) {
  Json body = parseBody(req);
  const Json& d = wrapped(body);
  std::int64_t asked = needInt(d, "user_id");
  std::string name = trim(optStr(d, "name", 100));
  std::string email = lower(trim(optStr(d, "email")));
  std::string mobile = optStr(d, "mobile", 32);
  std::string birth = optStr(d, "birth_date", 32);
  if (!email.empty() && !plausibleEmail(email)) throw ApiError{400, "email is not valid", ""};
  return pool->transact(true, [&](Connection& c) {
    // user is the caller's variable, set here so that the caller knows who asked.
    user = authenticate(c, req);
    sameUser(user, asked);
    emailFree(c, email, user);
    // All four columns are written on every call, so this replaces the profile and doesn't merge
    // into it.
    c.exec("UPDATE users SET name = ?, email = ?, mobile = ?, birth_date = ? WHERE id = ?",
           {name, email.empty() ? Value{} : Value{email}, mobile, birth, user});
    return ok({{"response", profileOf(userRow(c, user))}});
  });
}

// Writes the mail to outbox.log, pipes it to the configured command if there is one, and then
// marks the outbox row. Call it after the row is committed: the mark is made in a transaction of
// its own.
void Server::Impl::deliver(std::int64_t id, const std::string& to, const std::string& subject,
                           const std::string& mail) {
  // Held to the end, so log records don't mix and mail commands run one at a time; a slow command
  // holds up the next delivery.
  std::lock_guard lock(outboxMutex);
  {
    // The inner block closes the stream, and so flushes the record, before the command starts. A
    // line with a single dot ends each record.
    std::ofstream out(fs::path(cfg.dataDir) / "outbox.log", std::ios::app);
    out << utcDateTime(systemNow()) << " to=" << to << " subject=" << subject << "\n"
        << mail << "\n.\n";
  }
  // Without a mail command the log counts as the delivery, and the row is still marked as sent.
  bool sent = true;
  if (!cfg.mailCommand.empty()) {
    // The recipient is one single-quoted word: the shell reads nothing in it.
    std::string quoted = "'";
    // A quote in the address closes the word, adds an escaped quote and opens the word again:
    // o'neil becomes 'o'\''neil'.
    for (char ch : to) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    std::string cmd = cfg.mailCommand + " " + quoted + "'";
    FILE* p = popen(cmd.c_str(), "w");
    if (p) {
      std::string full = "Subject: " + subject + "\n\n" + mail + "\n";
      std::fwrite(full.data(), 1, full.size(), p);
      // pclose waits for the command and gives its exit status; anything but 0 leaves sent_at
      // unset.
      sent = pclose(p) == 0;
    } else {
      sent = false;
    }
    if (!sent)
      std::fprintf(stderr, "kalvor-server: mail command failed for outbox %lld\n",
                   static_cast<long long>(id));
  }
  if (sent) {
    // The mail has already gone, so a failed mark doesn't fail the request; the row just keeps no
    // sent_at.
    try {
      pool->transact(true, [&](Connection& c) {
        c.exec("UPDATE outbox SET sent_at = ? WHERE id = ?", {now(), id});
      });
    } catch (const std::exception&) {
    }
  }
}

Reply Server::Impl::recoverRequest(const Request& req, std::int64_t&) {
  Json body = parseBody(req);
  const Json& d = wrapped(body);
  std::string email = lower(trim(needStr(d, "user_email")));
  if (email.empty()) throw ApiError{400, "user_email is empty", ""};
  std::int64_t t = now();
  std::string code = randomDigits(8);
  const std::string subject = "Kalvor recovery code";
  std::string mail = "کد بازیابی حساب کالور: " + code + "\nYour Kalvor recovery code: " + code;
  // The code and its outbox row are stored together or not at all. The mail goes out after the
  // commit, so no lock is held while the command runs.
  std::int64_t outboxId = pool->transact(true, [&](Connection& c) -> std::int64_t {
    Result u = c.exec("SELECT id FROM users WHERE email = ?", {email});
    if (u.empty()) throw ApiError{404, "email not found", ""};
    std::int64_t id = u.rows[0].i(0);
    // Taken before the count, because the insert below depends on that count staying true.
    c.lockUser(id);
    Result n = c.exec("SELECT COUNT(*) FROM recovery_codes WHERE user_id = ? AND created_at > ?",
                      {id, t - 3600});
    // The count includes used and replaced codes. With five from the last hour the sixth request
    // is refused, and the throw comes before the update, so an open code stays open.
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

Reply Server::Impl::recoverConfirm(const Request& req, std::int64_t&) {
  Json body = parseBody(req);
  const Json& d = wrapped(body);
  std::string email = lower(trim(needStr(d, "user_email")));
  std::string code = normalizeCode(needStr(d, "confirm_code", 64));
  std::int64_t t = now();
  // The first pass checks the code and counts a wrong one (that count is kept);
  // the password is hashed outside the transaction, then set in a second one.
  struct Found {
    std::int64_t user = 0;
    // 0 means that no code was accepted; why then holds the reason.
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
      // Reasons are returned, not thrown, in these branches: a throw would roll back the expiry
      // mark or the attempt just counted.
      out.why = "no open code; ask for a new one";
    } else if (r.rows[0].i(2) <= t) {
      c.exec("UPDATE recovery_codes SET used = 4 WHERE id = ?", {r.rows[0].i(0)});
      out.why = "the code has expired; ask for a new one";
    } else if (code.empty() || sha256Hex(code) != r.rows[0].s(1)) {
      std::int64_t attempts = r.rows[0].i(3) + 1;
      // With 4 attempts stored, another wrong code makes 5 and sets used to 2; after that even the
      // right code finds no open row.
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
    // The row may have changed while the hash was made. Only one request can turn 0 into 1, so a
    // second confirmation, or a code replaced meanwhile, affects no row and is refused.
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
    // The normalized form, which is what was hashed: a later login has to send exactly this as the
    // password.
    data["confirm_code"] = code;
    data["regtime"] = u.s(14);
    data["display_name"] = u.s(2);
    return ok({{"data", data}});
  });
}

}  // namespace kalvor::server
