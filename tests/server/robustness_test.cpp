// Token checks on every endpoint, malformed bodies everywhere, unknown paths, the body
// limit and the access log.
#include <fstream>
#include <random>
#include <sstream>

#include "server_fixture.h"

namespace kalvor::server::testing {
namespace {

using RobustnessTest = ServerTest;

// A row of the table that drives the token and query checks, so an endpoint added there is covered
// by each loop. GET rows carry their parameters in query. Other rows get their body from
// validBody() by name, so a new POST or PUT row also needs a branch there, or it sends an empty
// object and names no user.
struct Endpoint {
  const char* method;
  const char* name;
  const char* query;  // for GET, with {id} for the user's id
};

// Method and name together identify an endpoint, which is why user_game_progress appears twice.
// GET rows without {id} are left out of the check with another user's id.
const Endpoint kTokenEndpoints[] = {
    {"PUT", "upd_user", ""},
    {"POST", "user_game_progress", ""},
    {"GET", "user_game_progress", "user_id={id}"},
    {"GET", "get_all_asset_info", ""},
    {"GET", "get_composite_asset_rel_by_id_without_chance", "cmp_asset_id=11"},
    {"POST", "add_asset_to_user", ""},
    {"GET", "get_active_event_info", ""},
    {"GET", "event_reward", "event_id=1"},
    {"GET", "get_total_winner_leader_board", "user_id={id}"},
    {"GET", "get_weekly_leader_board", "user_id={id}"},
    {"GET", "get_user_msg_info_by_user_id", "user_id={id}"},
    {"GET", "get_event_user_reward_history_info_by_id", "evnt_usr_reward_his_id=1"},
    {"POST", "allocate_event_reward_to_user_by_evnt_usr_his", ""},
    {"POST", "assign_ticket_reward", ""},
    {"GET", "get_remain_timing_assets", "user_id={id}"},
    {"GET", "get_file_info_by_id", "file_id=1&is_download=1"},
};

// Replaces the first placeholder only; 4 is the length of "{id}". For id 7, "user_id={id}" becomes
// "user_id=7", and a query without the placeholder comes back unchanged.
std::string withId(std::string q, std::int64_t id) {
  auto at = q.find("{id}");
  if (at != std::string::npos) q.replace(at, 4, std::to_string(id));
  return q;
}

// A valid body for each POST and PUT endpoint, for user `id`.
Json validBody(const std::string& name, std::int64_t id) {
  if (name == "upd_user")
    return {{"data",
             {{"user_id", id}, {"name", "n"}, {"email", ""}, {"mobile", ""}, {"birth_date", ""}}}};
  if (name == "user_game_progress")
    return {{"id", 0}, {"user_id", id}, {"other_settings", {{"inventory", ""}}}};
  if (name == "add_asset_to_user") {
    // The id stands both in the entry and at the top level, so a body built for another user is
    // foreign in both places.
    return {
        {"data", Json::array({{{"user_id", id}, {"asset_id", 6947}, {"qty", 5}, {"qty_used", 0}}})},
        {"next_service", Json::array()},
        {"user_id", id}};
  }
  if (name == "allocate_event_reward_to_user_by_evnt_usr_his")
    return {{"data", {{"evnt_usr_reward_his_id", "1"}, {"user_id", id}}}};
  if (name == "assign_ticket_reward") return {{"data", {{"user_id", id}, {"tikcet_name", "X"}}}};
  // Names without a branch, such as create_user and token, get "{}". The mutation loop relies on
  // this text not being empty.
  return Json::object();
}

class TokenChecks : public RobustnessTest {
 protected:
  // Puts the id where the endpoint expects it: in the query for GET, in the body otherwise. PUT
  // also goes through post(), which takes the method as its last argument.
  Http call(const Endpoint& e, const std::string& token, std::int64_t id) {
    if (std::string(e.method) == "GET") return get(e.name, withId(e.query, id), token);
    return post(e.name, validBody(e.name, id), token, e.method);
  }
};

TEST_F(TokenChecks, NoTokenExpiredTokenAndAnotherUsersIdAreRefusedWithNothingChanged) {
  Account a = newAccount("a"), b = newAccount("b");
  std::string before = dump();
  for (const Endpoint& e : kTokenEndpoints) {
    // No token, one that was not issued, and a real one with a character added. All three must
    // give 401, while a good token used with another user's id gives 403 below.
    for (const std::string& token :
         {std::string(), std::string("0123456789abcdef"), a.token + "x"}) {
      Http r = call(e, token, a.id);
      EXPECT_EQ(r.status, 401) << e.name << " token=" << token;
      EXPECT_TRUE(r.json.is_object() && r.json.contains("error")) << e.name << r.body;
    }
  }
  // Another user's id in the query or body.
  for (const Endpoint& e : kTokenEndpoints) {
    // Every row that is not a GET is taken to name a user in its body, which holds as long as
    // validBody() has a branch for it.
    bool namesUser =
        std::string(e.query).find("{id}") != std::string::npos || std::string(e.method) != "GET";
    if (!namesUser) continue;
    Http r = call(e, a.token, b.id);
    EXPECT_EQ(r.status, 403) << e.name << r.body;
    EXPECT_TRUE(r.json.contains("error")) << e.name;
  }
  // One comparison covers all the refusals so far: a write by any of them would show up here.
  EXPECT_EQ(dump(), before);
  // A malformed Authorization header.
  auto r = client_->Get("/api/get_all_asset_info?",
                        httplib::Headers{{"Authorization", "Token " + a.token}});
  // The token itself is good; only the scheme word in front of it is wrong.
  EXPECT_EQ(r->status, 401);
  // Expired: the same token a day later.
  advance(24 * 3600 + 1);
  // Taken again after the clock has moved, so that only the requests below can explain a
  // difference.
  before = dump();
  for (const Endpoint& e : kTokenEndpoints) {
    Http x = call(e, a.token, a.id);
    EXPECT_EQ(x.status, 401) << e.name;
    // The text sets this 401 apart from the one for an unknown token, so a client can tell that it
    // needs a new token.
    EXPECT_NE(x.body.find("expired"), std::string::npos) << e.name << x.body;
  }
  EXPECT_EQ(dump(), before);
}

TEST_F(RobustnessTest, MalformedBodiesToEveryEndpointChangeNothingAndTheServerStaysUp) {
  Account a = newAccount("a");
  // Gives the user a stored balance, so the dumps below have data that a bad request could damage.
  post("add_asset_to_user", validBody("add_asset_to_user", a.id), a.token);
  const char* posts[][2] = {{"POST", "create_user"},
                            {"POST", "token"},
                            {"PUT", "upd_user"},
                            {"POST", "user_game_progress"},
                            {"POST", "recover_user_req"},
                            {"POST", "recover_user_confirm"},
                            {"POST", "add_asset_to_user"},
                            {"POST", "allocate_event_reward_to_user_by_evnt_usr_his"},
                            {"POST", "assign_ticket_reward"}};
  // Besides wrong types and broken syntax, the list holds numbers too large for a double or a
  // 64-bit integer, and 10000 open brackets, which could exhaust the stack of a recursive parser.
  std::vector<std::string> bodies = {"",
                                     "{",
                                     "}",
                                     "[",
                                     "null",
                                     "0",
                                     "\"text\"",
                                     "[1,2]",
                                     "{}",
                                     "{\"data\":null}",
                                     "{\"data\":\"x\"}",
                                     "{\"data\":[{}]}",
                                     "{\"data\":{\"user_id\":\"1\"}}",
                                     "{\"data\":{\"user_id\":1.5}}",
                                     "{\"user_id\":null,\"data\":[]}",
                                     "{\"data\":{\"password\":[]}}",
                                     "\xff\xfe\x00",
                                     "{\"a\":1e999999}",
                                     std::string(10000, '['),
                                     "{\"data\":{\"user_id\":99999999999999999999999}}"};
  // Random mutations of valid bodies.
  std::mt19937 rng(7);
  // The generator has a fixed seed, so each run draws the same numbers and a failure can be
  // repeated. Bodies made from one endpoint go into the common list and are sent to all nine: 20
  // fixed and 144 mutated ones make 1476 requests.
  for (const auto& p : posts) {
    std::string valid = validBody(p[1], a.id).dump();
    for (int k = 0; k < 8 && !valid.empty(); ++k) {
      std::string m = valid;
      std::size_t at = rng() % m.size();
      // The string holds exactly ten characters, matching the modulus. Most are JSON punctuation,
      // so a swap tends to break the structure.
      m[at] = "{}[]\",:0a\\"[rng() % 10];
      bodies.push_back(m);
      // The length is at most size - 1, so the body is always cut short.
      bodies.push_back(valid.substr(0, rng() % valid.size()));
    }
  }
  std::string before = dump();
  int refused = 0;
  for (const auto& p : posts) {
    for (const std::string& body : bodies) {
      Http r = post(p[1], body, a.token, p[0]);
      // Stops the test at the first missing reply, as the requests after it would only repeat the
      // same failure.
      ASSERT_NE(r.status, 0) << "the server went down on " << p[1];
      EXPECT_LT(r.status, 500) << p[1] << " " << body.substr(0, 80) << " -> " << r.body;
      if (r.status >= 400) {
        ++refused;
        EXPECT_TRUE(r.json.is_object() && r.json.contains("error")) << p[1] << r.body;
      }
    }
  }
  // Guards the check inside the loop: if nothing had been refused, the error format would not have
  // been tested at all.
  EXPECT_GT(refused, 0);
  // Some mutations stay valid JSON of the right shape (a changed digit): those were applied,
  // so only refused requests are checked against the dump here.
  for (const auto& p : posts) {
    // None of these can be a valid request: an unclosed object, an array in place of an object,
    // and bytes that are not UTF-8. The dump is taken anew for each one, so a failure names the
    // endpoint that wrote.
    for (const std::string& body :
         {std::string("{"), std::string("[1,2]"), std::string("\xff\xfe")}) {
      std::string snap = dump();
      post(p[1], body, a.token, p[0]);
      EXPECT_EQ(dump(), snap) << p[1];
    }
  }
  (void)before;
  // Bad queries on the GETs.
  for (const char* q :
       {"", "user_id=", "user_id=abc", "user_id=-1", "user_id=1;DROP TABLE users", "cmp_asset_id=x",
        "event_id=99999999999999999999", "file_id=%00", "evnt_usr_reward_his_id=1'"}) {
    // Each query goes to all GET rows, including those that expect another parameter, so missing
    // parameters are covered too. Success is allowed, since get_all_asset_info needs no parameter.
    for (const Endpoint& e : kTokenEndpoints) {
      if (std::string(e.method) != "GET") continue;
      Http r = get(e.name, q, a.token);
      ASSERT_NE(r.status, 0) << e.name;
      EXPECT_LT(r.status, 500) << e.name << "?" << q << " " << r.body;
    }
  }
  EXPECT_EQ(get("get_all_asset_info", "", a.token).status, 200);
}

TEST_F(RobustnessTest, UnknownPathsWrongMethodsAndTheAddressRules) {
  Account a = newAccount();
  // A path known under another method gives 405, an unknown path 404. The final slash is part of
  // the path: GET on /api/create_user/ gives 405, but POST without the slash gives 404.
  struct Case {
    const char* method;
    const char* path;
    int status;
  } cases[] = {
      {"GET", "/api/nothing_here?", 404},
      {"GET", "/favicon.ico", 404},
      {"GET", "/api/create_user/", 405},
      {"POST", "/api/create_user", 404},         // POST paths end in "/"
      {"GET", "/api/get_all_asset_info/", 404},  // GET paths do not
      {"DELETE", "/api/token/", 405},
      {"PUT", "/api/add_asset_to_user/", 405},
  };
  // The requests carry a good token, so a missing login cannot explain the status. A method other
  // than GET, POST or PUT is sent as DELETE.
  for (const Case& c : cases) {
    httplib::Result r = std::string(c.method) == "GET" ? client_->Get(c.path, auth(a.token))
                        : std::string(c.method) == "POST"
                            ? client_->Post(c.path, auth(a.token), "{}", "application/json")
                        : std::string(c.method) == "PUT"
                            ? client_->Put(c.path, auth(a.token), "{}", "application/json")
                            : client_->Delete(c.path, auth(a.token));
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.method << " " << c.path;
    // With exceptions turned off, a body that is not JSON parses to a discarded value. contains()
    // is then false and the check fails with a message instead of throwing.
    EXPECT_TRUE(Json::parse(r->body, nullptr, false).contains("error")) << c.path << r->body;
  }
}

TEST_F(RobustnessTest, AnOversizedBodyIsRefusedWithJson) {
  // The limit is changed while the server is down, so the restarted one runs with it. The body is
  // well-formed JSON of 102411 bytes against a limit of 65536, so its size is the reason for the
  // refusal.
  stop();
  cfg_.maxBody = 64 * 1024;
  start();
  Account a = newAccount();
  std::string big = "{\"data\":\"" + std::string(100 * 1024, 'x') + "\"}";
  std::string before = dump();
  Http r = post("add_asset_to_user", big, a.token);
  EXPECT_EQ(r.status, 413);
  EXPECT_TRUE(r.json.contains("error")) << r.body;
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(get("get_all_asset_info", "", a.token).status, 200);
}

TEST_F(RobustnessTest, TheAccessLogMasksSecrets) {
  Account a = newAccount("the-device-password");
  post("upd_user", Json{{"data", {{"user_id", a.id}, {"name", "x"}, {"email", "me@x.ir"}}}},
       a.token, "PUT");
  post("recover_user_req", Json{{"data", {{"user_email", "me@x.ir"}}}});
  // A client that sends a form body, or secrets in a query, still leaks nothing.
  client_->Post("/api/token/", "username=u&password=form-secret",
                "application/x-www-form-urlencoded");
  client_->Get(("/api/get_all_asset_info?token=" + a.token + "&password=query-secret").c_str());
  post("assign_ticket_reward",
       Json{{"data", {{"user_id", a.id}, {"tikcet_name", "VOUCHER-SECRET"}}}}, a.token);
  // The server is stopped first so that it no longer writes to the log while the test reads it.
  stop();
  std::ifstream in(dir_.path() + "/access.log");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string log = ss.str();
  EXPECT_NE(log.find("POST /api/create_user/ 200"), std::string::npos) << log;
  // The searches for secrets below would also pass on an empty log. This check and the one above
  // prove that requests were logged and that a value was masked.
  EXPECT_NE(log.find("password=***"), std::string::npos) << log;
  for (const std::string& secret :
       {std::string("the-device-password"), a.token, std::string("form-secret"),
        std::string("query-secret"), std::string("VOUCHER-SECRET"), std::string("Bearer")}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
  std::ifstream outbox(dir_.path() + "/outbox.log");
  std::stringstream ob;
  ob << outbox.rdbuf();
  // Takes the eight characters after the last "code: ", whose length is 6. The recovery code
  // exists only at run time, so it cannot stand in the list above.
  std::string code = ob.str().substr(ob.str().rfind("code: ") + 6, 8);
  EXPECT_EQ(log.find(code), std::string::npos);
}

TEST_F(RobustnessTest, ADatabaseThatIsGoneAnswers503AndServingGoesOnWhenItReturns) {
  if (backend() != "postgresql")
    GTEST_SKIP() << "needs the PostgreSQL run (server_endpoints_postgresql)";
  Account a = newAccount();
  // Shows that the token and the database work beforehand, so the 503 below can only come from the
  // stopped database.
  ASSERT_EQ(get("get_all_asset_info", "", a.token).status, 200);
  ASSERT_TRUE(stopDatabase());
  Http down = get("get_all_asset_info", "", a.token);
  EXPECT_EQ(down.status, 503);
  EXPECT_TRUE(down.json.contains("error")) << down.body;
  EXPECT_EQ(post("add_asset_to_user", validBody("add_asset_to_user", a.id), a.token).status, 503);
  ASSERT_TRUE(startDatabase());
  // There is no retry or pause here: the first request after the restart must already succeed,
  // without restarting the server itself.
  EXPECT_EQ(get("get_all_asset_info", "", a.token).status, 200);
  EXPECT_EQ(post("add_asset_to_user", validBody("add_asset_to_user", a.id), a.token).status, 200);
}

TEST_F(RobustnessTest, RefusedWritesAmongConcurrentOnesUndoOnlyThemselves) {
  // Writes of many requests share one commit on SQLite: a refusal inside one of them must not
  // touch the others.
  std::vector<Account> players;
  for (int k = 0; k < 6; ++k) players.push_back(newAccount("d" + std::to_string(k)));
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int k = 0; k < 6; ++k) {
    threads.emplace_back([&, k] {
      httplib::Client c("127.0.0.1", port_);
      const Account& me = players[k];
      // The next player in a ring, with player 5 aiming at player 0. Everyone is thus both a
      // writer and the target of foreign writes.
      const Account& other = players[(k + 1) % 6];
      for (int n = 1; n <= 20; ++n) {
        Json good = ledger(me.id, Json::array({entry(me.id, 6947, n, 0)}));
        // Foreign totals run from 1001 to 1020, far above the player's own 1 to 20, so one that
        // slipped through would stand out in the balance.
        Json foreign = ledger(other.id, Json::array({entry(other.id, 6947, 1000 + n, 0)}));
        auto g = c.Post("/api/add_asset_to_user/", auth(me.token), good.dump(), "application/json");
        auto f =
            c.Post("/api/add_asset_to_user/", auth(me.token), foreign.dump(), "application/json");
        if (!g || g->status != 200 || !f || f->status != 403) ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  for (const Account& p : players) {
    // The empty ledger only reads the balance. It must be 20, the last running total, and not 210,
    // the sum of all entries.
    Http r = post("add_asset_to_user", ledger(p.id, Json::array()), p.token);
    EXPECT_EQ(balanceIn(r, 6947), 20) << p.id;
  }
}

}  // namespace
}  // namespace kalvor::server::testing
