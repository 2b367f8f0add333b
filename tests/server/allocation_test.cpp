// A reward's allocation with the device's key: the device that lost the first answer asks again
// and hears it again; any other ask (another key, no key) is refused as before. On both backends,
// on a database made before the key was kept too.
#include <barrier>
#include <set>

#include "server_fixture.h"

namespace kalvor::server::testing {
namespace {

constexpr std::int64_t kCoin = 6947;
constexpr const char* kAllocate = "allocate_event_reward_to_user_by_evnt_usr_his";
// What the game's key looks like: a 256-bit digest in hex.
const std::string kDeviceKey(64, 'a');
const std::string kOtherDeviceKey(64, 'b');

class AllocationTest : public ServerTest {
 protected:
  std::int64_t reward(const Account& a) {
    return withDb([&](Connection& c) {
      return createRewardHistory(c, a.id, 0, 0, {{kCoin, 500}}, clock_.load());
    });
  }
  static Json body(const Account& a, std::int64_t hid, const std::optional<Json>& key) {
    Json d = {{"evnt_usr_reward_his_id", std::to_string(hid)}, {"user_id", a.id}};
    if (key) d["allocation_key"] = *key;
    return {{"data", d}};
  }
  Http allocate(const Account& a, std::int64_t hid, const std::optional<Json>& key) {
    return post(kAllocate, body(a, hid, key), a.token);
  }
  // The reward's row: allocated, and the key kept with it ("NULL" for none).
  std::pair<std::int64_t, std::string> held(std::int64_t hid) {
    return withDb([&](Connection& c) {
      Row r = c.exec("SELECT allocated, allocation_key FROM reward_history WHERE id = ?", {hid})
                  .rows.at(0);
      return std::make_pair(r.i(0), r.isNull(1) ? std::string("NULL") : r.s(1));
    });
  }
};

TEST_F(AllocationTest, TheSameKeyHearsTheFirstAnswerAgainAndEveryOtherAskIsRefused) {
  Account a = newAccount();
  const std::int64_t hid = reward(a);
  Http first = allocate(a, hid, kDeviceKey);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json["response"], "reward allocated");
  EXPECT_EQ(first.json["evnt_usr_reward_his_id"], std::to_string(hid));
  EXPECT_EQ(held(hid), std::make_pair(std::int64_t{1}, kDeviceKey));

  // The device that lost the answer: the very same reply, as often as it asks.
  for (int again = 0; again < 2; ++again) {
    Http repeat = allocate(a, hid, kDeviceKey);
    EXPECT_EQ(repeat.status, 200) << repeat.body;
    EXPECT_EQ(repeat.body, first.body);
  }
  // Another device of the account, and a game that sends no key, are refused as before.
  std::string before = dump();
  for (const std::optional<Json>& key : {std::optional<Json>(kOtherDeviceKey),
                                         std::optional<Json>(), std::optional<Json>(nullptr)}) {
    Http refused = allocate(a, hid, key);
    EXPECT_EQ(refused.status, 409) << refused.body;
    EXPECT_EQ(refused.json["error"], "reward allocated before");
  }
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(held(hid), std::make_pair(std::int64_t{1}, kDeviceKey));
  // Allocating credits nothing on the server: the device's ledger reports what it paid.
  EXPECT_EQ(balanceIn(post("add_asset_to_user", ledger(a.id, Json::array()), a.token), kCoin), 0);
}

TEST_F(AllocationTest, WithoutAKeyTheFirstAllocationIsAsBeforeAndNoKeyLaterTakesIt) {
  Account a = newAccount();
  const std::int64_t hid = reward(a);
  Http first = allocate(a, hid, std::nullopt);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(held(hid), std::make_pair(std::int64_t{1}, std::string("NULL")));
  for (const std::optional<Json>& key : {std::optional<Json>(), std::optional<Json>(kDeviceKey)})
    EXPECT_EQ(allocate(a, hid, key).status, 409);
  EXPECT_EQ(held(hid), std::make_pair(std::int64_t{1}, std::string("NULL")));
}

TEST_F(AllocationTest, ABadKeyIsRefusedWith400AndChangesNothing) {
  Account a = newAccount(), b = newAccount("another-device");
  const std::int64_t hid = reward(a);
  const std::vector<Json> bad = {"",
                                 std::string(129, 'a'),
                                 "with space",
                                 "semi;colon",
                                 "quote'",
                                 "slash/",
                                 "کلید",
                                 "tab\t",
                                 7,
                                 true,
                                 Json::array({"a"}),
                                 Json::object({{"k", "a"}})};
  std::string before = dump();
  for (const Json& key : bad) {
    Http r = allocate(a, hid, key);
    EXPECT_EQ(r.status, 400) << key.dump() << " -> " << r.body;
    EXPECT_TRUE(r.json.is_object() && r.json.contains("error")) << r.body;
  }
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(held(hid), std::make_pair(std::int64_t{0}, std::string("NULL")));
  // The longest key and every letter the key may hold are taken; another player's key is
  // no way into this reward.
  const std::string longest =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_" + std::string(64, 'z');
  ASSERT_EQ(longest.size(), 128u);
  EXPECT_EQ(post(kAllocate, body(a, hid, longest), b.token).status, 403);
  EXPECT_EQ(allocate(a, hid, longest).status, 200);
  EXPECT_EQ(held(hid), std::make_pair(std::int64_t{1}, longest));
}

// Runs `calls` allocations at once, each from its own connection opened beforehand, so that
// they meet in the server; call k sends bodyOf(k).
std::vector<Http> allocationsAtOnce(int port, const std::string& token, int calls,
                                    const std::function<Json(int)>& bodyOf) {
  std::vector<std::unique_ptr<httplib::Client>> clients;
  for (int k = 0; k < calls; ++k) {
    clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
    clients.back()->set_keep_alive(true);
    clients.back()->Get("/");
  }
  std::vector<Http> out(static_cast<std::size_t>(calls));
  std::barrier start(calls);
  std::vector<std::thread> threads;
  httplib::Headers auth{{"Authorization", "Bearer " + token}};
  for (int k = 0; k < calls; ++k) {
    threads.emplace_back([&, k] {
      const std::string b = bodyOf(k).dump();
      start.arrive_and_wait();
      auto r = clients[static_cast<std::size_t>(k)]->Post(
          (std::string("/api/") + kAllocate + "/").c_str(), auth, b, "application/json");
      if (r) {
        out[static_cast<std::size_t>(k)].status = r->status;
        out[static_cast<std::size_t>(k)].body = r->body;
      }
    });
  }
  for (auto& t : threads) t.join();
  return out;
}

class AllocationRaceTest : public AllocationTest {
 protected:
  void configure(Config& cfg) override { cfg.threads = 32; }
};

TEST_F(AllocationRaceTest, AsksAtOnceWithOneKeyAllHearTheAnswerAndTheRewardIsAllocatedOnce) {
  Account a = newAccount();
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::int64_t hid = reward(a);
    std::vector<Http> replies =
        allocationsAtOnce(port_, a.token, 8, [&](int) { return body(a, hid, kDeviceKey); });
    std::set<std::string> bodies;
    for (const Http& r : replies) {
      EXPECT_EQ(r.status, 200) << r.body;
      bodies.insert(r.body);
    }
    EXPECT_EQ(bodies.size(), 1u);
    EXPECT_EQ(held(hid), std::make_pair(std::int64_t{1}, kDeviceKey));
  }
}

TEST_F(AllocationRaceTest, TwoDevicesAtOnceOneWinsWithAllItsAsksTheOtherIsRefusedWholly) {
  Account a = newAccount();
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::int64_t hid = reward(a);
    // Even calls come from one device, odd ones from the other, and a few from an old game.
    auto keyOf = [&](int k) -> std::optional<Json> {
      if (k % 5 == 4) return std::nullopt;
      return k % 2 ? kOtherDeviceKey : kDeviceKey;
    };
    std::vector<Http> replies =
        allocationsAtOnce(port_, a.token, 15, [&](int k) { return body(a, hid, keyOf(k)); });
    const auto [allocated, winner] = held(hid);
    EXPECT_EQ(allocated, 1);
    int granted = 0;
    for (int k = 0; k < 15; ++k) {
      const Http& r = replies[static_cast<std::size_t>(k)];
      const std::optional<Json> key = keyOf(k);
      const bool winnersAsk = key ? key->get<std::string>() == winner : winner == "NULL";
      granted += r.status == 200;
      // An old game that won is answered once; every ask of the winning device is answered.
      if (winnersAsk && key) {
        EXPECT_EQ(r.status, 200) << k << " " << r.body;
      } else if (!winnersAsk) {
        EXPECT_EQ(r.status, 409) << k << " " << r.body;
      }
    }
    EXPECT_GE(granted, 1);
    if (winner == "NULL") {
      EXPECT_EQ(granted, 1);
    }
  }
}

// A database from before the key was kept: its rewards keep their state, the allocated ones
// stay refused to every key and the open ones take one.
TEST_F(AllocationTest, ADatabaseFromBeforeTheKeyIsUpgradedInPlace) {
  Account a = newAccount();
  const std::int64_t taken = reward(a), open = reward(a);
  ASSERT_EQ(allocate(a, taken, std::nullopt).status, 200);
  // What the schema was then: no key column, at version 2.
  stop();
  withDb([&](Connection& c) {
    c.script("ALTER TABLE reward_history DROP COLUMN allocation_key");
    c.exec("DELETE FROM schema_version WHERE version > 2");
    return 0;
  });
  start();
  EXPECT_EQ(withDb([](Connection& c) {
              return c.exec("SELECT MAX(version) FROM schema_version").rows.at(0).i(0);
            }),
            3);
  EXPECT_EQ(held(taken), std::make_pair(std::int64_t{1}, std::string("NULL")));
  EXPECT_EQ(held(open), std::make_pair(std::int64_t{0}, std::string("NULL")));
  EXPECT_EQ(allocate(a, taken, kDeviceKey).status, 409);
  EXPECT_EQ(allocate(a, open, kDeviceKey).status, 200);
  EXPECT_EQ(allocate(a, open, kDeviceKey).status, 200);
  EXPECT_EQ(allocate(a, open, kOtherDeviceKey).status, 409);
  EXPECT_EQ(held(open), std::make_pair(std::int64_t{1}, kDeviceKey));
}

}  // namespace
}  // namespace kalvor::server::testing
