// "kalvor-server admin ...": events, messages, vouchers, machine production, users, seeds.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "logic.h"
#include "server.h"

namespace kalvor::server {

namespace {

// Runs one administrative command against the server's own database and returns an exit code: 0
// when done, 1 when the work failed, 2 when the command line was wrong. Words go into Args,
// options before the command set up the connection, and the words after it are collected as name
// and value pairs or positionals. The schema is then migrated and a single branch does the work
// through one pool, with writes handed to the shared logic functions inside a transaction. Bad
// input goes through fail, which ends the process on the spot.
const char* kAdminUsage =
    "usage: kalvor-server admin [--data DIR | --db URL] COMMAND [options]\n"
    "\n"
    "commands:\n"
    "  list-users                         id, user name, display name, e-mail, referral code, "
    "registration\n"
    "  list-events                        every event with its dates and state\n"
    "  create-event --name N --local-name L --kind main|weekly|side --asset ID\n"
    "               [--from yyyy/mm/dd] [--to yyyy/mm/dd] [--days N] [--repeat-days N]\n"
    "               [--icon FILEID] [--banner FILEID] [--msg-title T] [--msg T]\n"
    "               [--reward FROM-TO:ASSET:QTY]...   (dates are Persian; default: today, 7 days)\n"
    "  add-message --title T --msg M [--user ID] [--action "
    "none|Update|ForceUpdate|Install|RateUs|GoToShop]\n"
    "              [--reward ASSET:QTY]... [--file-id N] [--frame FILEID] [--expire-days N]\n"
    "  create-voucher --code C --prize ASSET:QTY... [--max-uses N] [--days N]\n"
    "  set-production --level 1..4 --asset ID --qty N [--seconds S]   (qty 0 removes)\n"
    "  grant --user ID --asset ID --qty N      change a server balance (Recruitee, repairs)\n"
    "  settle-events                      end the events whose last day is over\n"
    "  seed FILE                          apply a seed file (again)\n";

// A cursor over the words: k is the next unread one. Callers test more() before reading v[k],
// since nothing here checks the range.
struct Args {
  std::vector<std::string> v;
  std::size_t k = 0;
  bool more() const { return k < v.size(); }
};

// Exits without unwinding, so the catch blocks in runAdmin never see it and a transaction body
// that calls it does not return.
[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "kalvor-server admin: %s\n", why.c_str());
  std::exit(2);
}

// The whole text must be a decimal number: strtoll leaves end at the first character it cannot
// use, so "12x" stops at the x and is refused. The empty text needs its own test, because there
// end already points at the terminator.
std::int64_t toInt(const std::string& s, const char* what) {
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || !end || *end) fail(std::string(what) + " must be a number: " + s);
  return v;
}

// Splits at the first colon, so "5031:20" gives asset 5031 and quantity 20. A second colon stays
// in the quantity, and toInt refuses it.
AssetAmount amount(const std::string& s) {
  auto colon = s.find(':');
  if (colon == std::string::npos) fail("expected ASSET:QTY, got " + s);
  return {toInt(s.substr(0, colon), "asset"), toInt(s.substr(colon + 1), "qty")};
}

}  // namespace

// Works in two passes over the words, because options that choose the database must come before
// the command. The same names after it are only collected as options of the command and leave cfg
// alone.
int runAdmin(const Config& base, int argc, char** argv, int first) {
  Config cfg = base;
  Args a;
  for (int k = first; k < argc; ++k) a.v.emplace_back(argv[k]);
  // Stops at the first word without a leading "--", which is the command.
  while (a.more() && a.v[a.k].rfind("--", 0) == 0) {
    std::string f = a.v[a.k++];
    if (!a.more()) fail(f + " needs a value");
    if (f == "--data")
      cfg.dataDir = a.v[a.k++];
    else if (f == "--db")
      cfg.db = a.v[a.k++];
    else if (f == "--time-zone")
      cfg.timeZone = a.v[a.k++];
    else
      fail("unknown option " + f);
  }
  // Answered before a database is opened. Asking for help is a success on stdout; giving no
  // command is an error on stderr.
  if (!a.more() || a.v[a.k] == "help" || a.v[a.k] == "--help") {
    std::fputs(kAdminUsage, a.more() ? stdout : stderr);
    return a.more() ? 0 : 2;
  }
  std::string cmd = a.v[a.k++];
  std::vector<std::pair<std::string, std::string>> opts;
  std::vector<std::string> positional;
  while (a.more()) {
    std::string f = a.v[a.k++];
    // An option always takes the next word as its value, whatever that looks like, so "--qty -5"
    // works. Words not taken this way are positionals.
    if (f.rfind("--", 0) == 0) {
      if (!a.more()) fail(f + " needs a value");
      opts.emplace_back(f, a.v[a.k++]);
    } else {
      positional.push_back(f);
    }
  }
  // Looks up a single-valued option: the first one given wins, and def stands in when there is
  // none.
  auto opt = [&](const char* name, const std::string& def = "") {
    for (auto& [k, v] : opts) {
      if (k == name) return v;
    }
    return def;
  };
  // Collects a repeatable option such as --reward, in the order typed.
  auto all = [&](const char* name) {
    std::vector<std::string> out;
    for (auto& [k, v] : opts) {
      if (k == name) out.push_back(v);
    }
    return out;
  };

  std::unique_ptr<Database> db;
  // The same folder and file name as Server::open uses, so both work on one database.
  if (cfg.db.empty()) {
    std::filesystem::create_directories(cfg.dataDir);
    db = openSqlite((std::filesystem::path(cfg.dataDir) / "kalvor-server.sqlite3").string());
  } else {
    db = openPostgres(cfg.db);
    if (!db) fail("this build has no PostgreSQL support");
  }
  // One connection is enough: a command runs its transactions one after another.
  Pool pool(std::move(db), 1);
  Calendar cal(cfg.timeZone);
  // Read once, so every date and expiry of a command counts from the same moment.
  std::int64_t now = systemNow();
  try {
    // Brings the schema up to date first, since every command below relies on its tables.
    migrate(pool);
    // The listing commands pass false to transact, the commands that write pass true.
    if (cmd == "list-users") {
      pool.transact(false, [&](Connection& c) {
        Result r = c.exec(
            "SELECT id, username, name, COALESCE(email, ''), ref_code, regdate, regtime FROM users "
            "ORDER BY id");
        std::printf("%-6s %-14s %-20s %-28s %-8s %s\n", "id", "username", "name", "email", "ref",
                    "registered");
        for (const Row& u : r.rows) {
          std::printf("%-6lld %-14s %-20s %-28s %-8s %s %s\n", static_cast<long long>(u.i(0)),
                      u.s(1).c_str(), u.s(2).c_str(), u.s(3).c_str(), u.s(4).c_str(),
                      u.s(5).c_str(), u.s(6).c_str());
        }
      });
    } else if (cmd == "list-events") {
      pool.transact(false, [&](Connection& c) {
        Result r = c.exec(
            "SELECT id, prnt_id, name, local_name, from_date, to_date, asset_id, settled, "
            "repeat_days FROM events ORDER BY id");
        for (const Row& e : r.rows) {
          // The temporary string with the repeat text lives until the whole printf call ends, so
          // its c_str() stays valid while it is printed.
          std::printf("%lld kind=%lld %s (%s) %s..%s asset=%lld %s%s\n",
                      static_cast<long long>(e.i(0)), static_cast<long long>(e.i(1)),
                      e.s(2).c_str(), e.s(3).c_str(), e.s(4).c_str(), e.s(5).c_str(),
                      static_cast<long long>(e.i(6)), e.i(7) ? "settled" : "open",
                      e.i(8) ? (" repeats every " + std::to_string(e.i(8)) + " days").c_str() : "");
        }
      });
    } else if (cmd == "create-event") {
      EventSpec e;
      e.name = opt("--name");
      e.localName = opt("--local-name", e.name);
      std::string kind = opt("--kind", "weekly");
      // main, weekly and side become 1, 2 and 3. 0 marks an unknown word and is refused on the
      // next line.
      e.prntId = kind == "main" ? 1 : kind == "weekly" ? 2 : kind == "side" ? 3 : 0;
      if (e.prntId == 0) fail("--kind takes main, weekly or side");
      if (e.name.empty()) fail("--name is needed");
      e.assetId = toInt(opt("--asset", kind == "main" ? "6946" : "5031"), "--asset");
      std::int64_t days = toInt(opt("--days", "7"), "--days");
      e.fromDate = opt("--from");
      e.toDate = opt("--to");
      if (e.fromDate.empty()) e.fromDate = cal.persianDate(now);
      if (e.toDate.empty()) {
        // Counts from noon, so a clock change of an hour cannot push the sum of whole days onto a
        // neighbouring date.
        auto start = cal.fromPersian(e.fromDate, "12:00:00");
        if (!start) fail("--from must be a Persian date yyyy/mm/dd");
        // The first day counts as one of the days: 7 days add 6 * 86400 seconds, so the last day
        // is six dates after the first.
        e.toDate = cal.persianDate(*start + (days - 1) * 86400);
      }
      e.repeatDays = static_cast<int>(toInt(opt("--repeat-days", "0"), "--repeat-days"));
      e.fileIconId = toInt(opt("--icon", "0"), "--icon");
      e.filePicId = toInt(opt("--banner", "0"), "--banner");
      e.msgTitle = opt("--msg-title");
      e.msgDsc = opt("--msg");
      for (const std::string& r : all("--reward")) {
        // For "1-3:5031:2" the dash is at 1 and the colon at 3: ranks text "1" and "3", then
        // "5031:2" goes to amount. Requiring the dash before the colon also keeps the length colon
        // - dash - 1 from wrapping around.
        auto dash = r.find('-');
        auto colon = r.find(':');
        if (dash == std::string::npos || colon == std::string::npos || colon < dash)
          fail("--reward takes FROM-TO:ASSET:QTY");
        AssetAmount x = amount(r.substr(colon + 1));
        e.rewards.push_back({static_cast<int>(toInt(r.substr(0, dash), "from")),
                             static_cast<int>(toInt(r.substr(dash + 1, colon - dash - 1), "to")),
                             x.assetId, x.qty, ""});
      }
      std::int64_t id =
          pool.transact(true, [&](Connection& c) { return createEvent(c, cal, e, now); });
      std::printf("event %lld\n", static_cast<long long>(id));
    } else if (cmd == "add-message") {
      MessageSpec m;
      m.title = opt("--title");
      m.msg = opt("--msg");
      if (m.title.empty() && m.msg.empty()) fail("--title or --msg is needed");
      m.userId = toInt(opt("--user", "0"), "--user");
      m.action = opt("--action", "none");
      m.fileId = toInt(opt("--file-id", "0"), "--file-id");
      m.frameFileId = toInt(opt("--frame", "0"), "--frame");
      m.showFrame = m.frameFileId > 0 ? 1 : 0;
      std::int64_t days = toInt(opt("--expire-days", "0"), "--expire-days");
      // Zero or fewer days store 0 instead of a time; 2 days store now + 172800.
      m.expireAt = days > 0 ? now + days * 86400 : 0;
      for (const std::string& r : all("--reward")) m.rewards.push_back(amount(r));
      std::int64_t id = pool.transact(true, [&](Connection& c) { return addMessage(c, m, now); });
      std::printf("message %lld\n", static_cast<long long>(id));
    } else if (cmd == "create-voucher") {
      VoucherSpec v;
      v.code = opt("--code");
      v.maxUses = static_cast<int>(toInt(opt("--max-uses", "1"), "--max-uses"));
      v.expiresAt = now + toInt(opt("--days", "30"), "--days") * 86400;
      for (const std::string& p : all("--prize")) v.prizes.push_back(amount(p));
      if (v.prizes.empty()) fail("--prize is needed");
      pool.transact(true, [&](Connection& c) { createVoucher(c, v, now); });
      // Prints the normalized form of the code, which may differ from what was typed.
      std::printf("voucher %s\n", normalizeCode(v.code).c_str());
    } else if (cmd == "set-production") {
      int level = static_cast<int>(toInt(opt("--level"), "--level"));
      std::int64_t asset = toInt(opt("--asset"), "--asset");
      std::int64_t qty = toInt(opt("--qty"), "--qty");
      // 28800 seconds are eight hours.
      std::int64_t seconds = toInt(opt("--seconds", "28800"), "--seconds");
      pool.transact(true, [&](Connection& c) { setProduction(c, level, asset, qty, seconds); });
    } else if (cmd == "grant") {
      std::int64_t user = toInt(opt("--user"), "--user");
      std::int64_t asset = toInt(opt("--asset"), "--asset");
      std::int64_t qty = toInt(opt("--qty"), "--qty");
      pool.transact(true, [&](Connection& c) {
        // The user and the asset are checked before the balance is touched, so a mistyped id ends
        // the command instead of making a row.
        if (c.exec("SELECT 1 FROM users WHERE id = ?", {user}).empty())
          fail("no user " + std::to_string(user));
        if (!assetExists(c, asset)) fail("no asset " + std::to_string(asset));
        c.lockUser(user);
        // Adds to the balance rather than replacing it: 5 with a quantity of -2 becomes 3. Without
        // a row yet, the quantity itself becomes the balance.
        c.exec(
            "INSERT INTO balances (user_id, asset_id, balance) VALUES (?, ?, ?) ON CONFLICT "
            "(user_id, asset_id) "
            "DO UPDATE SET balance = balances.balance + excluded.balance",
            {user, asset, qty});
      });
    } else if (cmd == "settle-events") {
      pool.transact(true, [&](Connection& c) { settleEvents(c, cal, now); });
    } else if (cmd == "seed") {
      if (positional.size() != 1) fail("seed takes one file");
      std::ifstream in(positional[0]);
      // With exceptions turned off, bad JSON comes back as a discarded value, which the test below
      // turns into a message.
      Json seed = Json::parse(in, nullptr, false);
      if (!in || seed.is_discarded() || !seed.is_object())
        fail("cannot read the seed file " + positional[0]);
      pool.transact(true, [&](Connection& c) { applySeed(c, cal, seed, now, true); });
    } else {
      std::fprintf(stderr, "kalvor-server admin: unknown command %s\n%s", cmd.c_str(), kAdminUsage);
      return 2;
    }
  } catch (const ApiError& e) {
    // ApiError has its own handler because its text is in error and detail, not in what().
    std::fprintf(stderr, "kalvor-server admin: %s %s\n", e.error.c_str(), e.detail.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kalvor-server admin: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace kalvor::server
