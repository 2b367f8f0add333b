// Catalogue, composites, pictures, ledger sync and the magic machine.
#include "server_fixture.h"

namespace kalvor::server::testing {
namespace {

using LedgerTest = ServerTest;

// Checks the item catalogue, the contents of composite items, their pictures, the ledger sync and
// the timed machine, through the same requests a device makes. A ledger entry holds the device's
// balance in qty and its running total of spends in qty_used. The server compares an entry with
// the one it saw last and moves its own balance by the difference, so a repeated ledger changes
// nothing and a grant made on the server is kept. Each sync thus builds on the ones before it, and
// the order of posts within a test matters. balanceIn() reads a balance from the reply.
constexpr std::int64_t kCoin = 6947, kStar = 6946, kDice = 6951, kPin = 6953, kRolls = 5031,
                       kMachine = 5035, kMachine2 = 460276;

TEST_F(LedgerTest, CatalogueHoldsThe21ItemsWithTheirIdsAndPersianNames) {
  Account a = newAccount();
  Http r = get("get_all_asset_info", "", a.token);
  ASSERT_EQ(r.status, 200);
  const Json& list = r.json["response"];
  ASSERT_EQ(list.size(), 21u);
  std::map<std::string, std::int64_t> ids;
  for (const Json& asset : list) {
    for (const char* k :
         {"id", "name", "local_name", "enable", "main_type", "file_id", "is_composite"}) {
      EXPECT_TRUE(asset.contains(k)) << k;
    }
    // Two items sharing a name would fall together here, leaving fewer than 21 entries and failing
    // the comparison with the full list below.
    ids[asset["name"]] = asset["id"];
    EXPECT_FALSE(asset["local_name"].get<std::string>().empty());
    EXPECT_NE(asset["main_type"], 13);  // no secret items
  }
  // The maps must be equal, so a missing item, an extra one or a changed id each fails the test.
  const std::map<std::string, std::int64_t> want = {{"Star", 6946},
                                                    {"Coin", 6947},
                                                    {"Ticket", 6948},
                                                    {"Normal Dice", 6951},
                                                    {"Golden Dice", 6952},
                                                    {"Golden Pin", 6953},
                                                    {"Total Rolled Dice", 5031},
                                                    {"Total Rolled Dice Number", 5027},
                                                    {"GoldenDiceUsed", 5028},
                                                    {"GoldenPinUsed", 5029},
                                                    {"TicketUsed", 5030},
                                                    {"Recruitee", 460546},
                                                    {"Magic Machine", 5035},
                                                    {"Magic Machine LV2", 460276},
                                                    {"Magic Machine LV3", 460310},
                                                    {"Magic Machine LV4", 460375},
                                                    {"Wooden Chest", 11},
                                                    {"Silver Chest", 12},
                                                    {"Golden Chest", 13},
                                                    {"Royal Chest", 14},
                                                    {"Legendary Chest", 15}};
  EXPECT_EQ(ids, want);
  // Index 1 is Coin, so this also pins its place in the list.
  EXPECT_EQ(list[1]["local_name"], "سکه");
  int composites = 0;
  // is_composite is a number, 0 or 1, so the sum counts the composites: five chests and four
  // levels of the machine.
  for (const Json& asset : list) composites += asset["is_composite"].get<int>();
  EXPECT_EQ(composites, 9);
}

TEST_F(LedgerTest, CompositesListTheChestContentsWithChances) {
  Account a = newAccount();
  Http r = get("get_composite_asset_rel_by_id_without_chance", "cmp_asset_id=11", a.token);
  ASSERT_EQ(r.status, 200);
  const Json& m = r.json["response"];
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0]["cmp_asset_id"], 11);
  EXPECT_EQ(m[0]["asset_id"], kCoin);
  EXPECT_EQ(m[0]["qty"], 300);
  // pecnt is the chance in percent: the coins come in every wooden chest, the golden pin in 30 of
  // 100.
  EXPECT_EQ(m[0]["pecnt"], 100);
  EXPECT_EQ(m[2]["asset_id"], kPin);
  EXPECT_EQ(m[2]["pecnt"], 30);
  for (const char* k :
       {"id", "cmp_asset_id", "asset_id", "is_const_qty", "pecnt", "qty", "file_id"}) {
    EXPECT_TRUE(m[0].contains(k)) << k;
  }
  // The machine is a composite too, and its three members are the things it makes. The same three
  // come back as timed assets in the machine test below.
  EXPECT_EQ(get("get_composite_asset_rel_by_id_without_chance",
                "cmp_asset_id=" + std::to_string(kMachine), a.token)
                .json["response"]
                .size(),
            3u);
  // A well-formed id that matches nothing is 404, while one that is not a number is 400.
  EXPECT_EQ(get("get_composite_asset_rel_by_id_without_chance", "cmp_asset_id=999", a.token).status,
            404);
  EXPECT_EQ(get("get_composite_asset_rel_by_id_without_chance", "cmp_asset_id=abc", a.token).status,
            400);
}

TEST_F(LedgerTest, PicturesArePngsRenderedFromTheGameArt) {
  Account a = newAccount();
  Http cat = get("get_all_asset_info", "", a.token);
  for (const Json& asset : cat.json["response"]) {
    // This calls the client directly because the check needs the response headers beside the body.
    auto r = client_->Get(("/api/get_file_info_by_id?file_id=" +
                           std::to_string(asset["file_id"].get<int>()) + "&is_download=1")
                              .c_str(),
                          auth(a.token));
    // The result is empty when the transfer itself failed, so it must be tested before it is
    // dereferenced.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << asset["name"];
    EXPECT_EQ(r->get_header_value("Content-Type"), "image/png");
    // These eight bytes are the PNG signature, so the body has to be a picture and not just be
    // labelled as one.
    EXPECT_EQ(r->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  }
  EXPECT_EQ(get("get_file_info_by_id", "file_id=9999&is_download=1", a.token).status, 404);
  EXPECT_EQ(get("get_file_info_by_id", "file_id=1&is_download=1").status, 401);
  // Without is_download the same service describes the file in JSON instead of sending its bytes.
  Http info = get("get_file_info_by_id", "file_id=1", a.token);
  EXPECT_EQ(info.json["response"]["mime"], "image/png");
}

TEST_F(LedgerTest, SyncAnswersTheDeviceBalancesAndTheSameLedgerTwiceChangesNothing) {
  Account a = newAccount();
  // The game's own ledger example: +50 coins; then a balance of 10 spent by 3 and raised by 5.
  Json l1 = ledger(a.id, Json::array({entry(a.id, kCoin, 50, 0)}));
  Http r1 = post("add_asset_to_user", l1, a.token);
  ASSERT_EQ(r1.status, 200) << r1.body;
  EXPECT_EQ(balanceIn(r1, kCoin), 50);
  EXPECT_EQ(r1.json["user_id"], a.id);
  EXPECT_TRUE(r1.json["next_service"].is_array());
  // Taken after the first sync, so the comparison below shows that the replay wrote nothing at
  // all, not merely that the balance came out the same.
  std::string before = dump();
  Http again = post("add_asset_to_user", l1, a.token);
  EXPECT_EQ(balanceIn(again, kCoin), 50);
  EXPECT_EQ(dump(), before);

  // The device spends 20 (qty becomes its balance 30, qty_used 20), then wins 7.
  Http r2 =
      post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kCoin, 37, 20)})), a.token);
  // The last entry was 50 with 0 used. qty moves by 37 - 50 = -13, which is 20 spent and 7 won,
  // and the server's 50 becomes 37.
  EXPECT_EQ(balanceIn(r2, kCoin), 37);
  // More wins only: qty grows, qty_used stays.
  Http r3 =
      post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kCoin, 40, 20)})), a.token);
  EXPECT_EQ(balanceIn(r3, kCoin), 40);
  // Two spends and a win between syncs.
  Http r4 =
      post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kCoin, 25, 40)})), a.token);
  // From 40 with 20 used: 20 more were spent and 5 won, so 40 - 20 + 5 = 25.
  EXPECT_EQ(balanceIn(r4, kCoin), 25);
  // The reply lists every balance the game holds, counters left out.
  EXPECT_EQ(r4.json["data"].size(), 16u);
  // 16 of the 21 catalogue items are listed. balanceIn() answers -1 for an item the reply lacks,
  // which tells it apart from a balance of 0.
  EXPECT_EQ(balanceIn(r4, kRolls), -1);
}

TEST_F(LedgerTest, ServerSideChangesSurviveTheNextLedger) {
  Account a = newAccount();
  post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kCoin, 100, 0)})), a.token);
  withDb([&](Connection& c) {
    // The balance becomes 1100 while the last ledger seen still says 100 with 0 used, as it would
    // after a grant the device has not heard of.
    c.exec("UPDATE balances SET balance = balance + 1000 WHERE user_id = ? AND asset_id = ?",
           {a.id, kCoin});
  });
  // The device spent 30 before it saw the grant: its qty is its own balance 70.
  Http r =
      post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kCoin, 70, 30)})), a.token);
  // The difference 70 - 100 = -30 is applied to 1100. Taking qty as the new balance would give 70
  // and lose the grant.
  EXPECT_EQ(balanceIn(r, kCoin), 1070);
}

TEST_F(LedgerTest, ASpendAfterTheDeviceSawAGrantMovesFromTheAnsweredBalance) {
  Account a = newAccount();
  Json synced = ledger(a.id, Json::array({entry(a.id, kCoin, 100, 0)}));
  post("add_asset_to_user", synced, a.token);
  const std::string user = std::to_string(a.id);
  std::vector<std::string> args = {"grant", "--user", user, "--asset", "6947", "--qty", "1000"};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay alive and unchanged until runAdmin()
  // returns.
  for (std::string& s : args) argv.push_back(s.data());
  ASSERT_EQ(runAdmin(cfg_, static_cast<int>(argv.size()), argv.data(), 0), 0);
  // The next login sends the same ledger: the device now holds what it was answered.
  ASSERT_EQ(balanceIn(post("add_asset_to_user", synced, a.token), kCoin), 1100);
  // It spends 30 of those 1100: qty is its balance, far from the seen 100.
  Http r =
      post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kCoin, 1070, 30)})), a.token);
  // Measured from the ledger last seen, 1070 - 100 would add 970 and give 2070. The device started
  // from the answered 1100, and 1100 - 30 is the 1070 it reports. The test above ends on the same
  // balance from a qty of 70, so the server has to tell which balance the device spent from.
  EXPECT_EQ(balanceIn(r, kCoin), 1070);
}

TEST_F(LedgerTest, StarRecountAndAnOlderLedger) {
  Account a = newAccount();
  post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kStar, 12, 0)})), a.token);
  // CorrectAmountOfStars sets qty to the recount.
  Http r =
      post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kStar, 10, 0)})), a.token);
  // qty fell from 12 to 10 with nothing spent. A drop without a matching rise in qty_used is
  // therefore a correction to follow, not an error.
  EXPECT_EQ(balanceIn(r, kStar), 10);
  post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kDice, 5, 3)})), a.token);
  // A restored, older ledger (qty_used went down) becomes the base and changes no balance.
  Http old =
      post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kDice, 9, 1)})), a.token);
  // qty_used went from 3 back to 1, which spending cannot do. Reading the entry as a difference
  // would add 9 - 5 = 4 dice and give 9.
  EXPECT_EQ(balanceIn(old, kDice), 5);
}

TEST_F(LedgerTest, EventCountersFeedTheWeeklyEventAndResetsCountAnew) {
  Account a = newAccount(), b = newAccount("d2");
  // The event exists before the first counter is posted, so the rolls below all fall within it.
  // Its prntId of 2 is what makes it the weekly one, and assetId names the counter it ranks by.
  std::int64_t eventId = withDb([&](Connection& c) {
    EventSpec e;
    e.name = "dice";
    e.localName = "تاس هفته";
    e.prntId = 2;
    e.assetId = kRolls;
    return createEvent(c, Calendar(), e, clock_.load());
  });
  post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kRolls, 4, 4)})), a.token);
  post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kRolls, 4, 4)})),
       a.token);  // again: nothing
  post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kRolls, 6, 6)})), a.token);
  // For a counter, a fall means it started again from zero, so the whole new value counts. An
  // older ledger of an ordinary balance, as in the test above, adds nothing.
  post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kRolls, 1, 1)})),
       a.token);  // reset, then 1
  post("add_asset_to_user", ledger(b.id, Json::array({entry(b.id, kRolls, 9, 9)})), b.token);
  Http board = get("get_weekly_leader_board", "user_id=" + std::to_string(a.id), a.token);
  ASSERT_EQ(board.status, 200) << board.body;
  const Json& rows = board.json["data"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["user_id"], b.id);
  EXPECT_EQ(rows[0]["cnt"], 9);
  EXPECT_EQ(rows[0]["rank"], 1);
  EXPECT_EQ(rows[1]["user_id"], a.id);
  // The four posts add 4, 0, 2 and 1.
  EXPECT_EQ(rows[1]["cnt"], 7);
  EXPECT_EQ(rows[1]["rank"], 2);
  (void)eventId;
}

TEST_F(LedgerTest, LedgerRefusesBadInputWithNothingChanged) {
  Account a = newAccount(), b = newAccount("d2");
  post("add_asset_to_user", ledger(a.id, Json::array({entry(a.id, kCoin, 5, 0)})), a.token);
  // The starting point is 5 coins. Several cases below ask for 9, so an entry applied before its
  // ledger was refused would show in the dump.
  std::string before = dump();
  // Another player's id is 403 and the rest are 400: no user_id, no data, an entry without
  // quantities, a negative qty_used, the same asset twice, an asset id given as text, an unknown
  // next_service, and entries that are not objects. The ledger is taken or refused as a whole.
  struct Case {
    Json body;
    int status;
  } cases[] = {
      {ledger(b.id, Json::array({entry(b.id, kCoin, 5, 0)})), 403},
      {Json{{"data", Json::array()}}, 400},
      {Json{{"user_id", a.id}}, 400},
      {ledger(a.id, Json::array({Json{{"asset_id", kCoin}}})), 400},
      {ledger(a.id, Json::array({entry(a.id, kCoin, 5, -1)})), 400},
      {ledger(a.id, Json::array({entry(a.id, kCoin, 9, 0), entry(a.id, kCoin, 9, 0)})), 400},
      {ledger(a.id, Json::array({Json{{"asset_id", "6947"}, {"qty", 1}, {"qty_used", 0}}})), 400},
      {ledger(a.id, Json::array({entry(a.id, kCoin, 9, 0)}), Json::array({"drop_tables"})), 400},
      {ledger(a.id, Json::array({1, 2})), 400},
  };
  for (const Case& c : cases) {
    Http r = post("add_asset_to_user", c.body, a.token);
    EXPECT_EQ(r.status, c.status) << c.body.dump();
    EXPECT_TRUE(r.json.contains("error")) << r.body;
  }
  EXPECT_EQ(dump(), before);
  // An asset the catalogue lacks is skipped, the rest applied.
  Http r = post("add_asset_to_user",
                ledger(a.id, Json::array({entry(a.id, 424242, 1, 0), entry(a.id, kCoin, 8, 0)})),
                a.token);
  EXPECT_EQ(balanceIn(r, kCoin), 8);
  // The reply names the ids it skipped, so an unknown asset is reported without costing the player
  // the rest of the ledger.
  EXPECT_EQ(r.json["skipped"], Json::array({424242}));
}

TEST_F(LedgerTest, MagicMachineProducesAndTheClaimIsNotCountedTwice) {
  Account a = newAccount();
  std::string q = "user_id=" + std::to_string(a.id);
  // A player without a machine gets an empty list, not an error.
  EXPECT_EQ(get("get_remain_timing_assets", q, a.token).json["data"]["asset_list"], Json::array());
  // The tutorial grants the machine: +1 "Magic Machine", posted with claim_timing_assets.
  Http grant = post("add_asset_to_user",
                    ledger(a.id, Json::array({entry(a.id, kMachine, 1, 0)}),
                           Json::array({"claim_timing_assets"})),
                    a.token);
  ASSERT_EQ(grant.status, 200) << grant.body;
  EXPECT_EQ(balanceIn(grant, kMachine), 1);
  // The claim rides on the very ledger that brings the machine. The round has only just begun, so
  // there is nothing to pay.
  EXPECT_EQ(grant.json["claimed"], Json::array());
  Http c1 = get("get_remain_timing_assets", q, a.token);
  const Json& list = c1.json["data"]["asset_list"];
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["cnt"], 0);
  // 28800 seconds is a round of eight hours. Start and end are given in UTC with Gregorian dates:
  // 22:13:20 plus eight hours is 06:13:20 the next day.
  EXPECT_DOUBLE_EQ(list[0]["remain_time"].get<double>(), 28800.0);
  EXPECT_EQ(list[0]["start_time"], "2023-11-14 22:13:20");
  EXPECT_EQ(list[0]["end_time"], "2023-11-15 06:13:20");
  // Exactly the length of a round, and well inside the day a token lasts, so the same token still
  // works.
  advance(8 * 3600);
  Http c2 = get("get_remain_timing_assets", q, a.token);
  std::map<std::int64_t, std::int64_t> ready;
  // Keyed by asset id, so the checks do not depend on the order of the list.
  for (const Json& x : c2.json["data"]["asset_list"]) ready[x["asset_id"]] = x["cnt"];
  EXPECT_EQ(ready[kCoin], 500);
  EXPECT_EQ(ready[kDice], 100);
  EXPECT_EQ(ready[kPin], 3);
  EXPECT_DOUBLE_EQ(c2.json["data"]["asset_list"][0]["remain_time"].get<double>(), 0.0);

  // The claim: the ledger as it is, with claim_timing_assets. Balances are not raised here...
  Http claim = post("add_asset_to_user",
                    ledger(a.id, Json::array({entry(a.id, kMachine, 1, 0)}),
                           Json::array({"claim_timing_assets"})),
                    a.token);
  // The claim ends the round and lists what was paid, yet the coins stay at 0 until the device
  // reports them.
  EXPECT_EQ(balanceIn(claim, kCoin), 0);
  EXPECT_EQ(claim.json["claimed"].size(), 3u);
  // ...the device's collect credits 500 coins through Increase, and its next ledger says so.
  Http after =
      post("add_asset_to_user",
           ledger(a.id, Json::array({entry(a.id, kMachine, 1, 0), entry(a.id, kCoin, 500, 0)})),
           a.token);
  // 500 and not 1000: had the claim credited the coins as well, this ledger would have added them
  // a second time.
  EXPECT_EQ(balanceIn(after, kCoin), 500);
  // A new round has started; claiming again at once pays nothing.
  Http c3 = get("get_remain_timing_assets", q, a.token);
  EXPECT_EQ(c3.json["data"]["asset_list"][0]["cnt"], 0);
  Http twice =
      post("add_asset_to_user",
           ledger(a.id, Json::array({entry(a.id, kMachine, 1, 0), entry(a.id, kCoin, 500, 0)}),
                  Json::array({"claim_timing_assets"})),
           a.token);
  // The new round has made nothing yet, so the repeated claim is accepted as a request but its
  // list is empty.
  EXPECT_EQ(twice.json["claimed"], Json::array());
}

TEST_F(LedgerTest, MachineUpgradeChangesWhatItMakes) {
  Account a = newAccount();
  // Level 1 has to be on record first, so that the next ledger reads as a spend of one machine.
  post("add_asset_to_user",
       ledger(a.id, Json::array({entry(a.id, kMachine, 1, 0)}),
              Json::array({"claim_timing_assets"})),
       a.token);
  // The upgrade message: LV2 +1, then "Magic Machine" −1 (qty is the new balance 0, qty_used 1).
  Http up =
      post("add_asset_to_user",
           ledger(a.id, Json::array({entry(a.id, kMachine, 0, 1), entry(a.id, kMachine2, 1, 0)}),
                  Json::array({"claim_timing_assets"})),
           a.token);
  // Both halves of the upgrade arrive in one ledger: the old machine goes from 1 with 0 used to 0
  // with 1 used, while the new one appears with 1.
  EXPECT_EQ(balanceIn(up, kMachine), 0);
  EXPECT_EQ(balanceIn(up, kMachine2), 1);
  // The list follows the machine the player now holds. If level 1 were still running its three
  // products would remain, and if both ran there would be more than four rows.
  Http c = get("get_remain_timing_assets", "user_id=" + std::to_string(a.id), a.token);
  EXPECT_EQ(c.json["data"]["asset_list"].size(), 4u);  // level 2 also makes tickets
}

}  // namespace
}  // namespace kalvor::server::testing
