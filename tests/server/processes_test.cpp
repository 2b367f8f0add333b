// Two kalvor-server processes on one database apply requests of one user at once.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "server_fixture.h"

// Runs the built server binary as child processes and checks it from outside through HTTP replies,
// exit codes and printed text. The tests on a shared database first create accounts and rows
// through the fixture, then stop its in-process server and hand the same data directory and
// database to two children. Clients can be made only once a child has printed its port. Afterwards
// the rows are read straight from the database, so the checks do not rest on replies alone. The
// command-line tests do without the fixture and start the binary directly or through a shell.
extern char** environ;

namespace kalvor::server::testing {
namespace {

class Process {
 public:
  // Blocks until the child prints a line or closes its output. With "40123\n" atoi stops at the
  // newline and port_ becomes 40123; if nothing is printed port_ stays 0, which is why callers
  // assert port() > 0 first.
  Process(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn finds the end of the arguments by this null pointer. The other pointers lead
    // into args, which has to stay alive until the spawn call returns.
    argv.push_back(nullptr);
    // On failure the content of pid_ is unspecified, so it is reset to keep stop() from signalling
    // some other process.
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    // The parent has to give up its write end. While it held one, fgets would see no end of file
    // when the child exits without printing, and the constructor would hang.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[64] = {0};
    if (f && std::fgets(line, sizeof line, f)) port_ = std::atoi(line);
    if (f) std::fclose(f);
  }
  ~Process() { stop(); }
  int port() const { return port_; }
  // Asks the child to finish and waits without a time limit. A normal exit gives its own code,
  // death by signal gives 128 plus the number: a server that did not handle SIGTERM (15) would
  // yield 143. Expecting 0 therefore proves an orderly shutdown. Without a child the result is -1.
  int stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    // The destructor calls stop() again after an explicit call. This makes the second call return
    // early rather than signal a pid the system may have reused.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

using ProcessesTest = ServerTest;

std::string serverBinary() { return std::string(KALVOR_BINARY_DIR) + "/server/kalvor-server"; }

TEST_F(ProcessesTest, TwoProcessesOnOneDatabaseLoseNoLedgerUpdateAndPayAClaimOnce) {
  Account a = newAccount();
  post("add_asset_to_user",
       ledger(a.id, Json::array({entry(a.id, 5035, 1, 0)}), Json::array({"claim_timing_assets"})),
       a.token);
  stop();  // the in-process server is done; two real processes take over
  std::string bin = std::string(KALVOR_BINARY_DIR) + "/server/kalvor-server";
  // Port 0 lets the system choose a free port, so the two children cannot collide; --print-port is
  // how Process learns the choice.
  std::vector<std::string> args = {
      bin,   "--port",    "0", "--print-port", "--data", dir_.path(), "--hash-cost",
      "min", "--threads", "4", "--access-log", "off"};
  // Both children get the same --data and, if the fixture has one, the same --db. That is what
  // makes them share a database.
  if (!cfg_.db.empty()) {
    args.push_back("--db");
    args.push_back(cfg_.db);
  }
  Process p1(args), p2(args);
  ASSERT_GT(p1.port(), 0);
  ASSERT_GT(p2.port(), 0);
  httplib::Client c1("127.0.0.1", p1.port()), c2("127.0.0.1", p2.port());
  // The processes run on the real clock: a fresh token from one of them.
  auto t = c2.Post("/api/token/", Json{{"username", a.username}, {"password", a.password}}.dump(),
                   "application/json");
  ASSERT_TRUE(t);
  // p2 issued this token, but c1 sends it to p1 too, so each process must accept it. It is set
  // before the threads start, as they read it by reference.
  a.token = Json::parse(t->body).value("access", std::string());
  // Returns 0 when no reply came, so a broken connection counts as a failure like a wrong status.
  auto send = [&](httplib::Client& c, const Json& body) {
    auto r = c.Post("/api/add_asset_to_user/", auth(a.token), body.dump(),
                    "application/json;charset=utf-8");
    return r ? r->status : 0;
  };
  // Each process gets a stream of ledgers for one asset of the same user, at the same time.
  constexpr int kN = 60;
  std::atomic<int> failures{0};
  // The quantities are running totals, not increments: 10, 20, up to 600 for asset 6947. The
  // balance expected at the end is 600, not the sum of the entries.
  std::thread t1([&] {
    for (int k = 1; k <= kN; ++k) {
      if (send(c1, ledger(a.id, Json::array({entry(a.id, 5035, 1, 0),
                                             entry(a.id, 6947, k * 10, 0)}))) != 200)
        ++failures;
    }
  });
  std::thread t2([&] {
    for (int k = 1; k <= kN; ++k) {
      if (send(c2, ledger(a.id, Json::array({entry(a.id, 5035, 1, 0), entry(a.id, 6948, k, 0)}))) !=
          200)
        ++failures;
    }
  });
  t1.join();
  t2.join();
  EXPECT_EQ(failures.load(), 0);
  auto last =
      c1.Post("/api/add_asset_to_user/", auth(a.token),
              ledger(a.id, Json::array({entry(a.id, 5035, 1, 0), entry(a.id, 6947, kN * 10, 0),
                                        entry(a.id, 6948, kN, 0)}))
                  .dump(),
              "application/json");
  ASSERT_TRUE(last);
  Http h;
  h.json = Json::parse(last->body);
  EXPECT_EQ(balanceIn(h, 6947), kN * 10);
  EXPECT_EQ(balanceIn(h, 6948), kN);

  // A full machine claimed from both processes at once pays one round.
  withDb([&](Connection& c) { c.exec("UPDATE machine_timers SET start_at = start_at - 100000"); });
  // Odd k goes to p1 and even k to p2, so four threads claim from each. Their replies are ignored,
  // since the rows in machine_claims decide the outcome.
  Json claim =
      ledger(a.id, Json::array({entry(a.id, 5035, 1, 0)}), Json::array({"claim_timing_assets"}));
  std::vector<std::thread> claimers;
  for (int k = 0; k < 8; ++k) {
    claimers.emplace_back([&, k] {
      httplib::Client c("127.0.0.1", k % 2 ? p1.port() : p2.port());
      c.Post("/api/add_asset_to_user/", auth(a.token), claim.dump(), "application/json");
    });
  }
  for (auto& t : claimers) t.join();
  EXPECT_EQ(withDb([](Connection& c) {
              return c.exec("SELECT COUNT(*) FROM machine_claims").rows[0].i(0);
            }),
            3);
  // The destructors would stop the children as well, but would drop the exit code.
  EXPECT_EQ(p1.stop(), 0);
  EXPECT_EQ(p2.stop(), 0);
}

// What a load balancer does: one set of players, their requests spread over two processes on
// one database, every kind of write at once. Balances and rewards come out exact.
TEST_F(ProcessesTest, TwoProcessesBehindOneClientLoadKeepBalancesAndRewardsExact) {
  constexpr int kPlayers = 6, kRounds = 30;
  std::vector<Account> players;
  for (int k = 0; k < kPlayers; ++k) players.push_back(newAccount("lb" + std::to_string(k)));
  // rewards[k] belongs to players[k], because the loop below appends in player order. The worker
  // threads rely on the matching index.
  std::vector<std::int64_t> rewards;
  withDb([&](Connection& c) {
    for (const Account& a : players)
      rewards.push_back(createRewardHistory(c, a.id, 0, 0, {{6947, 5}}, clock_.load()));
    createVoucher(c, VoucherSpec{"SHARED", 0, 1000, {{6947, 1}}}, clock_.load());
    MessageSpec gift;
    gift.title = "gift";
    gift.msg = "gift";
    gift.rewards = {{6948, 2}};
    addMessage(c, gift, clock_.load());
  });
  stop();
  std::vector<std::string> args = {serverBinary(), "--port",      "0",   "--print-port", "--data",
                                   dir_.path(),    "--hash-cost", "min", "--threads",    "8",
                                   "--access-log", "off"};
  if (!cfg_.db.empty()) {
    args.push_back("--db");
    args.push_back(cfg_.db);
  }
  Process p1(args), p2(args);
  ASSERT_GT(p1.port(), 0);
  ASSERT_GT(p2.port(), 0);
  // The processes run on the real clock: fresh tokens, one from each.
  for (int k = 0; k < kPlayers; ++k) {
    httplib::Client c("127.0.0.1", k % 2 ? p1.port() : p2.port());
    auto t =
        c.Post("/api/token/",
               Json{{"username", players[k].username}, {"password", players[k].password}}.dump(),
               "application/json");
    ASSERT_TRUE(t);
    players[k].token = Json::parse(t->body).value("access", std::string());
  }
  // Summed over all threads. Each player tries both one-time rewards 60 times (2 clients, 30
  // rounds), yet the totals must come to 6, one success per player.
  std::atomic<int> failures{0}, allocated{0}, claimed{0};
  // Sized before the threads start and not resized. Only side 0 of player k inserts into
  // shares[k], so no lock is needed.
  std::vector<std::set<std::string>> shares(kPlayers);
  std::vector<std::thread> load;
  for (int k = 0; k < kPlayers; ++k) {
    // Two clients per player, each on both processes in turn.
    for (int side = 0; side < 2; ++side) {
      load.emplace_back([&, k, side] {
        const Account& a = players[static_cast<std::size_t>(k)];
        httplib::Client c1("127.0.0.1", p1.port()), c2("127.0.0.1", p2.port());
        std::string alloc =
            Json{{"data",
                  {{"evnt_usr_reward_his_id", std::to_string(rewards[k])}, {"user_id", a.id}}}}
                .dump();
        // The row is stored as SHARED but asked for in lower case, so the claims succeed only if
        // case does not matter.
        std::string voucher = Json{{"data", {{"user_id", a.id}, {"tikcet_name", "shared"}}}}.dump();
        std::string msgs = "/api/get_user_msg_info_by_user_id?user_id=" + std::to_string(a.id);
        for (int n = 1; n <= kRounds; ++n) {
          // In round 1 side 0 takes c1 and side 1 takes c2, then they swap. A player's two clients
          // thus use opposite processes in rounds of the same number, which makes their one-time
          // claims compete across processes.
          httplib::Client& c = (n + side) % 2 ? c1 : c2;
          // Side 0 counts coins up, side 1 dice: one ledger stream per asset.
          std::int64_t asset = side == 0 ? 6947 : 6948;
          auto l = c.Post("/api/add_asset_to_user/", auth(a.token),
                          ledger(a.id, Json::array({entry(a.id, asset, n * 10, 0)})).dump(),
                          "application/json");
          if (!l || l->status != 200) ++failures;
          auto r = c.Post("/api/allocate_event_reward_to_user_by_evnt_usr_his/", auth(a.token),
                          alloc, "application/json");
          // A repeat must be refused with 409. Another status, or no reply, is a failure.
          if (r && r->status == 200)
            ++allocated;
          else if (!r || r->status != 409)
            ++failures;
          auto v = c.Post("/api/assign_ticket_reward/", auth(a.token), voucher, "application/json");
          if (v && v->status == 200)
            ++claimed;
          else if (!v || v->body.find("voucher claimed before") == std::string::npos)
            ++failures;
          auto m = c.Get(msgs.c_str(), auth(a.token));
          if (!m || m->status != 200) {
            ++failures;
          } else if (side == 0) {
            // Reading messages hands out the gift, and both sides read at once. Collecting the ids
            // over all rounds shows whether a player was ever given a second reward: the set must
            // end with one id.
            Json reply = Json::parse(m->body);
            for (const Json& e : reply["response"])
              shares[static_cast<std::size_t>(k)].insert(e["evnt_usr_reward_his_id"]);
          }
        }
      });
    }
  }
  for (auto& t : load) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(allocated.load(), kPlayers);
  EXPECT_EQ(claimed.load(), kPlayers);
  for (int k = 0; k < kPlayers; ++k) {
    EXPECT_EQ(shares[static_cast<std::size_t>(k)].size(), 1u) << k;
    const Account& a = players[static_cast<std::size_t>(k)];
    httplib::Client c("127.0.0.1", p1.port());
    // An empty ledger adds nothing and serves to read the balances. The expected 300 is the ledger
    // total alone (30 rounds of 10), without the quantities in the reward and the voucher.
    auto last = c.Post("/api/add_asset_to_user/", auth(a.token), ledger(a.id, Json::array()).dump(),
                       "application/json");
    ASSERT_TRUE(last);
    Http h;
    h.json = Json::parse(last->body);
    EXPECT_EQ(balanceIn(h, 6947), kRounds * 10) << k;
    EXPECT_EQ(balanceIn(h, 6948), kRounds * 10) << k;
  }
  EXPECT_EQ(withDb([](Connection& c) {
              return c.exec("SELECT COUNT(*) FROM message_rewards").rows[0].i(0);
            }),
            kPlayers);
  // Refused repeats must not count as uses, so 360 attempts leave 6.
  EXPECT_EQ(withDb([](Connection& c) {
              return c.exec("SELECT uses FROM vouchers WHERE code = 'SHARED'").rows[0].i(0);
            }),
            kPlayers);
  EXPECT_EQ(p1.stop(), 0);
  EXPECT_EQ(p2.stop(), 0);
}

struct Ran {
  int status = -1;
  std::string output;
};

// The command goes through a shell, so callers quote arguments for it. Output is read to the end
// before pclose, so the child cannot stall on a full pipe. A status of -1 means popen failed or
// the command did not exit normally.
Ran run(const std::string& command) {
  Ran r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string serverBin() { return std::string(KALVOR_BINARY_DIR) + "/server/kalvor-server"; }

TEST(ServerCommandLine, HelpVersionAndBadFlags) {
  Ran help = run(serverBin() + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: kalvor-server"), std::string::npos);
  EXPECT_NE(help.output.find("--db URL"), std::string::npos);
  Ran version = run(serverBin() + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, std::string("kalvor-server ") + KALVOR_SERVER_VERSION + "\n");
  // The bad flag comes before --data, so the bare --port is followed by "--data" instead of a
  // number. 70000 is above the highest port, 65535.
  for (const char* bad :
       {" --fly", " --port", " --port 70000", " --hash-cost huge", " --db mysql://x"}) {
    Ran r = run(serverBin() + bad + " --data /nonexistent-kalvor/x");
    EXPECT_NE(r.status, 0) << bad;
    EXPECT_NE(r.output.find("kalvor-server"), std::string::npos) << bad;
  }
}

TEST(ServerCommandLine, SigtermFinishesTheRequestInFlightAndExitsCleanly) {
  TempDir dir;
  // A costly password hash keeps the request busy while the signal arrives.
  Process p({serverBin(), "--port", "0", "--print-port", "--data", dir.path(), "--hash-cost",
             "moderate"});
  ASSERT_GT(p.port(), 0);
  httplib::Client c("127.0.0.1", p.port());
  // The client has to outwait the slow hash, or its own timeout would look like a request the
  // server dropped.
  c.set_read_timeout(30, 0);
  Json body = {{"data", {{"password", "p"}, {"name", ""}, {"email", ""}, {"agent_ref_code", ""}}}};
  std::atomic<int> status{0};
  std::thread t([&] {
    auto r = c.Post("/api/create_user/", body.dump(), "application/json;charset=utf-8");
    status = r ? r->status : -1;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The signal must go out before the join. Joining first would wait for the reply, and nothing
  // would be in flight any more.
  EXPECT_EQ(p.stop(), 0);
  t.join();
  EXPECT_EQ(status.load(), 200);
  // A separate process reads the directory after the server has exited, so the account must have
  // been stored and not just acknowledged.
  Ran users = run(serverBin() + " admin --data " + dir.path() + " list-users");
  EXPECT_EQ(users.status, 0);
  EXPECT_NE(users.output.find("kv"), std::string::npos) << users.output;
}

// Each command is a process of its own, so they share state only through the directory. It starts
// empty, hence the exact "event 1" for the first event.
TEST(ServerCommandLine, AdminCommandsMakeWhatThePlayerSees) {
  TempDir dir;
  std::string admin = serverBin() + " admin --data " + dir.path() + " ";
  EXPECT_EQ(run(admin + "help").status, 0);
  Ran ev = run(
      admin +
      "create-event --name dice --local-name 'تاس' --kind weekly --asset 5031 --reward 1-3:14:1");
  EXPECT_EQ(ev.status, 0) << ev.output;
  EXPECT_EQ(ev.output, "event 1\n");
  EXPECT_EQ(run(admin + "add-message --title 'سلام' --msg 'خوش آمدید' --reward 6947:100").status,
            0);
  EXPECT_EQ(run(admin + "create-voucher --code gift1 --prize 6947:50 --max-uses 2").output,
            "voucher GIFT1\n");
  EXPECT_EQ(run(admin + "set-production --level 1 --asset 6952 --qty 1 --seconds 3600").status, 0);
  Ran list = run(admin + "list-events");
  EXPECT_NE(list.output.find("dice"), std::string::npos);
  EXPECT_NE(run(admin + "create-event --name x --asset 999999").status, 0);
  EXPECT_NE(run(admin + "frobnicate").status, 0);
  // Seeding has to succeed on a database that already holds the rows made above.
  EXPECT_EQ(run(admin + "seed " + KALVOR_SERVER_SEED_FILE).status, 0);
  EXPECT_EQ(run(admin + "settle-events").status, 0);
}

}  // namespace
}  // namespace kalvor::server::testing
