// The saved game: the snapshot the device uploads and restores.
#include "api.h"

namespace kalvor::server {

// Checks the shape of the whole body before opening a transaction, then stores it as one JSON
// snapshot per user, with the id and dates set by the server.
Reply Server::Impl::putProgress(const Request& req, std::int64_t& user) {
  Json body = parseBody(req);
  std::int64_t asked = needInt(body, "user_id");
  auto os = body.find("other_settings");
  if (os == body.end() || !os->is_object())
    throw ApiError{400, "other_settings must be an object", ""};
  static const char* kTexts[] = {"inventory", "unbalancedData", "map",     "progress",
                                 "vocabPass", "wakpad",         "tutorial"};
  // Called only for its checks: a value that is not a string or is too long throws a 400, while a
  // missing or null one passes. The results are dropped because the body itself is stored.
  for (const char* k : kTexts) optStr(*os, k, cfg.maxBody);
  optInt(*os, "thePlayerVoted", 0);
  // The same kind of check for whole numbers; the default 0 is not written into the body.
  for (const char* k :
       {"id", "current_stair_number", "current_tower_number", "current_point_on_map_number",
        "tutorial_is_complete", "tutorial_level", "tutorial_step"}) {
    optInt(body, k, 0);
  }
  std::string email;
  // A null profile counts as absent, and the email then stays empty.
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
    // The server's values go in after the copy, so they replace whatever the device sent under
    // these keys: the stored id is the authenticated user's.
    Json stored = body;
    stored["id"] = user;
    stored["reg_date_g"] = cal.gregorianDate(t);
    stored["reg_date_j"] = cal.persianDate(t);
    // An upload replaces the earlier snapshot whole; nothing is merged. The replace handler makes
    // dump write a substitute character for invalid UTF-8 instead of throwing.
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

// Gives back the snapshot as putProgress stored it, with the server's id and dates inside; a user
// who has not uploaded gets a 404.
Reply Server::Impl::getProgress(const Request& req, std::int64_t& user) {
  std::int64_t asked = queryId(req, "user_id");
  return pool->transact(false, [&](Connection& c) {
    user = authenticate(c, req);
    sameUser(user, asked);
    Result r = c.exec("SELECT snapshot FROM progress WHERE user_id = ?", {user});
    if (r.empty()) throw ApiError{404, "no progress saved for this user", ""};
    return ok({{"response", Json::parse(r.rows[0].s(0))}});
  });
}

}  // namespace kalvor::server
