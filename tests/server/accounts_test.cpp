// Accounts, login, profile, progress snapshot and recovery.
#include <fstream>
#include <sstream>

#include "server_fixture.h"

namespace kalvor::server::testing {
namespace {

using AccountsTest = ServerTest;

TEST_F(AccountsTest, BarePortAnswersTheProbe) {
  auto r = client_->Get("/");
  // The result is empty when no reply came, so the test has to stop here before r is dereferenced
  // below.
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

// Creates an account and checks the whole profile reply, then looks in the database for what the
// reply leaves out: the stored form of the password.
TEST_F(AccountsTest, CreateUserAnswersAProfileWithServerMadeNameAndCode) {
  Http c = post("create_user", createBody("device-1"));
  ASSERT_EQ(c.status, 200) << c.body;
  // A reference into c.json, so c must outlive every use of p.
  const Json& p = c.json["response"];
  // Every key of the game's profile record, in its order.
  std::vector<std::string> keys;
  // The comparison is ordered and the expected list is not alphabetical, so it passes only if Json
  // keeps keys in the order they were written.
  for (auto it = p.begin(); it != p.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "user_id", "username", "password", "name", "email", "mobile", "birth_date",
                      "regdate", "regtime", "last_login_date_time", "gender", "is_login",
                      "ref_code", "agent_ref_code", "status", "is_complete", "tutorial_level"}));
  EXPECT_GT(p["user_id"].get<int>(), 0);
  EXPECT_FALSE(p["username"].get<std::string>().empty());
  EXPECT_GE(p["ref_code"].get<std::string>().size(), 6u);
  EXPECT_EQ(p["password"], "");  // the password never comes back
  // A Solar Hijri date, 15 November 2023. A fixed value can hold here only because the server runs
  // on the test's clock and not on the real one.
  EXPECT_EQ(p["regdate"], "1402/08/24");
  // Only the length is checked: eight characters, as in 01:02:03.
  EXPECT_EQ(p["regtime"].get<std::string>().size(), 8u);
  EXPECT_EQ(p["gender"], -1);
  EXPECT_EQ(p["status"], 1);
  // Stored as a libsodium hash, never as text.
  std::string hash =
      withDb([](Connection& c) { return c.exec("SELECT password_hash FROM users").rows[0].s(0); });
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(hash.find("device-1"), std::string::npos);
}

TEST_F(AccountsTest, TwoAccountsGetDifferentNamesAndCodes) {
  Account a = newAccount("d1"), b = newAccount("d2");
  EXPECT_NE(a.id, b.id);
  EXPECT_NE(a.username, b.username);
  EXPECT_NE(a.profile["ref_code"], b.profile["ref_code"]);
}

// The second sign-up passes the inviter's code. The effect is then read from the inviter's side,
// as a balance, and not from the new account alone.
TEST_F(AccountsTest, ReferralCodeCountsARecruiteeForTheInviter) {
  Account inviter = newAccount("d1");
  Account friendAcc = newAccount("d2", inviter.profile["ref_code"].get<std::string>());
  EXPECT_EQ(friendAcc.profile["agent_ref_code"], inviter.profile["ref_code"]);
  // The inviter uploads an empty ledger just to get a reply that balanceIn can read. No row
  // reports a recruitee, so the 1 must come from the friend's sign-up.
  Http sync = post("add_asset_to_user", ledger(inviter.id, Json::array()), inviter.token);
  EXPECT_EQ(balanceIn(sync, kRecruitee), 1);
  // An unknown code fails the creation, so the game shows its referral error box.
  Http bad = post("create_user", createBody("d3", "NOSUCH"));
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.json["error"], "agent_ref_code not found");
}

// The bodies go from text that is no JSON, through a wrong outer shape and a "data" of the wrong
// type, to single bad fields: an empty password, a numeric one and a gender given as a word.
TEST_F(AccountsTest, CreateUserRefusesBadBodies) {
  for (const std::string& body :
       {std::string("not json"), std::string("[]"), std::string("{}"),
        std::string(R"({"data":[]})"), std::string(R"({"data":{"password":""}})"),
        std::string(R"({"data":{"password":5}})"),
        std::string(R"({"data":{"password":"x","gender":"male"}})")}) {
    // Taken anew for each body, so a failure names the body that changed the database.
    std::string before = dump();
    Http r = post("create_user", body);
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_TRUE(r.json.is_object() && r.json.contains("error")) << r.body;
    // A refused creation must leave no trace, not even a half-made account.
    EXPECT_EQ(dump(), before) << body;
  }
}

// Logs in with the device password, then compares the tokens of the reply with the rows of the
// tokens table.
TEST_F(AccountsTest, TokenAnswersAccessAndRefreshStoredAsHashes) {
  Account a = newAccount("device-1");
  Http t =
      post("token", Json{{"username", a.username}, {"password", "device-1"}, {"version", "15"}});
  ASSERT_EQ(t.status, 200);
  std::string access = t.json["access"], refresh = t.json["refresh"];
  EXPECT_EQ(access.size(), 64u);
  EXPECT_NE(access, refresh);
  // Joins every row into one string, so that one search covers all stored tokens of both kinds.
  std::string tokens = withDb([](Connection& c) {
    std::string all;
    for (const Row& r : c.exec("SELECT hash, kind FROM tokens").rows) all += r.s(0) + r.s(1) + ";";
    return all;
  });
  // Both checks are needed: the missing raw token alone would also pass on an empty table, and the
  // digest shows that the row for this token is there.
  EXPECT_EQ(tokens.find(access), std::string::npos);
  EXPECT_NE(tokens.find(sha256Hex(access)), std::string::npos);
  // The recovery login sends no "version" key.
  EXPECT_EQ(post("token", Json{{"username", a.username}, {"password", "device-1"}}).status, 200);
}

// Wrong password, unknown user, missing fields, wrong types and text that is no JSON must all end
// in the same phrase, so the reply does not tell which part was wrong.
TEST_F(AccountsTest, EveryTokenRefusalCarriesThePhrase) {
  Account a = newAccount("device-1");
  for (const std::string& body :
       {Json{{"username", a.username}, {"password", "wrong"}}.dump(),
        Json{{"username", "nobody"}, {"password", "device-1"}}.dump(), std::string("{}"),
        std::string("garbage"), Json{{"username", 5}, {"password", true}}.dump(),
        Json{{"username", a.username}}.dump()}) {
    Http r = post("token", body);
    // Only a lower bound, because the phrase is what counts here and the exact code may differ
    // between a malformed body and wrong credentials.
    EXPECT_GE(r.status, 400) << body;
    EXPECT_NE(r.body.find("No active account found with the given credentials"), std::string::npos)
        << body;
    // "access" is the key under which a successful reply carries its token, so it must not turn up
    // in a refusal.
    EXPECT_EQ(r.body.find("access"), std::string::npos) << body;
  }
}

// Ten failures, then the right password: it must fail while the lock holds and work again once the
// clock has moved on.
TEST_F(AccountsTest, RepeatedWrongPasswordsLockTheLoginForAWhile) {
  Account a = newAccount("device-1");
  for (int k = 0; k < 10; ++k) post("token", Json{{"username", a.username}, {"password", "wrong"}});
  // The eleventh attempt carries the correct password, so a 401 here can only come from the lock.
  Http locked = post("token", Json{{"username", a.username}, {"password", "device-1"}});
  EXPECT_EQ(locked.status, 401);
  EXPECT_NE(locked.body.find("No active account found with the given credentials"),
            std::string::npos);
  // Moves the test clock by 960 seconds instead of waiting. The test asks only that the lock is
  // over by then, not how long it lasts exactly.
  advance(16 * 60);
  EXPECT_EQ(post("token", Json{{"username", a.username}, {"password", "device-1"}}).status, 200);
}

// Covers the stored form of an address and the rule that two accounts cannot share one. The first
// address is sent in mixed case, the second account sends it in lower case, and the two must
// collide.
TEST_F(AccountsTest, UpdUserSetsNameAndEmailAndRefusesADuplicate) {
  Account a = newAccount("d1"), b = newAccount("d2");
  Json body = {{"data",
                {{"user_id", a.id},
                 {"name", "سارا"},
                 {"email", "Sara@Example.com"},
                 {"mobile", ""},
                 {"birth_date", ""}}}};
  Http r = post("upd_user", body, a.token, "PUT");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["response"]["name"], "سارا");
  // The address comes back in lower case, which is the form the duplicate check below runs into.
  EXPECT_EQ(r.json["response"]["email"], "sara@example.com");
  std::string before = dump();
  Json dup = {{"data",
               {{"user_id", b.id},
                {"name", "x"},
                {"email", "sara@example.com"},
                {"mobile", ""},
                {"birth_date", ""}}}};
  Http d = post("upd_user", dup, b.token, "PUT");
  EXPECT_EQ(d.status, 400);
  EXPECT_NE(d.body.find("user email is duplicated"), std::string::npos);
  // The refused request also carried the name "x". An equal dump shows that no part of it was
  // kept.
  EXPECT_EQ(dump(), before);
  // The same address again for its own account is no duplicate.
  EXPECT_EQ(post("upd_user", body, a.token, "PUT").status, 200);
}

// Builds a progress upload for the given user. Most settings are JSON held as text, while the
// profile is a nested object. Its password is a marker that tests can search for in replies and in
// the database, and its email is a parameter because the server checks it against other accounts.
Json snapshot(std::int64_t user, const std::string& email) {
  Json profile = {{"response",
                   {{"user_id", user},
                    {"username", "u"},
                    {"password", "device-secret"},
                    {"name", "n"},
                    {"email", email}}}};
  return {{"id", 0},
          {"user_id", user},
          {"current_stair_number", 0},
          {"current_tower_number", 0},
          {"current_point_on_map_number", 0},
          {"tutorial_is_complete", 0},
          {"tutorial_level", 0},
          {"tutorial_step", 0},
          {"other_settings",
           {{"profile", profile},
            {"inventory", R"({"data":[]})"},
            {"unbalancedData", R"({"data":[{"user_id":1,"asset_id":6947,"qty":5,"qty_used":0}]})"},
            {"map", "{}"},
            {"progress", "{}"},
            {"vocabPass", ""},
            {"wakpad", ""},
            {"tutorial", R"({"tutorialPhase":12})"},
            {"thePlayerVoted", 1}}},
          {"reg_date_g", nullptr},
          {"reg_date_j", nullptr}};
}

// Uploads a snapshot and downloads it again. The settings must return unchanged, with two
// exceptions: the password inside the profile is blanked and the empty date is filled in.
TEST_F(AccountsTest, ProgressSnapshotRoundTripsWithoutTheDevicePassword) {
  Account a = newAccount("d1");
  Http up = post("user_game_progress", snapshot(a.id, ""), a.token);
  ASSERT_EQ(up.status, 200) << up.body;
  Http down = get("user_game_progress", "user_id=" + std::to_string(a.id), a.token);
  ASSERT_EQ(down.status, 200) << down.body;
  const Json& s = down.json["response"];
  EXPECT_EQ(s["user_id"], a.id);
  // The setting went up as a string and must come back as the same string, not as a parsed object.
  EXPECT_EQ(s["other_settings"]["tutorial"], R"({"tutorialPhase":12})");
  EXPECT_EQ(s["other_settings"]["thePlayerVoted"], 1);
  // The key stays in the profile and only its value is emptied, so the shape the game reads is the
  // same.
  EXPECT_EQ(s["other_settings"]["profile"]["response"]["password"], "");
  // The upload sent null here, so this date was set by the server.
  EXPECT_EQ(s["reg_date_j"], "1402/08/24");
  EXPECT_EQ(down.body.find("device-secret"), std::string::npos);
  // Searching the whole dump also catches a copy kept in some other table or column.
  EXPECT_EQ(dump().find("device-secret"), std::string::npos);
}

// The address inside a snapshot's profile falls under the same duplicate rule as upd_user, so an
// upload is no way round it.
TEST_F(AccountsTest, ProgressUploadRefusesAnEmailOfAnotherAccount) {
  Account a = newAccount("d1"), b = newAccount("d2");
  post("upd_user", Json{{"data", {{"user_id", a.id}, {"name", "a"}, {"email", "a@x.ir"}}}}, a.token,
       "PUT");
  Http r = post("user_game_progress", snapshot(b.id, "a@x.ir"), b.token);
  EXPECT_EQ(r.status, 400);
  EXPECT_NE(r.body.find("user email is duplicated"), std::string::npos);
  // The second account had no snapshot before, so 404 shows that the refused upload was not
  // stored.
  EXPECT_EQ(get("user_game_progress", "user_id=" + std::to_string(b.id), b.token).status, 404);
}

// Reads the newest recovery code from the outbox log in the server's data folder. The result is
// empty if the file or the marker is missing, so callers that need a code should check its length.
std::string lastCode(const std::string& dataDir) {
  std::ifstream in(dataDir + "/outbox.log");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  // rfind takes the last marker, since a test may ask for several codes. With the marker at 40,
  // the code is the eight characters from 46, as "code: " is six long.
  auto at = text.rfind("code: ");
  return at == std::string::npos ? std::string() : text.substr(at + 6, 8);
}

// Walks the whole recovery: set an address, upload progress, ask for a code, confirm it, log in
// with what the confirmation returned and download the progress. After that the old credentials
// and the used code must fail.
TEST_F(AccountsTest, RecoveryByMailedCodeRestoresTheAccount) {
  Account a = newAccount("old-device");
  post("upd_user", Json{{"data", {{"user_id", a.id}, {"name", "Sara"}, {"email", "sara@x.ir"}}}},
       a.token, "PUT");
  // Gives the account something to restore, which the download after the new login looks for.
  post("user_game_progress", snapshot(a.id, "sara@x.ir"), a.token);

  Http req = post("recover_user_req", Json{{"data", {{"user_email", "sara@x.ir"}}}});
  ASSERT_EQ(req.status, 200) << req.body;
  EXPECT_EQ(req.body.find("error"), std::string::npos);
  std::string code = lastCode(dir_.path());
  ASSERT_EQ(code.size(), 8u);
  // The request must leave exactly one row in the outbox table, beside the text in the log file.
  EXPECT_EQ(
      withDb([](Connection& c) { return c.exec("SELECT COUNT(*) FROM outbox").rows[0].i(0); }), 1);

  Http conf = post("recover_user_confirm",
                   Json{{"data", {{"user_email", "sara@x.ir"}, {"confirm_code", code}}}});
  ASSERT_EQ(conf.status, 200) << conf.body;
  EXPECT_EQ(conf.body.find("error"), std::string::npos);
  const Json& d = conf.json["data"];
  for (const char* k : {"user_id", "name", "email", "mobile", "birth_date", "regdate", "gender",
                        "ref_code", "agent_ref_code", "status", "confirm_code", "regtime"}) {
    EXPECT_TRUE(d.contains(k)) << k;
  }
  EXPECT_EQ(d["user_id"], a.id);
  EXPECT_EQ(d["name"], a.username);  // the login name, not the display name
  EXPECT_EQ(d["confirm_code"], code);

  // 12.2 step 7: user name "name", password the code, no version.
  std::string token = login(d["name"], d["confirm_code"]);
  ASSERT_FALSE(token.empty());
  Http down = get("user_game_progress", "user_id=" + std::to_string(a.id), token);
  EXPECT_EQ(down.status, 200);
  // From now on the code is the password; the old device's password and token are over.
  EXPECT_EQ(post("token", Json{{"username", a.username}, {"password", "old-device"}}).status, 401);
  // This token was issued before the recovery, so the 401 shows that confirming a code also ends
  // sessions that were already open.
  EXPECT_EQ(get("get_all_asset_info", "", a.token).status, 401);
  // A code works once.
  Http again = post("recover_user_confirm",
                    Json{{"data", {{"user_email", "sara@x.ir"}, {"confirm_code", code}}}});
  EXPECT_NE(again.body.find("confirm code not valid"), std::string::npos);
}

// Each failure must carry both its own phrase and the word "error". The cases are an unknown
// address on both endpoints, a code that was never requested, and malformed bodies.
TEST_F(AccountsTest, RecoveryFailuresCarryTheirPhrasesAndTheWordError) {
  Account a = newAccount("d1");
  post("upd_user", Json{{"data", {{"user_id", a.id}, {"name", "x"}, {"email", "me@x.ir"}}}},
       a.token, "PUT");
  Http none = post("recover_user_req", Json{{"data", {{"user_email", "other@x.ir"}}}});
  EXPECT_EQ(none.status, 404);
  EXPECT_NE(none.body.find("email not found"), std::string::npos);
  EXPECT_NE(none.body.find("error"), std::string::npos);
  Http noneConfirm = post("recover_user_confirm",
                          Json{{"data", {{"user_email", "other@x.ir"}, {"confirm_code", "1"}}}});
  EXPECT_NE(noneConfirm.body.find("email not found"), std::string::npos);
  EXPECT_NE(noneConfirm.body.find("error"), std::string::npos);
  // The address exists but no code was asked for, so even a well-formed one has nothing to match.
  Http noCode = post("recover_user_confirm",
                     Json{{"data", {{"user_email", "me@x.ir"}, {"confirm_code", "12345678"}}}});
  EXPECT_NE(noCode.body.find("confirm code not valid"), std::string::npos);
  EXPECT_NE(noCode.body.find("error"), std::string::npos);
  // A body without "data", text that is no JSON and an address of the wrong type, each sent to
  // both endpoints: six requests in all.
  for (const char* body : {"{}", "nope", R"({"data":{"user_email":5}})"}) {
    for (const char* ep : {"recover_user_req", "recover_user_confirm"}) {
      Http r = post(ep, std::string(body));
      EXPECT_EQ(r.status, 400) << ep << body;
      EXPECT_NE(r.body.find("error"), std::string::npos) << ep << body;
    }
  }
}

// Three codes are requested in turn: the first is used up by wrong guesses, the second grows too
// old and the third succeeds in Persian digits. That success also shows that neither earlier
// failure shuts the account out of recovery.
TEST_F(AccountsTest, WrongCodesAreLimitedAndCodesExpire) {
  Account a = newAccount("d1");
  post("upd_user", Json{{"data", {{"user_id", a.id}, {"name", "x"}, {"email", "me@x.ir"}}}},
       a.token, "PUT");
  post("recover_user_req", Json{{"data", {{"user_email", "me@x.ir"}}}});
  std::string code = lastCode(dir_.path());
  for (int k = 0; k < 5; ++k) {
    Http r = post("recover_user_confirm",
                  Json{{"data", {{"user_email", "me@x.ir"}, {"confirm_code", "00000000"}}}});
    EXPECT_NE(r.body.find("confirm code not valid"), std::string::npos);
  }
  // Five wrong codes burn the right one too.
  Http late = post("recover_user_confirm",
                   Json{{"data", {{"user_email", "me@x.ir"}, {"confirm_code", code}}}});
  EXPECT_NE(late.body.find("confirm code not valid"), std::string::npos);

  post("recover_user_req", Json{{"data", {{"user_email", "me@x.ir"}}}});
  std::string second = lastCode(dir_.path());
  // The second code has had no wrong guess, so its refusal comes from the 960 seconds that pass
  // here.
  advance(16 * 60);
  Http expired = post("recover_user_confirm",
                      Json{{"data", {{"user_email", "me@x.ir"}, {"confirm_code", second}}}});
  EXPECT_NE(expired.body.find("confirm code not valid"), std::string::npos);

  // Persian digits typed on a phone read as the code.
  post("recover_user_req", Json{{"data", {{"user_email", "me@x.ir"}}}});
  std::string third = lastCode(dir_.path()), persian;
  // The Persian digits U+06F0 to U+06F9 are the bytes DB B0 to DB B9 in UTF-8. For '7' the second
  // byte is B0 + 7 = B7, which gives U+06F7.
  for (char ch : third) persian += std::string("\xDB") + static_cast<char>(0xB0 + (ch - '0'));
  Http ok = post("recover_user_confirm",
                 Json{{"data", {{"user_email", "me@x.ir"}, {"confirm_code", persian}}}});
  EXPECT_EQ(ok.status, 200) << ok.body;
  // The reply holds the code in ASCII digits, whatever was typed. This matters because the game
  // logs in with this value as the password.
  EXPECT_EQ(ok.json["data"]["confirm_code"], third);
}

// The clock is not moved, so all six requests fall in the same hour: five pass and the sixth gets
// 429.
TEST_F(AccountsTest, RecoveryRequestsAreLimitedPerHour) {
  Account a = newAccount("d1");
  post("upd_user", Json{{"data", {{"user_id", a.id}, {"name", "x"}, {"email", "me@x.ir"}}}},
       a.token, "PUT");
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(post("recover_user_req", Json{{"data", {{"user_email", "me@x.ir"}}}}).status, 200);
  Http r = post("recover_user_req", Json{{"data", {{"user_email", "me@x.ir"}}}});
  EXPECT_EQ(r.status, 429);
  EXPECT_NE(r.body.find("error"), std::string::npos);
}

// Both the name and the address contain the forbidden word, so a plain copy of them into a success
// reply would break the rule.
TEST_F(AccountsTest, SuccessRepliesNeverCarryTheWordErrorFromPlayerText) {
  Account a = newAccount("d1");
  post("upd_user",
       Json{{"data", {{"user_id", a.id}, {"name", "Error Raised"}, {"email", "error@x.ir"}}}},
       a.token, "PUT");
  post("recover_user_req", Json{{"data", {{"user_email", "error@x.ir"}}}});
  Http conf =
      post("recover_user_confirm",
           Json{{"data", {{"user_email", "error@x.ir"}, {"confirm_code", lastCode(dir_.path())}}}});
  ASSERT_EQ(conf.status, 200) << conf.body;
  // Searches the raw body, before parsing. Together with the next check it means the word has to
  // be written with a JSON escape, for instance with its first letter as U+0065, which a parser
  // turns back into the same text.
  EXPECT_EQ(conf.body.find("error"), std::string::npos);
  EXPECT_EQ(conf.json["data"]["email"], "error@x.ir");  // the same value once parsed
  // The confirmation ended the old token, so the leader board needs a new login with the returned
  // name and code.
  std::string token = login(conf.json["data"]["name"], conf.json["data"]["confirm_code"]);
  Http board = get("get_total_winner_leader_board", "user_id=" + std::to_string(a.id), token);
  EXPECT_EQ(board.body.find("Error Raised"), std::string::npos);
  EXPECT_EQ(board.json["data"][0]["profile_name"], "Error Raised");
}

// Replaces the mail command with a shell script that writes its first argument to one file and its
// standard input to another, then compares both with what was requested.
TEST_F(AccountsTest, MailCommandReceivesTheRecipientAndTheMail) {
  // The command is changed while the server is down, so that start() brings it up with the new
  // setting.
  stop();
  // After sh -c the first word, "mailer", becomes $0, so an address appended to the command
  // arrives as $1. The mail itself is read by cat from standard input.
  cfg_.mailCommand =
      "sh -c 'echo \"$1\" > " + dir_.path() + "/to; cat > " + dir_.path() + "/mail' mailer";
  start();
  Account a = newAccount("d1");
  // The apostrophe is deliberate test data: put into a shell command without quoting, it would
  // open a string and the address would not arrive whole.
  post("upd_user", Json{{"data", {{"user_id", a.id}, {"name", "x"}, {"email", "o'neil@x.ir"}}}},
       a.token, "PUT");
  ASSERT_EQ(post("recover_user_req", Json{{"data", {{"user_email", "o'neil@x.ir"}}}}).status, 200);
  // The files are read right after the reply, so the server has to finish the command before it
  // answers.
  std::ifstream to(dir_.path() + "/to"), mail(dir_.path() + "/mail");
  std::stringstream t, m;
  t << to.rdbuf();
  m << mail.rdbuf();
  // The newline comes from echo, not from the address.
  EXPECT_EQ(t.str(), "o'neil@x.ir\n");
  EXPECT_NE(m.str().find(lastCode(dir_.path())), std::string::npos);
  // sent_at must be set once the command has run, and for this one mail only.
  EXPECT_EQ(withDb([](Connection& c) {
              return c.exec("SELECT COUNT(*) FROM outbox WHERE sent_at IS NOT NULL").rows[0].i(0);
            }),
            1);
}

}  // namespace
}  // namespace kalvor::server::testing
