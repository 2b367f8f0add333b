// Events and leaderboards.
#include "api.h"

namespace kalvor::server {

// A read transaction looks first, so the usual case with nothing due opens no write transaction.
// Both steps use the same t, and so agree on which events have ended.
void Server::Impl::settleIfDue() {
  std::int64_t t = now();
  bool due = pool->transact(false, [&](Connection& c) { return eventsToSettle(c, t); });
  if (due) pool->transact(true, [&](Connection& c) { settleEvents(c, cal, t); });
}

// Read by position: the order of kEventCols and these indexes must change together.
Json Server::Impl::eventJson(const Row& e) {
  return {{"id", e.i(0)},        {"name", e.s(1)},         {"local_name", e.s(2)},
          {"from_date", e.s(3)}, {"to_date", e.s(4)},      {"from_time", e.s(5)},
          {"to_time", e.s(6)},   {"reg_user", e.i(7)},     {"asset_id", e.i(8)},
          {"is_manual", e.i(9)}, {"enable", e.i(10)},      {"msg_title", e.s(11)},
          {"msg_dsc", e.s(12)},  {"file_pic_id", e.i(13)}, {"file_icon_id", e.i(14)},
          {"prnt_id", e.i(15)}};
}

Reply Server::Impl::activeEvents(const Request& req, std::int64_t& user) {
  // Runs before the token is checked and in its own transactions, so the list below is read after
  // any settlement has been committed.
  settleIfDue();
  std::int64_t t = now();
  return pool->transact(false, [&](Connection& c) {
    user = authenticate(c, req);
    // Both ends are inclusive: an event is still listed in the second of its ends_at.
    Result r = c.exec(std::string("SELECT ") + kEventCols +
                          " FROM events e WHERE e.enable <> 0 AND e.starts_at <= ? AND e.ends_at "
                          ">= ? ORDER BY e.id",
                      {t, t});
    Json list = Json::array();
    for (const Row& e : r.rows) list.push_back(eventJson(e));
    // Date and time come from the same t as the query, so the clock sent fits the events listed.
    return ok({{"data", list},
               {"jalaliCurrentDate", cal.persianDate(t)},
               {"timeInMss", cal.timeOfDay(t)}});
  });
}

Reply Server::Impl::eventReward(const Request& req, std::int64_t& user) {
  std::int64_t id = queryId(req, "event_id");
  return pool->transact(false, [&](Connection& c) {
    user = authenticate(c, req);
    // Tells an unknown event, which gets 404, from one without rewards, which gets an empty list.
    if (c.exec("SELECT 1 FROM events WHERE id = ?", {id}).empty())
      throw ApiError{404, "event not found", ""};
    Result r = c.exec(
        "SELECT title, dsc, from_row, to_row, asset_id, qty FROM event_rewards WHERE event_id = "
        "? "
        "ORDER BY from_row, id",
        {id});
    Json list = Json::array();
    for (const Row& w : r.rows) {
      // The event id goes out as a string here, while the other ids in the row are numbers.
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
Reply Server::Impl::board(const Request& req, std::int64_t& user, int prnt) {
  std::int64_t asked = queryId(req, "user_id");
  settleIfDue();
  std::int64_t t = now();
  return pool->transact(false, [&](Connection& c) {
    user = authenticate(c, req);
    sameUser(user, asked);
    // If several events with this prnt_id are running, the one with the highest id is shown.
    Result ev = c.exec(
        "SELECT e.id, e.asset_id, a.is_counter FROM events e JOIN assets a ON a.id = e.asset_id "
        "WHERE e.prnt_id = ? AND e.enable <> 0 AND e.starts_at <= ? AND e.ends_at >= ? "
        "ORDER BY e.id DESC LIMIT 1",
        {std::int64_t{prnt}, t, t});
    Json rows = Json::array();
    // The asset ranked when board 1 has no running event; counter then stays false, so its
    // balances are used.
    std::int64_t eventId = 0, asset = 6946;
    bool counter = false;
    if (!ev.empty()) {
      eventId = ev.rows[0].i(0);
      asset = ev.rows[0].i(1);
      counter = ev.rows[0].i(2) != 0;
    } else if (prnt != 1) {
      return ok({{"data", rows}});  // no weekly event running
    }
    // For a counter asset the board ranks what was gained during the event, from event_scores; for
    // any other it ranks the balance held now. Ties go to the lower user_id, and the count of
    // players ahead further down must keep the same order.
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
      // Stays true once the asking player has been seen, so the player isn't added a second time
      // below.
      mine = mine || r.i(0) == user;
      rows.push_back({{"rank", static_cast<std::int64_t>(k + 1)},
                      {"cnt", r.i(1)},
                      {"user_id", r.i(0)},
                      {"profile_name", r.s(2)}});
    }
    if (!mine) {
      // MAX with COALESCE gives one row even when the player has none, so reading rows[0] holds
      // and the figure is 0.
      Result me = counter ? c.exec(
                                "SELECT COALESCE(MAX(cnt), 0) FROM event_scores WHERE event_id = "
                                "? AND user_id = ?",
                                {eventId, user})
                          : c.exec(
                                "SELECT COALESCE(MAX(balance), 0) FROM balances WHERE asset_id = "
                                "? AND user_id = ?",
                                {asset, user});
      std::int64_t cnt = me.rows[0].i(0);
      // Counts the players who sort ahead. With cnt 7 and user 20, three players above 7 and user
      // 12 also at 7 make 4, so the rank is 5. A player with 0 comes right after everyone who has
      // a positive figure.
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

// Board 1 always has something to rank, because it falls back to the default asset's balances.
Reply Server::Impl::totalBoard(const Request& req, std::int64_t& user) {
  return board(req, user, 1);
}

// Board 2 has no such fallback: with no event running it answers an empty list, without the
// player's own row.
Reply Server::Impl::weeklyBoard(const Request& req, std::int64_t& user) {
  return board(req, user, 2);
}

}  // namespace kalvor::server
