// Messages, their rewards and vouchers.
#include <optional>

#include "api.h"

namespace kalvor::server {

Reply Server::Impl::messages(const Request& req, std::int64_t& user) {
  std::int64_t asked = queryId(req, "user_id");
  settleIfDue();
  std::int64_t t = now();
  return pool->transact(true, [&](Connection& c) {
    user = authenticate(c, req);
    sameUser(user, asked);
    // A player's share of a gift is made on the first fetch: fetches at once run one after
    // another, so the later ones find the share made.
    c.lockUser(user);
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

Reply Server::Impl::rewardDetails(const Request& req, std::int64_t& user) {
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
                      {"asset_id_pic_url",
                       "get_file_info_by_id?file_id=" + std::to_string(i.i(5)) + "&is_download=1"},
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

namespace {

// A device's allocation key: letters, digits, '-' and '_', at most this long (a hex digest
// is 64).
constexpr std::size_t kMaxAllocationKey = 128;

// The key a device sends with its allocation, the same for every retry of it; none when the
// body has none (older games), a 400 for a bad one.
std::optional<std::string> allocationKeyOf(const Json& d) {
  auto it = d.find("allocation_key");
  if (it == d.end() || it->is_null()) return std::nullopt;
  std::string key = optStr(d, "allocation_key", kMaxAllocationKey);
  if (key.empty() || key.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                           "0123456789-_") != std::string::npos) {
    throw ApiError{400, "allocation_key is not valid",
                   "1 to " + std::to_string(kMaxAllocationKey) + " letters, digits, - or _"};
  }
  return key;
}

}  // namespace

Reply Server::Impl::allocate(const Request& req, std::int64_t& user) {
  Json body = parseBody(req);
  const Json& d = wrapped(body);
  std::int64_t hid = idOf(d, "evnt_usr_reward_his_id");
  std::int64_t asked = needInt(d, "user_id");
  std::optional<std::string> key = allocationKeyOf(d);
  return pool->transact(true, [&](Connection& c) {
    user = authenticate(c, req);
    sameUser(user, asked);
    Result h = c.exec("SELECT user_id, allocated FROM reward_history WHERE id = ?", {hid});
    if (h.empty()) throw ApiError{404, "reward not found", ""};
    sameUser(user, h.rows[0].i(0));
    // The device credits the items (Increase) and reports them in its ledger. The update is
    // guarded: of two allocations at once only one finds the reward open.
    bool allocatedNow =
        h.rows[0].i(1) == 0 &&
        c.exec(
             "UPDATE reward_history SET allocated = 1, allocation_key = ? WHERE id = ? AND "
             "allocated = 0",
             {key ? Value(*key) : Value(), hid})
                .affected == 1;
    // A device that lost the answer asks again with its own key: it was allocated to it, so
    // it hears what it would have heard. Another device, or a game without the key, is
    // refused: the items were paid where the key came from.
    if (!allocatedNow) {
      Result held = c.exec("SELECT allocation_key FROM reward_history WHERE id = ?", {hid});
      if (!key || held.empty() || held.rows[0].isNull(0) || held.rows[0].s(0) != *key)
        throw ApiError{409, "reward allocated before", ""};
    }
    return ok({{"response", "reward allocated"}, {"evnt_usr_reward_his_id", std::to_string(hid)}});
  });
}

Reply Server::Impl::voucher(const Request& req, std::int64_t& user) {
  Json body = parseBody(req);
  const Json& d = wrapped(body);
  std::int64_t asked = needInt(d, "user_id");
  std::string code = normalizeCode(needStr(d, "tikcet_name", 64));
  std::int64_t t = now();
  return pool->transact(true, [&](Connection& c) {
    user = authenticate(c, req);
    sameUser(user, asked);
    // One player's claims run one after another, so a second one at once finds the first.
    c.lockUser(user);
    Result v =
        c.exec("SELECT expires_at, max_uses, uses, prizes FROM vouchers WHERE code = ?", {code});
    if (code.empty() || v.empty()) throw ApiError{404, "voucher not found", ""};
    if (!c.exec("SELECT 1 FROM voucher_claims WHERE code = ? AND user_id = ?", {code, user})
             .empty()) {
      throw ApiError{400, "voucher claimed before", ""};
    }
    if (v.rows[0].i(0) > 0 && v.rows[0].i(0) <= t) throw ApiError{400, "ticket_name is expire", ""};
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

}  // namespace kalvor::server
