/*
 * Writes events, messages, vouchers and machine production to the database and pays out events
 * that are over. The longest path is settleEvents: it claims an ended event, ranks the players,
 * records rewards through createRewardHistory, announces them through addMessage and opens the
 * next round through createEvent. applySeed sends a JSON seed through the same create functions,
 * so seeded rows meet the same checks. No function here begins or commits a transaction, and some
 * can still throw after their first insert, so a caller that wants all or nothing must hold one
 * open. The time is always passed in as now, in Unix seconds.
 */
#include "logic.h"

#include <sodium.h>

#include <algorithm>
#include <map>

namespace kalvor::server {

namespace {

// 64 bits wide, so a product with an int day count is computed in 64 bits too.
constexpr std::int64_t kDay = 86400;

std::string persianToday(const Calendar& cal, std::int64_t now, int plusDays) {
  return cal.persianDate(now + std::int64_t{plusDays} * kDay);
}

// The keys written here are the ones amountsFrom reads, and they end up in the stored rewards and
// prizes texts, so renaming one affects rows already saved.
Json amountsJson(const std::vector<AssetAmount>& items) {
  Json list = Json::array();
  for (const auto& a : items) list.push_back({{"asset_id", a.assetId}, {"qty", a.qty}});
  return list;
}

// Lenient about shape: anything but an array gives an empty list, and elements that are not
// objects are skipped. A missing key becomes 0, which is left to the caller's asset check to
// judge.
std::vector<AssetAmount> amountsFrom(const Json& j) {
  std::vector<AssetAmount> out;
  if (!j.is_array()) return out;
  for (const auto& e : j) {
    if (!e.is_object()) continue;
    AssetAmount a;
    a.assetId = e.value("asset_id", std::int64_t{0});
    a.qty = e.value("qty", std::int64_t{0});
    out.push_back(a);
  }
  return out;
}

}  // namespace

bool assetExists(Connection& c, std::int64_t assetId) {
  return !c.exec("SELECT 1 FROM assets WHERE id = ?", {assetId}).empty();
}

// Reduces the spellings of one code to a single key. Spaces, tabs, line ends and hyphens are
// dropped anywhere, not just at the ends, and ASCII letters are raised: "ab-12 c" becomes "AB12C".
// Other bytes pass through unchanged, so an input of separators alone comes out empty.
std::string normalizeCode(const std::string& typed) {
  std::string out;
  for (std::size_t k = 0; k < typed.size(); ++k) {
    unsigned char b = static_cast<unsigned char>(typed[k]);
    // Persian (U+06F0..U+06F9) and Arabic-Indic (U+0660..U+0669) digits: two bytes each.
    if (k + 1 < typed.size() && (b == 0xDB || b == 0xD9)) {
      unsigned char n = static_cast<unsigned char>(typed[k + 1]);
      if (b == 0xDB && n >= 0xB0 && n <= 0xB9) {
        // The second byte carries the digit: 0xDB 0xB5 gives 0xB5 - 0xB0 = 5, so '5'. The extra
        // ++k steps over that byte, which would otherwise be copied as a stray.
        out += static_cast<char>('0' + (n - 0xB0));
        ++k;
        continue;
      }
      if (b == 0xD9 && n >= 0xA0 && n <= 0xA9) {
        out += static_cast<char>('0' + (n - 0xA0));
        ++k;
        continue;
      }
    }
    if (b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == '-') continue;
    if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 'a' + 'A');
    out += static_cast<char>(b);
  }
  return out;
}

// Checks the dates and the event asset, inserts the event, then checks and inserts the rewards one
// by one. A bad reward therefore throws when the event row is already written, and only a rollback
// by the caller removes it.
std::int64_t createEvent(Connection& c, const Calendar& cal, const EventSpec& e, std::int64_t now) {
  std::string from = e.fromDate.empty() ? persianToday(cal, now, 0) : e.fromDate;
  // The default end is counted from now, not from fromDate: today plus six days makes seven days
  // when both dates are left empty.
  std::string to = e.toDate.empty() ? persianToday(cal, now, 6) : e.toDate;
  auto startsAt = cal.fromPersian(from, "00:00:00");
  // The last day counts in full. Settling asks for ends_at < now, so the event is still running at
  // 23:59:59 itself.
  auto endsAt = cal.fromPersian(to, "23:59:59");
  if (!startsAt || !endsAt || *endsAt < *startsAt) {
    throw ApiError{400, "event dates not valid", from + " .. " + to};
  }
  if (!assetExists(c, e.assetId)) throw ApiError{400, "asset not found", std::to_string(e.assetId)};
  Result r = c.exec(
      "INSERT INTO events (name, local_name, from_date, to_date, from_time, to_time, asset_id, "
      "is_manual, enable, msg_title, msg_dsc, file_pic_id, file_icon_id, prnt_id, starts_at, "
      "ends_at, repeat_days, settled) VALUES (?, ?, ?, ?, '00:00:00', '23:59:59', ?, 0, 1, ?, ?, "
      "?, ?, ?, ?, ?, ?, 0) RETURNING id",
      {e.name, e.localName, cal.persianDate(*startsAt), cal.persianDate(*endsAt), e.assetId,
       e.msgTitle, e.msgDsc, e.filePicId, e.fileIconId, std::int64_t{e.prntId}, *startsAt, *endsAt,
       std::int64_t{e.repeatDays}});
  std::int64_t id = r.rows.at(0).i(0);
  for (const auto& w : e.rewards) {
    if (!assetExists(c, w.assetId))
      throw ApiError{400, "asset not found", std::to_string(w.assetId)};
    // Rows are ranks counted from 1 with both ends included, so 1 to 1 rewards the winner alone. A
    // quantity of zero or less is refused.
    if (w.fromRow < 1 || w.toRow < w.fromRow || w.qty <= 0) {
      throw ApiError{400, "reward rows not valid", ""};
    }
    c.exec(
        "INSERT INTO event_rewards (event_id, title, dsc, from_row, to_row, asset_id, qty) "
        "VALUES (?, ?, '', ?, ?, ?, ?)",
        {id, w.title, std::int64_t{w.fromRow}, std::int64_t{w.toRow}, w.assetId, w.qty});
  }
  return id;
}

// Checks the reward assets before inserting, so a refusal writes nothing. Returns the id of the
// new message.
std::int64_t addMessage(Connection& c, const MessageSpec& m, std::int64_t now) {
  for (const auto& a : m.rewards) {
    if (!assetExists(c, a.assetId))
      throw ApiError{400, "asset not found", std::to_string(a.assetId)};
  }
  // A message to everybody has NULL as its user; zero and negative ids both turn into that.
  Value user = m.userId > 0 ? Value{m.userId} : Value{};
  // No rewards is stored as an empty text, not as "[]", so a reader has to test for empty before
  // parsing.
  std::string rewards = m.rewards.empty() ? std::string() : amountsJson(m.rewards).dump();
  Result r = c.exec(
      "INSERT INTO messages (user_id, title, msg, action, file_id, show_frame, frame_file_id, "
      "expire_at, rewards, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      {user, m.title, m.msg, m.action, m.fileId, std::int64_t{m.showFrame}, m.frameFileId,
       m.expireAt, rewards, now});
  return r.rows.at(0).i(0);
}

void createVoucher(Connection& c, const VoucherSpec& v, std::int64_t now) {
  std::string code = normalizeCode(v.code);
  if (code.empty()) throw ApiError{400, "voucher code is empty", ""};
  for (const auto& a : v.prizes) {
    if (!assetExists(c, a.assetId))
      throw ApiError{400, "asset not found", std::to_string(a.assetId)};
  }
  // Creating a code again changes its expiry, limit and prizes but keeps uses and created_at. A
  // voucher used 3 times out of 5 and created again with a limit of 10 still counts 3 uses.
  c.exec(
      "INSERT INTO vouchers (code, expires_at, max_uses, uses, prizes, created_at) "
      "VALUES (?, ?, ?, 0, ?, ?) ON CONFLICT (code) DO UPDATE SET expires_at = "
      "excluded.expires_at, "
      "max_uses = excluded.max_uses, prizes = excluded.prizes",
      {code, v.expiresAt, std::int64_t{v.maxUses}, amountsJson(v.prizes).dump(), now});
}

void setProduction(Connection& c, int level, std::int64_t assetId, std::int64_t qty,
                   std::int64_t seconds) {
  if (level < 1 || level > 4) throw ApiError{400, "machine level must be 1 to 4", ""};
  if (!assetExists(c, assetId)) throw ApiError{400, "asset not found", std::to_string(assetId)};
  // A quantity of zero or less removes the asset from that level's production. The level and asset
  // checks above apply to a removal as well.
  if (qty <= 0) {
    c.exec("DELETE FROM machine_production WHERE level = ? AND asset_id = ?",
           {std::int64_t{level}, assetId});
    return;
  }
  c.exec(
      "INSERT INTO machine_production (level, asset_id, qty, seconds) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (level, asset_id) DO UPDATE SET qty = excluded.qty, seconds = excluded.seconds",
      {std::int64_t{level}, assetId, qty, seconds});
}

// Stores one history row with allocated at 0 and one item row per asset. Composites are resolved
// here and the outcome is saved in cmp_list, so reading the reward later needs no new draw. An
// eventId of 0 or less is stored as NULL.
std::int64_t createRewardHistory(Connection& c, std::int64_t userId, std::int64_t eventId, int rank,
                                 const std::vector<AssetAmount>& items, std::int64_t now) {
  Value event = eventId > 0 ? Value{eventId} : Value{};
  Result r = c.exec(
      "INSERT INTO reward_history (user_id, event_id, rank, allocated, created_at) "
      "VALUES (?, ?, ?, 0, ?) RETURNING id",
      {userId, event, std::int64_t{rank}, now});
  std::int64_t hid = r.rows.at(0).i(0);
  for (const auto& item : items) {
    Json cmp = Json::array();
    // The order by draw_group is essential: the loop below draws a new number whenever the group
    // changes, so members of one group must be adjacent.
    Result members = c.exec(
        "SELECT asset_id, pecnt, qty, draw_group FROM composites WHERE cmp_asset_id = ? "
        "ORDER BY draw_group, id",
        {item.assetId});
    if (!members.empty()) {
      // Each unit of a composite is drawn on its own: fixed members always, one member
      // (or nothing) per draw group by its percent.
      std::map<std::int64_t, std::int64_t> drawn;
      std::vector<std::int64_t> order;
      // Sums repeated hits on one asset over the units, while order keeps the sequence in which
      // assets first appeared, which the map alone would lose.
      auto add = [&](std::int64_t asset, std::int64_t qty) {
        if (!drawn.count(asset)) order.push_back(asset);
        drawn[asset] += qty;
      };
      for (std::int64_t unit = 0; unit < item.qty; ++unit) {
        // Reset for each unit, so that every unit makes fresh draws even when the composite has a
        // single group.
        std::int64_t group = -1;
        double x = 0;
        for (const Row& m : members.rows) {
          if (m.i(3) == 0) {
            add(m.i(0), m.i(2));
            continue;
          }
          if (m.i(3) != group) {
            group = m.i(3);
            x = randombytes_uniform(1000000) / 10000.0;  // [0, 100)
          }
          // Walks the group's percents as consecutive ranges. With members of 30 and 50 percent, x
          // = 45.5 drops to 15.5 and then to -34.5, so the second wins; x = 85 ends at 5 and
          // nothing is won. Once x is negative, the rest of the group is skipped.
          if (x >= 0) {
            x -= static_cast<double>(m.i(1));
            if (x < 0) add(m.i(0), m.i(2));
          }
        }
      }
      for (auto asset : order) {
        cmp.push_back(
            {{"cmp_asset_id", item.assetId}, {"asset_id", asset}, {"to_qty", drawn[asset]}});
      }
    }
    c.exec("INSERT INTO reward_items (history_id, asset_id, qty, cmp_list) VALUES (?, ?, ?, ?)",
           {hid, item.assetId, item.qty, cmp.dump()});
  }
  return hid;
}

// Uses the same condition as settleEvents but stops at the first match and changes nothing, so it
// can be asked before starting the real work.
bool eventsToSettle(Connection& c, std::int64_t now) {
  return !c.exec("SELECT 1 FROM events WHERE settled = 0 AND ends_at < ? LIMIT 1", {now}).empty();
}

// Handles ended events in id order. The settled flag flips before any reward is written, so the
// flip and the payout belong in one transaction; otherwise a failure halfway would leave an event
// marked settled with winners unpaid.
void settleEvents(Connection& c, const Calendar& cal, std::int64_t now) {
  Result ended = c.exec(
      "SELECT id, asset_id, prnt_id, local_name, msg_title, msg_dsc, repeat_days, starts_at, "
      "ends_at, name, file_pic_id, file_icon_id, from_date FROM events "
      "WHERE settled = 0 AND ends_at < ? ORDER BY id",
      {now});
  for (const Row& ev : ended.rows) {
    std::int64_t id = ev.i(0);
    // The first process to flip the flag settles the event; the others skip it.
    if (c.exec("UPDATE events SET settled = 1 WHERE id = ? AND settled = 0", {id}).affected != 1) {
      continue;
    }
    Result rewards = c.exec(
        "SELECT from_row, to_row, asset_id, qty FROM event_rewards WHERE event_id = ? ORDER BY id",
        {id});
    std::int64_t lastRow = 0;
    // The highest rewarded rank limits the ranking query. It stays 0 for an event without rewards,
    // which skips the ranking but not the next round.
    for (const Row& w : rewards.rows) lastRow = std::max(lastRow, w.i(1));
    if (lastRow > 0) {
      bool counter =
          !c.exec("SELECT 1 FROM assets WHERE id = ? AND is_counter = 1", {ev.i(1)}).empty();
      // Counter assets are ranked by the score kept for this event, others by the balance at the
      // moment of settling. Zero scores do not rank, and equal ones go to the lower user id, which
      // keeps the order the same on each run.
      Result ranked = counter
                          ? c.exec(
                                "SELECT user_id FROM event_scores WHERE event_id = ? AND cnt > 0 "
                                "ORDER BY cnt DESC, user_id ASC LIMIT ?",
                                {id, lastRow})
                          : c.exec(
                                "SELECT user_id FROM balances WHERE asset_id = ? AND balance > 0 "
                                "ORDER BY balance DESC, user_id ASC LIMIT ?",
                                {ev.i(1), lastRow});
      for (std::size_t k = 0; k < ranked.rows.size(); ++k) {
        int rank = static_cast<int>(k + 1);
        std::vector<AssetAmount> items;
        for (const Row& w : rewards.rows) {
          // Ranges may overlap or leave gaps. With rows 1 to 1 and 1 to 3, rank 1 collects both
          // rewards and rank 2 just the second; a rank in no range gets neither history nor
          // message.
          if (rank >= w.i(0) && rank <= w.i(1)) items.push_back({w.i(2), w.i(3)});
        }
        if (items.empty()) continue;
        std::int64_t user = ranked.rows[k].i(0);
        std::int64_t hid = createRewardHistory(c, user, id, rank, items, now);
        MessageSpec m;
        m.userId = user;
        m.title = ev.s(4).empty() ? ev.s(3) : ev.s(4);
        m.msg = ev.s(5).empty() ? ("رتبه " + std::to_string(rank) + " در " + ev.s(3)) : ev.s(5);
        std::int64_t mid = addMessage(c, m, now);
        // The message's own rewards stay empty; this row ties it to the drawn reward history
        // instead.
        c.exec("INSERT INTO message_rewards (message_id, user_id, history_id) VALUES (?, ?, ?)",
               {mid, user, hid});
      }
    }
    int repeat = static_cast<int>(ev.i(6));
    if (repeat > 0) {
      // The next round starts the day after; after a long pause, the round holding now.
      std::int64_t length = ev.i(8) - ev.i(7);
      // A seven-day event repeating every 7 days and settled 10 days after its end skips the round
      // that ended on day 7 and opens the one ending on day 14.
      std::int64_t start = ev.i(7) + repeat * kDay;
      while (start + length < now) start += repeat * kDay;
      EventSpec next;
      next.name = ev.s(9);
      next.localName = ev.s(3);
      next.prntId = static_cast<int>(ev.i(2));
      next.assetId = ev.i(1);
      // createEvent takes dates, not seconds. Where local clocks change, whole 86400-second steps
      // can land at 23:00 of the day before, and the extra hour brings the date back to the
      // intended day.
      next.fromDate = cal.persianDate(start + 3600);
      next.toDate = cal.persianDate(start + length);
      next.msgTitle = ev.s(4);
      next.msgDsc = ev.s(5);
      next.filePicId = ev.i(10);
      next.fileIconId = ev.i(11);
      next.repeatDays = repeat;
      // Read again because the title, needed for the copy, is not among the columns fetched for
      // the ranking.
      Result rw = c.exec(
          "SELECT from_row, to_row, asset_id, qty, title FROM event_rewards WHERE event_id = ? "
          "ORDER BY id",
          {id});
      for (const Row& w : rw.rows) {
        next.rewards.push_back(
            {static_cast<int>(w.i(0)), static_cast<int>(w.i(1)), w.i(2), w.i(3), w.s(4)});
      }
      createEvent(c, cal, next, now);
    }
  }
}

// The seeded mark is checked first and written last, so a run that throws never sets it. With
// force, events and messages are inserted once more, while vouchers and production rows are
// updated in place.
bool applySeed(Connection& c, const Calendar& cal, const Json& seed, std::int64_t now, bool force) {
  if (!force && !c.exec("SELECT 1 FROM meta WHERE key = 'seeded'").empty()) return false;
  auto str = [](const Json& j, const char* k) {
    return j.contains(k) && j[k].is_string() ? j[k].get<std::string>() : std::string();
  };
  // A missing key or a value of another type, a fraction included, falls back to the default
  // instead of failing the seed.
  auto num = [](const Json& j, const char* k, std::int64_t d) {
    return j.contains(k) && j[k].is_number_integer() ? j[k].get<std::int64_t>() : d;
  };
  for (const Json& e : seed.value("events", Json::array())) {
    EventSpec s;
    s.name = str(e, "name");
    s.localName = str(e, "local_name");
    std::string kind = str(e, "kind");
    s.prntId = kind == "main" ? 1 : kind == "weekly" ? 2 : static_cast<int>(num(e, "prnt_id", 3));
    s.assetId = num(e, "asset_id", 6946);
    int startDay = static_cast<int>(num(e, "from_days", 0));
    int days = static_cast<int>(num(e, "days", 7));
    s.fromDate = cal.persianDate(now + startDay * kDay);
    // Both dates are inclusive, hence the minus one: from_days -2 with days 7 runs from two days
    // ago to four days ahead.
    s.toDate = cal.persianDate(now + (startDay + days - 1) * kDay);
    s.msgTitle = str(e, "msg_title");
    s.msgDsc = str(e, "msg_dsc");
    s.filePicId = num(e, "file_pic_id", 0);
    s.fileIconId = num(e, "file_icon_id", 0);
    s.repeatDays = static_cast<int>(num(e, "repeat_days", 0));
    for (const Json& w : e.value("rewards", Json::array())) {
      s.rewards.push_back({static_cast<int>(num(w, "from_row", 1)),
                           static_cast<int>(num(w, "to_row", 1)), num(w, "asset_id", 0),
                           num(w, "qty", 0), str(w, "title")});
    }
    createEvent(c, cal, s, now);
  }
  for (const Json& m : seed.value("messages", Json::array())) {
    MessageSpec s;
    s.userId = num(m, "user_id", 0);
    s.title = str(m, "title");
    s.msg = str(m, "msg");
    // An absent action means "none", whereas one that is present but not a string becomes empty.
    s.action = m.contains("action") ? str(m, "action") : "none";
    s.fileId = num(m, "file_id", 0);
    s.showFrame = static_cast<int>(num(m, "show_frame", 0));
    s.frameFileId = num(m, "frame_file_id", 0);
    std::int64_t days = num(m, "expire_days", 0);
    // Zero or negative expire_days gives 0, a message that does not expire. Vouchers below always
    // get an expiry.
    s.expireAt = days > 0 ? now + days * kDay : 0;
    s.rewards = amountsFrom(m.value("rewards", Json::array()));
    addMessage(c, s, now);
  }
  for (const Json& v : seed.value("vouchers", Json::array())) {
    VoucherSpec s;
    s.code = str(v, "code");
    s.expiresAt = now + num(v, "days", 365) * kDay;
    s.maxUses = static_cast<int>(num(v, "max_uses", 1));
    s.prizes = amountsFrom(v.value("prizes", Json::array()));
    createVoucher(c, s, now);
  }
  for (const Json& p : seed.value("machine_production", Json::array())) {
    setProduction(c, static_cast<int>(num(p, "level", 1)), num(p, "asset_id", 0), num(p, "qty", 0),
                  num(p, "seconds", 28800));
  }
  c.exec(
      "INSERT INTO meta (key, value) VALUES ('seeded', ?) ON CONFLICT (key) DO UPDATE SET "
      "value = excluded.value",
      {std::to_string(now)});
  return true;
}

}  // namespace kalvor::server
