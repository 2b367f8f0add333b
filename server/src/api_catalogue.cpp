// The catalogue of assets and the ledger sync that keeps balances.
#include <chrono>
#include <set>

#include "api.h"
#include "crypto.h"

namespace kalvor::server {

namespace {

// The ledger's arithmetic on stored figures: a result beyond the quantity range is refused
// (the transaction undoes the request) instead of leaving 64 bits.
std::int64_t difference(std::int64_t a, std::int64_t b) {
  // The limit is twice kMaxQuantity because two figures at opposite ends of the range differ by
  // that much. The builtin reports a 64-bit overflow first, so out is compared only when it holds
  // the true result.
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out) || out > 2 * kMaxQuantity || out < -2 * kMaxQuantity)
    throw ApiError{400, "qty is out of range", "the change is too large"};
  return out;
}

// Unlike difference, this bounds a stored balance, so the limit is kMaxQuantity itself in both
// directions.
std::int64_t within(std::int64_t balance, std::int64_t delta) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(balance, delta, &out) || out > kMaxQuantity || out < -kMaxQuantity)
    throw ApiError{400, "qty is out of range", "the balance would be too large"};
  return out;
}

}  // namespace

// An empty table gives 0. currentCatalogue compares this number to decide on a rebuild, so a
// changed asset reaches a running server's copy when a new version comes with it.
std::int64_t Server::Impl::schemaVersion(Connection& c) {
  return c.exec("SELECT COALESCE(MAX(version), 0) FROM schema_version").rows.at(0).i(0);
}

// Version and assets are read in one transaction, and the whole reply is serialized here once, so
// serving it later costs no query and no JSON work.
std::shared_ptr<const Server::Impl::Catalogue> Server::Impl::buildCatalogue(std::int64_t t) {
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
    // Handed out as const because many threads share it; a change means publishing a new object.
    return std::shared_ptr<const Catalogue>(std::move(out));
  });
}

// Answers from the shared copy while it is fresh. When a check is due, one request compares
// versions and either renews the time or rebuilds; database work is done without holding
// catalogueMutex.
std::shared_ptr<const Server::Impl::Catalogue> Server::Impl::currentCatalogue() {
  std::int64_t t = now();
  std::shared_ptr<const Catalogue> cur;
  {
    std::lock_guard lock(catalogueMutex);
    cur = catalogue;
  }
  // A time before checkedAt means the clock was set back; without that test the copy could pass as
  // fresh for as long as the clock lags.
  bool due = !cur || t >= cur->checkedAt + kCatalogueCheckSeconds || t < cur->checkedAt;
  // One request checks the version; the others answer the copy they have meanwhile.
  if (cur && (!due || catalogueChecking.exchange(true))) return cur;
  struct Done {
    std::atomic<bool>& flag;
    // With no copy at all the exchange is skipped, so the flag isn't this request's to clear.
    // Several first requests may then build at once, and the last one stored stays.
    bool own;
    // Runs on exceptions too. If a failed check left the flag set, later requests would keep
    // answering the old copy and never check again.
    ~Done() {
      if (own) flag = false;
    }
  } done{catalogueChecking, cur != nullptr};
  std::shared_ptr<const Catalogue> next;
  if (cur) {
    std::int64_t version = pool->transact(false, [](Connection& c) { return schemaVersion(c); });
    if (version == cur->version) {
      // The published object is read by other threads, so the new time goes into a copy.
      auto same = std::make_shared<Catalogue>(*cur);
      same->checkedAt = t;
      next = std::move(same);
    }
  }
  // Reached with next empty when there was no copy yet or the version has changed.
  if (!next) next = buildCatalogue(t);
  std::lock_guard lock(catalogueMutex);
  catalogue = next;
  return next;
}

// A shortcut for one route that needs both the token and the catalogue in memory. An empty result
// isn't a refusal: it means the request must take the normal way, which also decides on errors.
std::optional<Response> Server::Impl::fromMemory(const Request& req) {
  if (req.method != "GET" || req.path != "/api/get_all_asset_info") return std::nullopt;
  auto start = std::chrono::steady_clock::now();
  std::string h = req.get_header_value("Authorization");
  // The prefix is 7 characters long, so a header of 7 or fewer holds no token.
  if (h.size() <= 7 || h.rfind("Bearer ", 0) != 0) return std::nullopt;
  std::int64_t t = now();
  // The cache is keyed by the token's hash, the same form token() stores.
  std::optional<TokenCache::Entry> e = tokens.find(sha256Hex(h.substr(7)), t);
  if (!e || e->expiresAt <= t) return std::nullopt;
  std::shared_ptr<const Catalogue> cur;
  {
    std::lock_guard lock(catalogueMutex);
    cur = catalogue;
  }
  // The same freshness rule as in currentCatalogue. A stale copy is left to the normal route,
  // which does the check and renews it.
  if (!cur || t >= cur->checkedAt + kCatalogueCheckSeconds || t < cur->checkedAt)
    return std::nullopt;
  // An idle connection is polled, never queried: a database that is gone still answers 503.
  if (!pool->reachable()) return std::nullopt;
  Response res{200, kJsonType, cur->body};
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  log(req, res.status, res.body.size(), ms, e->user);
  return res;
}

Reply Server::Impl::allAssets(const Request& req, std::int64_t& user) {
  user = authenticate(req);
  Reply r;
  // Already serialized, so it goes out as raw text and isn't built as JSON again.
  r.raw = currentCatalogue()->body;
  r.contentType = kJsonType;
  return r;
}

Reply Server::Impl::composite(const Request& req, std::int64_t& user) {
  std::int64_t id = queryId(req, "cmp_asset_id");
  return pool->transact(false, [&](Connection& c) {
    user = authenticate(c, req);
    // Tells an unknown asset, which gets 404, from one without parts, which gets an empty list.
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

// The whole body is checked before the transaction starts. Inside it the entries are applied, the
// timed claim is closed and the balances are answered; a throw at any point undoes all of it.
Reply Server::Impl::ledger(const Request& req, std::int64_t& user) {
  Json body = parseBody(req);
  std::int64_t asked = needInt(body, "user_id");
  std::vector<Entry> entries;
  std::set<std::int64_t> ids;
  auto data = body.find("data");
  if (data == body.end() || !data->is_array()) throw ApiError{400, "data must be a list", ""};
  if (data->size() > 1000) throw ApiError{400, "data has too many entries", ""};
  for (const Json& e : *data) {
    if (!e.is_object()) throw ApiError{400, "every entry of data must be an object", ""};
    Entry x{needInt(e, "asset_id"), needQuantity(e, "qty", -kMaxQuantity),
            optInt(e, "qty_used", 0)};
    // Read only to check its type; the account comes from the token.
    optInt(e, "user_id", 0);
    if (x.used < 0) throw ApiError{400, "qty_used must not be negative", ""};
    if (x.used > 0) needQuantity(e, "qty_used", 0);
    // A repeated asset would be measured against the figures its first entry had just stored, so
    // the whole request is refused.
    if (!ids.insert(x.assetId).second)
      throw ApiError{400, "asset_id appears twice", std::to_string(x.assetId)};
    entries.push_back(x);
  }
  bool claim = false;
  Json services = Json::array();
  // A null next_service counts as absent.
  if (auto ns = body.find("next_service"); ns != body.end() && !ns->is_null()) {
    if (!ns->is_array()) throw ApiError{400, "next_service must be a list", ""};
    for (const Json& s : *ns) {
      if (!s.is_string() || s.get<std::string>() != "claim_timing_assets") {
        throw ApiError{400, "unknown next_service",
                       s.is_string() ? s.get<std::string>().substr(0, 64) : s.type_name()};
      }
      claim = true;
      services.push_back(s);
    }
  }
  std::int64_t t = now();
  return pool->transact(true, [&](Connection& c) {
    user = authenticate(c, req);
    sameUser(user, asked);
    // Comes before any balance is read, since applyEntry reads a row, computes and writes it back.
    c.lockUser(user);
    Json skipped = Json::array();
    for (const Entry& e : entries) {
      Result a = c.exec("SELECT is_counter FROM assets WHERE id = ?", {e.assetId});
      if (a.empty()) {
        // An unknown asset doesn't fail the rest of the ledger; its id is reported back under
        // skipped.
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
        // An empty timer isn't restarted, so the time it has already run isn't lost.
        if (x.cnt <= 0) continue;
        c.exec(
            "INSERT INTO machine_claims (user_id, asset_id, qty, claimed_at) VALUES (?, ?, ?, ?)",
            {user, x.assetId, x.cnt, t});
        c.exec("UPDATE machine_timers SET start_at = ? WHERE user_id = ? AND asset_id = ?",
               {t, user, x.assetId});
        claimed.push_back({{"asset_id", x.assetId}, {"cnt", x.cnt}});
      }
    }
    // Must follow the entries and cover all the user's rows, not just those sent: applyEntry
    // measures the next decrease from the balance given out here.
    c.exec("UPDATE balances SET answered = balance WHERE user_id = ?", {user});
    // The left join lists assets the user has no row for, with zeros. Counters and disabled assets
    // aren't answered.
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
void Server::Impl::applyEntry(Connection& c, std::int64_t user, const Entry& e, bool counter,
                              std::int64_t t) {
  Result r = c.exec(
      "SELECT balance, seen_qty, seen_used, answered FROM balances WHERE user_id = ? AND "
      "asset_id = ?",
      {user, e.assetId});
  // Without a row all figures are 0, so a first entry of qty 10 adds 10. The upsert at the end
  // leaves answered alone on an existing row; ledger sets it afterwards.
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
    delta = (e.qty >= seenQty && e.used >= seenUsed) ? difference(e.qty, seenQty) : e.qty;
    if (delta > 0) {
      // One statement adds the growth to every enabled event running for this asset, both end
      // times included. The score commits together with the balance, so a repeated entry can't add
      // to it twice.
      c.exec(
          "INSERT INTO event_scores (event_id, user_id, cnt, updated_at) "
          "SELECT id, CAST(? AS BIGINT), CAST(? AS BIGINT), CAST(? AS BIGINT) FROM events WHERE "
          "asset_id = ? AND enable <> 0 AND starts_at <= ? AND ends_at >= ? "
          "ON CONFLICT (event_id, user_id) DO UPDATE SET cnt = event_scores.cnt + excluded.cnt, "
          "updated_at = excluded.updated_at",
          {user, delta, t, e.assetId, t, t});
    }
  } else if (e.used == seenUsed) {
    delta = difference(e.qty, seenQty);  // only increases (or a star recount) since
  } else if (e.used > seenUsed) {
    // Say 15 was answered and the server has since added 1, making 16. The device spends 3 and
    // sends qty 12: 12 - 15 = -3 gives 13, so the server's own 1 is kept.
    delta = difference(e.qty, answered);  // after a decrease, qty is the device's balance
  }
  // qty_used went down: an older or restored ledger; it becomes the new base unchanged.
  c.exec(
      "INSERT INTO balances (user_id, asset_id, balance, seen_qty, seen_used, answered) VALUES "
      "(?, ?, ?, ?, ?, ?) "
      "ON CONFLICT (user_id, asset_id) DO UPDATE SET balance = excluded.balance, seen_qty = "
      "excluded.seen_qty, "
      "seen_used = excluded.seen_used",
      {user, e.assetId, within(balance, delta), e.qty, e.used, answered});
}

}  // namespace kalvor::server
