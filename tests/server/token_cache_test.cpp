// Tokens answered from memory and the catalogue answered as ready bytes: every refusal the
// database would make is still made.
#include "token_cache.h"

#include <fstream>
#include <sstream>

#include "server_fixture.h"

namespace kalvor::server::testing {
namespace {

std::string lastCode(const std::string& dataDir) {
  std::ifstream in(dataDir + "/outbox.log");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  auto at = text.rfind("code: ");
  return at == std::string::npos ? std::string() : text.substr(at + 6, 8);
}

class TokenCacheTest : public ServerTest {
 protected:
  // Recovers the account by its mailed code through the server on port; its tokens end.
  void recover(const Account& a, const std::string& email, int port) {
    ASSERT_EQ(
        post("upd_user", Json{{"data", {{"user_id", a.id}, {"email", email}}}}, a.token, "PUT")
            .status,
        200);
    httplib::Client c("127.0.0.1", port);
    const char* type = "application/json;charset=utf-8";
    auto req =
        c.Post("/api/recover_user_req/", Json{{"data", {{"user_email", email}}}}.dump(), type);
    ASSERT_TRUE(req);
    ASSERT_EQ(req->status, 200) << req->body;
    auto conf = c.Post(
        "/api/recover_user_confirm/",
        Json{{"data", {{"user_email", email}, {"confirm_code", lastCode(dir_.path())}}}}.dump(),
        type);
    ASSERT_TRUE(conf);
    ASSERT_EQ(conf->status, 200) << conf->body;
  }

  // The recovery run by a second server on the same database, as a second
  // process would run it.
  void recoverOnSecondServer(const Account& a, const std::string& email) {
    Config other = cfg_;
    other.accessLog = "off";
    Server second(other);
    second.open();
    std::thread serving([&] { second.run(); });
    recover(a, email, second.port());
    second.stop();
    serving.join();
  }
};

class ShortTokenTest : public TokenCacheTest {
 protected:
  // Tokens live 10 s and the cache would trust one for a minute: expiry must still win.
  void configure(Config& cfg) override {
    cfg.accessTtl = 10;
    cfg.tokenCacheSeconds = 60;
  }
};

TEST_F(ShortTokenTest, AnExpiredTokenIsRefusedAtOnceEvenWhenCached) {
  Account a = newAccount();
  ASSERT_EQ(get("get_all_asset_info", "", a.token).status, 200);
  // The row now says the token lives on; the cached expiry is the one answered, so a refusal at
  // 10 s shows the cached entry decided.
  withDb([](Connection& c) { c.exec("UPDATE tokens SET expires_at = expires_at + 100000"); });
  advance(9);
  EXPECT_EQ(get("get_all_asset_info", "", a.token).status, 200);
  advance(1);
  Http expired = get("get_all_asset_info", "", a.token);
  EXPECT_EQ(expired.status, 401);
  EXPECT_NE(expired.body.find("token expired"), std::string::npos) << expired.body;
  // A player's records go by the database's row, which lives on.
  EXPECT_EQ(get("get_remain_timing_assets", "user_id=" + std::to_string(a.id), a.token).status,
            200);
}

TEST_F(TokenCacheTest, ACachedTokenIsStill403ForAnotherPlayersId) {
  Account a = newAccount("device-a");
  Account b = newAccount("device-b");
  ASSERT_EQ(get("get_all_asset_info", "", a.token).status, 200);
  ASSERT_EQ(get("get_all_asset_info", "", b.token).status, 200);
  std::string other = "user_id=" + std::to_string(b.id);
  EXPECT_EQ(get("get_remain_timing_assets", other, a.token).status, 403);
  EXPECT_EQ(get("user_game_progress", other, a.token).status, 403);
  EXPECT_EQ(get("get_user_msg_info_by_user_id", other, a.token).status, 403);
  EXPECT_EQ(post("add_asset_to_user", ledger(b.id, Json::array({entry(b.id, 6947, 5, 0)})), a.token)
                .status,
            403);
  // Each token stays its own user's.
  EXPECT_EQ(get("get_remain_timing_assets", other, b.token).status, 200);
  EXPECT_EQ(get("get_remain_timing_assets", "user_id=" + std::to_string(a.id), a.token).status,
            200);
}

TEST_F(TokenCacheTest, UnknownAndMalformedTokensAreRefusedAfterAGoodOneWasCached) {
  Account a = newAccount();
  ASSERT_EQ(get("get_all_asset_info", "", a.token).status, 200);
  std::string wrong = a.token;
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  EXPECT_EQ(get("get_all_asset_info", "", wrong).status, 401);
  EXPECT_EQ(get("get_all_asset_info", "", "").status, 401);
  EXPECT_EQ(wrap(client_->Get("/api/get_all_asset_info?", {{"Authorization", "Token " + a.token}}))
                .status,
            401);
}

TEST_F(TokenCacheTest, ARecoveryEndsTheCachedTokensAtOnce) {
  Account a = newAccount();
  Account b = newAccount("device-b");
  ASSERT_EQ(get("get_all_asset_info", "", a.token).status, 200);
  ASSERT_EQ(get("get_all_asset_info", "", b.token).status, 200);
  recover(a, "sara@x.ir", port_);
  // The same second: the cache would still trust the token, the revocation removed it.
  EXPECT_EQ(get("get_all_asset_info", "", a.token).status, 401);
  EXPECT_EQ(get("get_remain_timing_assets", "user_id=" + std::to_string(a.id), a.token).status,
            401);
  EXPECT_EQ(get("get_all_asset_info", "", b.token).status, 200);
}

TEST_F(TokenCacheTest, AnotherServersRevocationIsSeenWithinTheCacheBound) {
  Account a = newAccount();
  ASSERT_EQ(get("get_all_asset_info", "", a.token).status, 200);
  recoverOnSecondServer(a, "sara@x.ir");
  // A player's records are never reached with it, not even within the bound: those
  // requests read the token in their own transaction.
  EXPECT_EQ(get("get_remain_timing_assets", "user_id=" + std::to_string(a.id), a.token).status,
            401);
  Json update = {{"data", {{"user_id", a.id}, {"name", "x"}, {"email", "thief@x.ir"}}}};
  EXPECT_EQ(post("upd_user", update, a.token, "PUT").status, 401);
  // The catalogue may trust its copy until the bound (one second) has passed, not longer.
  advance(cfg_.tokenCacheSeconds);
  Http after = get("get_all_asset_info", "", a.token);
  EXPECT_EQ(after.status, 401);
  EXPECT_NE(after.body.find("unknown token"), std::string::npos) << after.body;
}

class UncachedTokenTest : public TokenCacheTest {
 protected:
  void configure(Config& cfg) override { cfg.tokenCacheSeconds = 0; }
};

TEST_F(UncachedTokenTest, WithoutTheCacheAnotherServersRevocationCountsAtOnce) {
  Account a = newAccount();
  ASSERT_EQ(get("get_all_asset_info", "", a.token).status, 200);
  recoverOnSecondServer(a, "sara@x.ir");
  EXPECT_EQ(get("get_all_asset_info", "", a.token).status, 401);
}

TEST_F(TokenCacheTest, TheCatalogueReplyIsByteForByteTheOneMadeFromTheTable) {
  Account a = newAccount();
  // The reply as it was always made: each row in order, dumped by the same JSON writer.
  std::string expected = withDb([](Connection& c) {
    Json list = Json::array();
    for (const Row& r : c.exec("SELECT id, name, local_name, enable, main_type, file_id, "
                               "is_composite FROM assets ORDER BY sort_order, id")
                            .rows) {
      list.push_back({{"id", r.i(0)},
                      {"name", r.s(1)},
                      {"local_name", r.s(2)},
                      {"enable", r.i(3)},
                      {"main_type", r.i(4)},
                      {"file_id", r.i(5)},
                      {"is_composite", r.i(6)}});
    }
    return Json{{"response", list}}.dump(-1, ' ', false, Json::error_handler_t::replace);
  });
  ASSERT_EQ(expected.find("rror"), std::string::npos);  // nothing for the error-word escape
  Http first = get("get_all_asset_info", "", a.token);
  Http again = get("get_all_asset_info", "", a.token);
  advance(5);  // the version is read again; the reply stays the same
  Http later = get("get_all_asset_info", "", a.token);
  for (const Http* h : {&first, &again, &later}) {
    EXPECT_EQ(h->status, 200);
    EXPECT_EQ(h->body, expected);
    EXPECT_EQ(h->contentType, "application/json; charset=utf-8");
  }
}

TEST_F(TokenCacheTest, ACatalogueOfANewSchemaVersionIsMadeAgain) {
  Account a = newAccount();
  Http before = get("get_all_asset_info", "", a.token);
  ASSERT_EQ(before.status, 200);
  // What a newer process's migration would do: a catalogue change with a new version.
  withDb([](Connection& c) {
    c.exec("UPDATE assets SET local_name = 'new name' WHERE id = 6947");
    c.exec("INSERT INTO schema_version (version, name, applied_at) VALUES (9999, 'test', 0)");
  });
  EXPECT_EQ(get("get_all_asset_info", "", a.token).body, before.body);  // within the second
  advance(1);
  Http after = get("get_all_asset_info", "", a.token);
  ASSERT_EQ(after.status, 200);
  EXPECT_NE(after.body, before.body);
  EXPECT_NE(after.body.find("new name"), std::string::npos);
}

// The cache itself, without a server.
TEST(TokenCacheUnit, AnEntryAnswersOnlyWithinItsBound) {
  TokenCache cache(2);
  cache.put("h", {7, 1000}, 100, cache.generation());
  ASSERT_TRUE(cache.find("h", 100));
  EXPECT_EQ(cache.find("h", 101)->user, 7);
  EXPECT_FALSE(cache.find("h", 102));
  cache.put("h", {7, 1000}, 200, cache.generation());
  EXPECT_FALSE(cache.find("h", 199));  // a clock moved back
  EXPECT_FALSE(cache.find("other", 200));
}

TEST(TokenCacheUnit, ARevocationHidesAndErasesItsUsersEntriesOnly) {
  TokenCache cache(10);
  cache.put("a1", {1, 1000}, 100, cache.generation());
  cache.put("a2", {1, 1000}, 100, cache.generation());
  cache.put("b", {2, 1000}, 100, cache.generation());
  std::uint64_t readBefore = cache.generation();
  {
    TokenCache::Revocation r(cache, 1);
    EXPECT_FALSE(cache.find("b", 100));  // nothing from memory while a revocation runs
    cache.put("a3", {1, 1000}, 100, cache.generation());
    EXPECT_FALSE(cache.find("a3", 100));
  }
  EXPECT_FALSE(cache.find("a1", 100));
  EXPECT_FALSE(cache.find("a2", 100));
  EXPECT_TRUE(cache.find("b", 100));
  // A database read taken before the revocation is not stored after it.
  cache.put("a1", {1, 1000}, 100, readBefore);
  EXPECT_FALSE(cache.find("a1", 100));
}

TEST(TokenCacheUnit, ZeroSecondsKeepsNothingAndTheSizeIsBounded) {
  TokenCache off(0);
  off.put("h", {1, 1000}, 100, off.generation());
  EXPECT_FALSE(off.find("h", 100));
  TokenCache small(10, 64);
  for (int k = 0; k < 1000; ++k) small.put("h" + std::to_string(k), {k, 1000}, 100, 0);
  EXPECT_LE(small.size(), 64u + 16u);
  EXPECT_TRUE(small.find("h999", 100));
}

}  // namespace
}  // namespace kalvor::server::testing
