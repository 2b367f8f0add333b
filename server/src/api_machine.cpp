// The magic machine: what it makes and when a round is complete.
#include "api.h"

namespace kalvor::server {

// The machine level: the highest machine the player holds, 0 for none.
int Server::Impl::machineLevel(Connection& c, std::int64_t user) {
  // Searching from the top lets the first positive balance decide. The id table counts from 0, so
  // level 4 reads index 3. A missing balance row and a balance of 0 both count as not held.
  for (int level = 4; level >= 1; --level) {
    Result r = c.exec("SELECT balance FROM balances WHERE user_id = ? AND asset_id = ?",
                      {user, kMachineIds[level - 1]});
    if (!r.empty() && r.rows[0].i(0) > 0) return level;
  }
  return 0;
}

// What the machine is making; rounds start when first seen.
std::vector<Server::Impl::Timed> Server::Impl::machineContents(Connection& c, std::int64_t user,
                                                               std::int64_t t) {
  std::vector<Timed> out;
  int level = machineLevel(c, user);
  // Without a machine no timer is written, so a round cannot start before the player holds one.
  if (level == 0) return out;
  Result prod = c.exec(
      "SELECT p.asset_id, p.qty, p.seconds, m.start_at FROM machine_production p "
      "LEFT JOIN machine_timers m ON m.user_id = ? AND m.asset_id = p.asset_id "
      "WHERE p.level = ? ORDER BY p.asset_id",
      {user, std::int64_t{level}});
  for (const Row& p : prod.rows) {
    // The left join leaves start_at null when this player has no timer for the asset; the round
    // then starts at t, and the row inserted below lets later calls count from the same moment.
    std::int64_t start = p.isNull(3) ? t : p.i(3);
    if (p.isNull(3)) {
      c.exec(
          "INSERT INTO machine_timers (user_id, asset_id, start_at) VALUES (?, ?, ?) "
          "ON CONFLICT (user_id, asset_id) DO NOTHING",
          {user, p.i(0), t});
    }
    std::int64_t end = start + p.i(2);
    // The count is all or nothing: with start 1000 and 600 seconds, t = 1599 gives 0 and t = 1600
    // gives the full quantity.
    out.push_back({p.i(0), end <= t ? p.i(1) : 0, start, end});
  }
  return out;
}

// This reads like a query but may insert timers, so it runs as a writing transaction and locks the
// user before looking at them. The time is taken once, so the counts and the remaining seconds
// agree.
Reply Server::Impl::remainTiming(const Request& req, std::int64_t& user) {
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

}  // namespace kalvor::server
