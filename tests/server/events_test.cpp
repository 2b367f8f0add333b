// Events, rank rewards, leaderboards, messages, reward allocation and vouchers (12.4, 12.5).
#include "server_fixture.h"

namespace kalvor::server::testing {
namespace {

// Drives the server over HTTP through the life of events and their rewards, starting from the seed
// file that configure() names. A reward reaches a player as a message carrying a reward history
// id; that id opens the reward's contents and then claims it. A claim is recorded without raising
// a balance, because the device reports the gain in its own ledger. Time comes from the fixture's
// clock, moved by advance() and read through clock_, so dates and expiries come out exact.
// Vouchers and extra messages are written straight to the database through withDb().
class EventsTest : public ServerTest {
 protected:
  void configure(Config& cfg) override { cfg.seedFile = KALVOR_SERVER_SEED_FILE; }
};

constexpr std::int64_t kCoin = 6947, kStar = 6946, kRolls = 5031;

TEST_F(EventsTest, TheSeedGivesANewcomerLiveEventsAndAMessage) {
  Account a = newAccount();
  Http ev = get("get_active_event_info", "", a.token);
  ASSERT_EQ(ev.status, 200) << ev.body;
  // The clock stands at 22:13:20 UTC on 14 November 2023. Tehran is 3:30 ahead, so the player's
  // date is already the next day, 1402/08/24 in the Jalali calendar, at 01:43:20.
  EXPECT_EQ(ev.json["jalaliCurrentDate"], "1402/08/24");
  EXPECT_EQ(ev.json["timeInMss"], "01:43:20");
  const Json& list = ev.json["data"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["prnt_id"], 1);
  EXPECT_EQ(list[1]["prnt_id"], 2);
  EXPECT_EQ(list[1]["asset_id"], kRolls);
  EXPECT_EQ(list[1]["from_date"], "1402/08/24");
  // Both ends count: the 24th to the 30th is seven days.
  EXPECT_EQ(list[1]["to_date"], "1402/08/30");
  for (const char* k : {"id", "name", "local_name", "from_date", "to_date", "from_time", "to_time",
                        "reg_user", "asset_id", "is_manual", "enable", "msg_title", "msg_dsc",
                        "file_pic_id", "file_icon_id", "prnt_id"}) {
    EXPECT_TRUE(list[0].contains(k)) << k;
  }
  Http msgs = get("get_user_msg_info_by_user_id", "user_id=" + std::to_string(a.id), a.token);
  ASSERT_EQ(msgs.json["response"].size(), 1u);
  const Json& m = msgs.json["response"][0];
  for (const char* k : {"id", "user_id", "title", "msg", "reg_date", "regtime", "user_reg",
                        "is_read", "expire_date", "evnt_usr_reward_his_id", "file_id", "show_frame",
                        "action", "frame_file_id"}) {
    EXPECT_TRUE(m.contains(k)) << k;
  }
  EXPECT_EQ(m["is_read"], 0);
  EXPECT_EQ(m["action"], "none");
  // The reward id travels as text, so the tests below can append it to a query string as it is.
  EXPECT_TRUE(m["evnt_usr_reward_his_id"].is_string());
  EXPECT_FALSE(m["evnt_usr_reward_his_id"].get<std::string>().empty());
  // The seed is applied once: a restart adds nothing.
  stop();
  start();
  // A second run of the seed would show up here as more than two events. Logging in again also
  // needs the account to have outlived the restart.
  EXPECT_EQ(get("get_active_event_info", "", login(a.username, a.password)).json["data"].size(),
            2u);
}

TEST_F(EventsTest, EventRewardsListTheRanks) {
  Account a = newAccount();
  Http r = get("event_reward", "event_id=2", a.token);
  ASSERT_EQ(r.status, 200);
  const Json& w = r.json["data"];
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0]["event_id"], "2");
  // Rewards go to bands of ranks with both ends included: rank 1 alone, then ranks 2 and 3
  // together.
  EXPECT_EQ(w[0]["from_row"], 1);
  EXPECT_EQ(w[0]["to_row"], 1);
  EXPECT_EQ(w[1]["from_row"], 2);
  EXPECT_EQ(w[1]["to_row"], 3);
  EXPECT_EQ(get("event_reward", "event_id=77", a.token).status, 404);
}

TEST_F(EventsTest, TheMainBoardRanksStarsAndShowsTheOwnRow) {
  Account a = newAccount("a"), b = newAccount("b"), c = newAccount("c");
  // Only b gets a name, so the board must show both a real profile name and the empty one of a
  // player who never set it.
  post("upd_user", Json{{"data", {{"user_id", b.id}, {"name", "بردیا"}, {"email", ""}}}}, b.token,
       "PUT");
  post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kStar, 5, 0)})), a.token);
  post("add_asset_to_user", ledger(b.id, Json::array({entry(b.id, kStar, 9, 0)})), b.token);
  // c asks without ever having posted a star. The board still has to add a row for the asker,
  // after b with 9 and a with 5.
  Http board = get("get_total_winner_leader_board", "user_id=" + std::to_string(c.id), c.token);
  const Json& rows = board.json["data"];
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["profile_name"], "بردیا");
  EXPECT_EQ(rows[0]["cnt"], 9);
  EXPECT_EQ(rows[1]["user_id"], a.id);
  EXPECT_EQ(rows[1]["profile_name"], "");
  EXPECT_EQ(rows[2]["user_id"], c.id);  // the asker, with no stars yet
  EXPECT_EQ(rows[2]["rank"], 3);
  EXPECT_EQ(rows[2]["cnt"], 0);
}

TEST_F(EventsTest, MessageRewardIsDetailedAndAllocatedOnce) {
  Account a = newAccount(), b = newAccount("d2");
  Http msgs = get("get_user_msg_info_by_user_id", "user_id=" + std::to_string(a.id), a.token);
  // The welcome gift from the seed is the first message of a new account, and its reward is
  // followed from here to the claim.
  std::string hid = msgs.json["response"][0]["evnt_usr_reward_his_id"];
  // Fetching again gives the same reward, not a second one.
  EXPECT_EQ(get("get_user_msg_info_by_user_id", "user_id=" + std::to_string(a.id), a.token)
                .json["response"][0]["evnt_usr_reward_his_id"],
            hid);
  Http d =
      get("get_event_user_reward_history_info_by_id", "evnt_usr_reward_his_id=" + hid, a.token);
  ASSERT_EQ(d.status, 200) << d.body;
  const Json& items = d.json["response"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["asset_id"], kCoin);
  EXPECT_EQ(items[0]["qty"], 500);
  EXPECT_EQ(items[0]["asset_id_is_composite"], 0);
  EXPECT_EQ(items[0]["id"], hid);
  // Another player's reward is not theirs to read or take.
  EXPECT_EQ(
      get("get_event_user_reward_history_info_by_id", "evnt_usr_reward_his_id=" + hid, b.token)
          .status,
      403);
  // The same body is sent by both players. It names a as the owner, so b's token must be refused,
  // and that refusal must not use up the reward, or a's claim below would fail.
  Json alloc = {{"data", {{"evnt_usr_reward_his_id", hid}, {"user_id", a.id}}}};
  EXPECT_EQ(post("allocate_event_reward_to_user_by_evnt_usr_his", alloc, b.token).status, 403);
  Http ok = post("allocate_event_reward_to_user_by_evnt_usr_his", alloc, a.token);
  EXPECT_EQ(ok.status, 200) << ok.body;
  // A repeat by the rightful owner is a conflict, 409, which keeps it apart from the 403 for a
  // stranger.
  EXPECT_EQ(post("allocate_event_reward_to_user_by_evnt_usr_his", alloc, a.token).status, 409);
  // Allocating credits nothing on the server: the device's Increase reports it.
  Http sync = post("add_asset_to_user", ledger(a.id, Json::array()), a.token);
  // An empty ledger moves nothing, so posting one is a way to read the balances. The 500 coins of
  // the gift must not be among them yet.
  EXPECT_EQ(balanceIn(sync, kCoin), 0);
  EXPECT_EQ(get("get_user_msg_info_by_user_id", "user_id=" + std::to_string(a.id), a.token)
                .json["response"][0]["is_read"],
            1);
}

TEST_F(EventsTest, AnEndedEventPaysItsRanksAsMessagesAndTheNextRoundStarts) {
  Account a = newAccount("a"), b = newAccount("b");
  // A counter entry raises qty and qty_used together. With 30 rolls against 10, a takes rank 1 of
  // the weekly event and b rank 2.
  post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kRolls, 30, 30)})), a.token);
  post("add_asset_to_user", ledger(b.id, Json::array({entry(b.id, kRolls, 10, 10)})), b.token);
  // Seven days from 08/24 lands on 09/01, the day after the round's last day, since the month of
  // Aban has 30 days.
  advance(7 * 86400);
  EXPECT_EQ(get("get_active_event_info", "", a.token).status, 401);  // a day-long token has expired
  a.token = login(a.username, a.password);
  b.token = login(b.username, b.password);
  Http ev = get("get_active_event_info", "", a.token);
  ASSERT_EQ(ev.json["data"].size(), 2u);
  // A new round is a new event with its own id, not the old one with its dates moved. It keeps the
  // second place in the list.
  EXPECT_GT(ev.json["data"][1]["id"].get<int>(), 2);  // the next weekly round
  EXPECT_EQ(ev.json["data"][1]["from_date"], "1402/09/01");
  Http msgs = get("get_user_msg_info_by_user_id", "user_id=" + std::to_string(a.id), a.token);
  const Json& list = msgs.json["response"];
  ASSERT_EQ(list.size(), 2u);  // the welcome gift and the weekly rank 1
  // The gift came first, so index 1 is the weekly prize.
  std::string hid = list[1]["evnt_usr_reward_his_id"];
  Http d =
      get("get_event_user_reward_history_info_by_id", "evnt_usr_reward_his_id=" + hid, a.token);
  const Json& items = d.json["response"];
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["asset_id"], 14);  // a Royal Chest, drawn into its members
  EXPECT_EQ(items[0]["asset_id_is_composite"], 1);
  EXPECT_EQ(items[0]["rank"], 1);
  std::map<std::int64_t, std::int64_t> members;
  // Members are looked up by asset id, so their order does not matter. A missing member reads as 0
  // from the map and fails the check below instead of crashing.
  for (const Json& m : items[0]["cmp_list"]) members[m["asset_id"]] = m["to_qty"];
  EXPECT_EQ(members[kCoin], 2000);
  // The draw decides this quantity, so either outcome is right.
  EXPECT_TRUE(members[6953] == 7 || members[6953] == 10);
  // The new round starts from zero.
  Http board = get("get_weekly_leader_board", "user_id=" + std::to_string(b.id), b.token);
  // b has no rolls in the new round and appears just as the asker. a's 30 rolls from the old round
  // must not bring a row with them.
  ASSERT_EQ(board.json["data"].size(), 1u);
  EXPECT_EQ(board.json["data"][0]["cnt"], 0);
}

TEST_F(EventsTest, VoucherPhrasesAndOneClaimPerPlayer) {
  Account a = newAccount("a"), b = newAccount("b");
  withDb([&](Connection& c) {
    // The fields are the code, the expiry time, the number of claims allowed and the rewards. ONCE
    // is good for an hour but for a single claim; OLD has claims left but ran out a second ago, so
    // each fails for one reason alone.
    VoucherSpec once{"ONCE", clock_.load() + 3600, 1, {{kCoin, 10}}};
    createVoucher(c, once, clock_.load());
    VoucherSpec old{"OLD", clock_.load() - 1, 10, {{kCoin, 10}}};
    createVoucher(c, old, clock_.load());
  });
  auto claim = [&](const Account& who, const std::string& code) {
    // The key "tikcet_name" is spelled the way the server reads it; with the usual spelling these
    // claims would not go through.
    return post("assign_ticket_reward",
                Json{{"data", {{"user_id", who.id}, {"tikcet_name", code}}}}, who.token);
  };
  // KALVOR comes from the seed. Claiming it in lower case works, and the first case below then
  // finds it already claimed, so codes match whatever their case.
  Http ok = claim(a, "kalvor");
  ASSERT_EQ(ok.status, 200) << ok.body;
  // The word "error" marks a failed claim in the body, so a success must not contain it anywhere.
  EXPECT_EQ(ok.body.find("error"), std::string::npos);
  EXPECT_EQ(ok.json["data"],
            Json::parse(R"([{"asset_id":6947,"qty":1000},{"asset_id":6948,"qty":3}])"));
  struct Case {
    const Account* who;
    std::string code, phrase;
  } cases[] = {{&a, "KALVOR", "voucher claimed before"},
               {&a, "OLD", "ticket_name is expire"},
               {&a, "NOPE", "voucher not found"}};
  for (const Case& c : cases) {
    Http r = claim(*c.who, c.code);
    EXPECT_GE(r.status, 400);
    EXPECT_NE(r.body.find(c.phrase), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("error"), std::string::npos) << r.body;
  }
  // a takes the single claim of ONCE. b has never used the code, so its refusal can come from the
  // limit alone.
  EXPECT_EQ(claim(a, "ONCE").status, 200);
  Http full = claim(b, "ONCE");
  EXPECT_NE(full.body.find("The number of tickets has been completed"), std::string::npos);
  EXPECT_NE(full.body.find("error"), std::string::npos);
  // Another player's id in the body: 403, and the error word too.
  Http foreign = post("assign_ticket_reward",
                      Json{{"data", {{"user_id", b.id}, {"tikcet_name", "KALVOR"}}}}, a.token);
  EXPECT_EQ(foreign.status, 403);
  EXPECT_NE(foreign.body.find("error"), std::string::npos);
  // These are an object without data, text that is not JSON, and a user id given as a string. They
  // go out as raw strings because the second could not be built as a JSON object.
  for (const char* body : {"{}", "x", R"({"data":{"user_id":"1","tikcet_name":"KALVOR"}})"}) {
    Http r = post("assign_ticket_reward", std::string(body), a.token);
    EXPECT_EQ(r.status, 400);
    EXPECT_NE(r.body.find("error"), std::string::npos);
  }
}

TEST_F(EventsTest, AdminMadeEventsAndMessagesReachThePlayer) {
  Account a = newAccount();
  withDb([&](Connection& c) {
    MessageSpec m;
    m.userId = a.id;
    m.title = "com.farsitel.bazaar";
    m.msg = "bazaar://details?id=com.Brantel.Kalvor";
    m.action = "Update";
    addMessage(c, m, clock_.load());
    // No userId is set, which addresses the message to every player. Its expiry ten seconds ago is
    // what must keep it out of the list.
    MessageSpec gone;
    gone.title = "old news";
    gone.expireAt = clock_.load() - 10;
    addMessage(c, gone, clock_.load());
  });
  Http msgs = get("get_user_msg_info_by_user_id", "user_id=" + std::to_string(a.id), a.token);
  // The welcome gift and the message for a; the expired one is left out.
  ASSERT_EQ(msgs.json["response"].size(), 2u);
  EXPECT_EQ(msgs.json["response"][1]["action"], "Update");
  // A message without rewards still carries the key, with an empty string in place of an id.
  EXPECT_EQ(msgs.json["response"][1]["evnt_usr_reward_his_id"], "");
}

}  // namespace
}  // namespace kalvor::server::testing
