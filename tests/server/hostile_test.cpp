// What a hostile client can send: bodies nested deep, texts with NUL bytes, quantities at the
// ends of 64 bits, and many requests racing for one record. None of it may take the server
// down, answer 500 or count a thing twice, on either backend.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <barrier>

#include "server_fixture.h"

namespace kalvor::server::testing {
namespace {

using HostileTest = ServerTest;

constexpr std::int64_t kCoin = 6947;

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string deepObject(std::size_t depth) {
  std::string s;
  for (std::size_t k = 0; k < depth; ++k) s += R"({"a":)";
  return s + "1" + std::string(depth, '}');
}

TEST_F(HostileTest, DeeplyNestedBodiesAreRefusedAndTheServerStaysUp) {
  Account a = newAccount();
  std::string id = std::to_string(a.id);
  std::string before = dump();
  struct Case {
    const char* name;
    std::string body;
    bool withToken;
  } cases[] = {
      // The refusal of an unknown service once wrote the value back, before the token check.
      {"add_asset_to_user",
       R"({"data":[],"user_id":)" + id + R"(,"next_service":)" + nested(75000) + "}", false},
      {"add_asset_to_user",
       R"({"data":[],"user_id":)" + id + R"(,"next_service":)" + nested(75000) + "}", true},
      // A snapshot is stored as written: once written out again, recursively.
      {"user_game_progress",
       R"({"user_id":)" + id + R"(,"other_settings":{"inventory":"","deep":)" + nested(100000) +
           "}}",
       true},
      {"token", R"({"username":"x","password":"y","version":)" + nested(100000) + "}", false},
      {"create_user", R"({"data":{"password":"p","name":)" + nested(100000) + "}}", false},
      {"upd_user", R"({"data":{"user_id":)" + id + R"(,"name":)" + nested(100000) + "}}", true},
      // Objects nest as deep as arrays do.
      {"assign_ticket_reward", deepObject(50000), true},
  };
  for (const Case& c : cases) {
    Http r = post(c.name, c.body, c.withToken ? a.token : "");
    EXPECT_GE(r.status, 400) << c.name;
    EXPECT_LT(r.status, 500) << c.name << " " << r.body;
    ASSERT_EQ(get("", "").status, 404) << "the server went down after " << c.name;
  }
  // A body nested within the limit is read as before.
  std::string modest =
      R"({"user_id":)" + id + R"(,"other_settings":{"inventory":"","deep":)" + nested(40) + "}}";
  EXPECT_EQ(post("user_game_progress", modest, a.token).status, 200);
  Http back = get("user_game_progress", "user_id=" + id, a.token);
  EXPECT_EQ(back.json["response"]["other_settings"]["deep"].dump(), nested(40));
  EXPECT_NE(dump(), before);  // only the modest snapshot changed something
}

TEST_F(HostileTest, TextsWithANulByteAreRefusedWithNothingChanged) {
  // PostgreSQL would cut "ab\0cd" to "ab"; SQLite would keep it: neither is told it.
  Account a = newAccount();
  std::string id = std::to_string(a.id);
  std::string before = dump();
  struct Case {
    const char* name;
    std::string body;
    const char* method;
  } cases[] = {
      {"upd_user", R"({"data":{"user_id":)" + id + R"(,"name":"ab\u0000cd"}})", "PUT"},
      {"user_game_progress", R"({"user_id":)" + id + R"(,"other_settings":{"map":"ab\u0000cd"}})",
       "POST"},
      {"user_game_progress",
       R"({"user_id":)" + id + R"(,"other_settings":{"map":"","x\u0000y":1}})", "POST"},
      {"create_user", R"({"data":{"password":"p\u0000q"}})", "POST"},
      {"assign_ticket_reward", R"({"data":{"user_id":)" + id + R"(,"tikcet_name":"K\u0000"}})",
       "POST"},
  };
  for (const Case& c : cases) {
    Http r = post(c.name, c.body, a.token, c.method);
    EXPECT_EQ(r.status, 400) << c.name << " " << r.body;
    EXPECT_NE(r.body.find("NUL"), std::string::npos) << r.body;
  }
  // Bytes that are not UTF-8 are refused too, raw or as a lone surrogate.
  for (std::string bad : {std::string("\"ab\xff\""), std::string(R"("\ud800")")}) {
    Http r = post("upd_user", R"({"data":{"user_id":)" + id + R"(,"name":)" + bad + "}}", a.token,
                  "PUT");
    EXPECT_EQ(r.status, 400) << r.body;
  }
  EXPECT_EQ(dump(), before);
}

TEST_F(HostileTest, LedgerQuantitiesBeyondTheRangeAreRefusedNamingTheField) {
  Account a = newAccount();
  const std::int64_t top = std::numeric_limits<std::int64_t>::max();
  const std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
  ASSERT_EQ(
      post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kCoin, 10, 0)})), a.token)
          .status,
      200);
  std::string before = dump();
  struct Case {
    std::int64_t qty, used;
    const char* field;
  } cases[] = {{top, 0, "qty"},        {bottom, 0, "qty"},    {top - 5, 1, "qty"},
               {bottom + 9, 1, "qty"}, {10, top, "qty_used"}, {-top, 0, "qty"}};
  for (const Case& c : cases) {
    Http r = post("add_asset_to_user",
                  ledger(a.id, Json::array({entry(a.id, kCoin, c.qty, c.used)})), a.token);
    EXPECT_EQ(r.status, 400) << c.qty << " " << r.body;
    EXPECT_NE(r.body.find(c.field), std::string::npos) << r.body;
  }
  // The largest figure every JSON reader keeps exact is taken; one more is not.
  const std::int64_t big = (std::int64_t{1} << 53) - 1;
  EXPECT_EQ(dump(), before);
  for (std::int64_t qty : {big, -big, big}) {
    Http r =
        post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kCoin, qty, 0)})), a.token);
    EXPECT_EQ(r.status, 200) << qty << " " << r.body;
    EXPECT_EQ(balanceIn(r, kCoin), qty);
  }
  EXPECT_EQ(post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kCoin, big + 1, 0)})),
                 a.token)
                .status,
            400);
}

// A raw TCP connection to the server, for what an HTTP client library would never send.
class RawSocket {
 public:
  explicit RawSocket(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
    timeval tv{20, 0};  // a bound for a broken server, never reached by a working one
    if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~RawSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawSocket(RawSocket&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  bool open() const { return fd_ >= 0; }
  bool send(const std::string& s) {
    return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
  }
  // Reads until `until` has arrived or the server closed; answers what came.
  std::string read(const std::string& until = "") {
    std::string got;
    char buf[4096];
    while (until.empty() || got.find(until) == std::string::npos) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int fd_ = -1;
};

TEST_F(HostileTest, AThousandIdleConnectionsLeaveTheServiceAnswering) {
  // Each one once held a worker thread; the fixture's server has four.
  std::vector<RawSocket> idle;
  for (int k = 0; k < 1000; ++k) {
    idle.emplace_back(port_);
    ASSERT_TRUE(idle.back().open()) << k;
  }
  // Some of them start a request and never finish it.
  for (int k = 0; k < 1000; k += 10) ASSERT_TRUE(idle[k].send("POST /api/token/ HTTP/1.1\r\nHo"));
  Account a = newAccount();
  EXPECT_EQ(get("get_all_asset_info", "", a.token).status, 200);
  Http ledgerReply =
      post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kCoin, 3, 0)})), a.token);
  EXPECT_EQ(balanceIn(ledgerReply, kCoin), 3);
}

TEST_F(HostileTest, OversizedHeadersAreRefusedWithJsonAndTheConnectionCloses) {
  Account a = newAccount();
  RawSocket s(port_);
  ASSERT_TRUE(s.send("GET /api/get_all_asset_info HTTP/1.1\r\nHost: x\r\nX-Pad: " +
                     std::string(64 * 1024, 'p') + "\r\n\r\n"));
  std::string reply = s.read();
  EXPECT_EQ(reply.rfind("HTTP/1.1 431", 0), 0u) << reply.substr(0, 80);
  EXPECT_NE(reply.find(R"("error":"request headers too large")"), std::string::npos) << reply;
  // Bytes that are not HTTP: 400 with JSON.
  RawSocket junk(port_);
  ASSERT_TRUE(junk.send("\x16\x03\x01 not a request\r\n\r\n"));
  std::string bad = junk.read();
  EXPECT_EQ(bad.rfind("HTTP/1.1 400", 0), 0u) << bad;
  EXPECT_NE(bad.find(R"("error":"bad request")"), std::string::npos) << bad;
  EXPECT_EQ(get("get_all_asset_info", "", a.token).status, 200);
}

TEST_F(HostileTest, AClientThatAsksBeforeSendingItsBodyIsToldToGoOn) {
  // libcurl asks so for bodies over 1 KiB and would wait a second for the answer.
  Account a = newAccount();
  std::string body = ledger(a.id, Json::array({entry(a.id, kCoin, 7, 0)})).dump();
  RawSocket s(port_);
  ASSERT_TRUE(s.send("POST /api/add_asset_to_user/ HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                     a.token + "\r\nContent-Type: application/json\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\nExpect: 100-continue\r\n\r\n"));
  EXPECT_EQ(s.read("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(s.send(body));
  std::string reply = s.read("}");
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  EXPECT_NE(reply.find(R"("asset_id":6947,"qty":7)"), std::string::npos) << reply;
}

class SlowClientTest : public ServerTest {
 protected:
  void configure(Config& cfg) override { cfg.requestSeconds = 1; }
};

TEST_F(SlowClientTest, ARequestThatNeverEndsIsCutOffAndOthersGoOn) {
  RawSocket slow(port_);
  ASSERT_TRUE(slow.send("GET / HTTP/1.1\r\nHost: x\r\n"));
  // The server closes it once the request's time is up: the read ends without a reply.
  EXPECT_EQ(slow.read(), "");
  EXPECT_EQ(client_->Get("/")->status, 200);
}

// Runs `calls` requests at once, each from its own connection, opened beforehand, so that they
// meet in the server. Answers the statuses and bodies.
std::vector<Http> atOnce(int port, int calls,
                         const std::function<httplib::Result(httplib::Client&)>& f) {
  std::vector<std::unique_ptr<httplib::Client>> clients;
  for (int k = 0; k < calls; ++k) {
    clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
    clients.back()->set_keep_alive(true);
    clients.back()->Get("/");  // the connection is open before the race
  }
  std::vector<Http> out(static_cast<std::size_t>(calls));
  std::barrier start(calls);
  std::vector<std::thread> threads;
  for (int k = 0; k < calls; ++k) {
    threads.emplace_back([&, k] {
      start.arrive_and_wait();
      auto r = f(*clients[static_cast<std::size_t>(k)]);
      Http& h = out[static_cast<std::size_t>(k)];
      if (r) {
        h.status = r->status;
        h.body = r->body;
      }
    });
  }
  for (auto& t : threads) t.join();
  return out;
}

class RaceTest : public ServerTest {
 protected:
  void configure(Config& cfg) override { cfg.threads = 32; }
};

TEST_F(RaceTest, OneRewardIsAllocatedOnceUnderConcurrentClaims) {
  Account a = newAccount();
  int wrong = 0;
  for (int round = 0; round < 10; ++round) {
    std::int64_t hid = withDb([&](Connection& c) {
      return createRewardHistory(c, a.id, 0, 0, {{kCoin, 5}}, clock_.load());
    });
    Json body = {{"data", {{"evnt_usr_reward_his_id", std::to_string(hid)}, {"user_id", a.id}}}};
    std::vector<Http> replies = atOnce(port_, 16, [&](httplib::Client& c) {
      return c.Post("/api/allocate_event_reward_to_user_by_evnt_usr_his/", auth(a.token),
                    body.dump(), "application/json");
    });
    int granted = 0;
    for (const Http& r : replies) {
      if (r.status == 200)
        ++granted;
      else if (r.status != 409)
        ++wrong;
    }
    EXPECT_EQ(granted, 1) << "round " << round;
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(RaceTest, ConcurrentFirstFetchesOfAGiftMakeOneShare) {
  int wrong = 0;
  for (int round = 0; round < 5; ++round) {
    withDb([&](Connection& c) {
      MessageSpec m;
      m.title = "gift " + std::to_string(round);
      m.msg = "gift";
      m.rewards = {{kCoin, 10}};
      addMessage(c, m, clock_.load());
    });
    Account a = newAccount("p" + std::to_string(round));
    std::string path = "/api/get_user_msg_info_by_user_id?user_id=" + std::to_string(a.id);
    std::vector<Http> replies =
        atOnce(port_, 8, [&](httplib::Client& c) { return c.Get(path.c_str(), auth(a.token)); });
    std::set<std::string> shares;
    for (const Http& r : replies) {
      if (r.status != 200) {
        ++wrong;
        continue;
      }
      Json j = Json::parse(r.body);
      for (const Json& m : j["response"])
        shares.insert(m["evnt_usr_reward_his_id"].get<std::string>());
    }
    EXPECT_EQ(shares.size(), static_cast<std::size_t>(round + 1)) << "round " << round;
    EXPECT_EQ(withDb([&](Connection& c) {
                return c.exec("SELECT COUNT(*) FROM reward_history WHERE user_id = ?", {a.id})
                    .rows[0]
                    .i(0);
              }),
              round + 1);
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(RaceTest, ConcurrentClaimsOfOneVoucherByOnePlayerSucceedOnce) {
  withDb([&](Connection& c) {
    for (int round = 0; round < 5; ++round) {
      VoucherSpec v{"RACE" + std::to_string(round), 0, 100, {{kCoin, 10}}};
      createVoucher(c, v, clock_.load());
    }
  });
  Account a = newAccount();
  int wrong = 0;
  for (int round = 0; round < 5; ++round) {
    Json body = {{"data", {{"user_id", a.id}, {"tikcet_name", "RACE" + std::to_string(round)}}}};
    std::vector<Http> replies = atOnce(port_, 8, [&](httplib::Client& c) {
      return c.Post("/api/assign_ticket_reward/", auth(a.token), body.dump(), "application/json");
    });
    int granted = 0;
    for (const Http& r : replies) {
      if (r.status == 200)
        ++granted;
      else if (r.status != 400 || r.body.find("voucher claimed before") == std::string::npos)
        ++wrong;
    }
    EXPECT_EQ(granted, 1) << "round " << round;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(withDb([&](Connection& c) {
              return c.exec("SELECT SUM(uses) FROM vouchers WHERE code LIKE 'RACE%'").rows[0].i(0);
            }),
            5);
}

}  // namespace
}  // namespace kalvor::server::testing
