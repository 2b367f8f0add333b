/*
 * Checks ServiceManager's requests, picture cache, connection probes and address parsing against
 * an HTTP server run inside the test process. The fixture's handlers run on server threads and
 * note each recorded request in a shared, locked record. The manager's routines move only when the
 * test steps the loop, so a test starts a routine, steps frames until a callback or flag shows the
 * end, then compares the callback's result with the record and the captured log. The last two
 * tests need no fixture: one calls the address parser directly, the other lets a whole game build
 * the manager.
 */
#include "game/online/service_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/loopback_server.h"
#include "engine/temp_dir.h"
#include "game/testing/game_driver.h"

// The resolver headers under httplib.h still define an old DELETE macro.
#undef DELETE

namespace kalvor {
namespace {

using engine::test_support::LoopbackServer;

engine::Image picture() {
  engine::Image img;
  img.width = 2;
  img.height = 3;
  // Four bytes a pixel, so 2 x 3 pixels need 24; the buffer has to agree with width and height for
  // the encoder.
  img.rgba.assign(2 * 3 * 4, 0x7f);
  return img;
}

// What the server saw, written on its threads.
struct Seen {
  // Guards `lines`, which server threads append to while the test thread may read; `pictures` is
  // atomic so it can be read without the lock.
  std::mutex m;
  std::vector<std::string>
      lines;  // method + " " + path + "|" + Content-Type + "|" + Authorization + "|" + body
  std::atomic<int> pictures{0};
  void add(const httplib::Request& req) {
    std::lock_guard lock(m);
    // `req.path` leaves out the query string, so a handler that cares about parameters has to
    // check them itself. A header that was not sent reads as empty and leaves two bars side by
    // side.
    lines.push_back(req.method + " " + req.path + "|" + req.get_header_value("Content-Type") + "|" +
                    req.get_header_value("Authorization") + "|" + req.body);
  }
  // Returns a copy made under the lock, so the caller can walk it while requests still arrive.
  std::vector<std::string> all() {
    std::lock_guard lock(m);
    return lines;
  }
};

struct ServiceManagerTest : ::testing::Test {
  ServiceManagerTest()
      : server([this](httplib::Server& s) { routes(s); }, 7000),
        service(loop, {"http://" + server.host(), "", dir.path()}) {
    service.http().setPumpWaitMillis(5);
  }

  // Paths match as a whole: the GET routes have no trailing slash, the POST and PUT ones do. A
  // request built with the wrong ending finds no route and gets a 404 instead of the recorded "ok"
  // reply.
  void routes(httplib::Server& s) {
    auto record = [this](const httplib::Request& req, httplib::Response& res) {
      seen.add(req);
      // Echoing the method lets a test tell from the reply alone which route answered.
      res.set_content("ok " + req.method, "text/plain");
    };
    s.Get("/api/get_all_asset_info", record);
    s.Post("/api/create_user/", record);
    s.Put("/api/upd_user/", record);
    s.Post("/api/token/", [this](const httplib::Request& req, httplib::Response& res) {
      seen.add(req);
      res.set_content(R"({"refresh":"rtok-secret","access":"atok-secret"})", "application/json");
    });
    s.Get("/api/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("x", "text/plain");
    });
    s.Get("/api/slow", [this](const httplib::Request&, httplib::Response& res) {
      // Holds the server thread until the test opens the gate, so the reply cannot arrive before
      // then.
      server.gate().wait();
      res.set_content("late", "text/plain");
    });
    s.Get("/api/get_file_info_by_id", [this](const httplib::Request& req, httplib::Response& res) {
      seen.add(req);
      ++seen.pictures;
      // Both parameters must be right to get a picture. Any other id, or a missing is_download=1,
      // gets plain text with a success status, so the manager has to judge the body and not the
      // status.
      if (req.get_param_value("file_id") == "31" && req.get_param_value("is_download") == "1") {
        const auto png = engine::encodePng(picture());
        res.set_content(std::string(png->begin(), png->end()), "image/png");
      } else {
        res.set_content("not a picture", "text/plain");
      }
    });
    s.Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("server", "text/plain");
    });
    s.Get("/down", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    s.Get("/refused", [](const httplib::Request&, httplib::Response& res) { res.status = 400; });
  }

  // An address with nothing on port 7000: a server's, once it is gone.
  static std::string closedHost() {
    // The host is copied into the result before `gone` is destroyed on return; from then on
    // nothing of it listens there.
    LoopbackServer gone([](httplib::Server&) {}, 7000);
    return "http://" + gone.host();
  }

  // Starts a request and steps frames until its callback ran (bounded).
  std::optional<std::string> request(std::string service, std::string body, RequestMethod m,
                                     bool token) {
    std::optional<std::string> got;
    loop.start(this->service.DoRequest(
                   service, body, m, [&](const std::string& text) { got = text; }, token),
               owner);
    // After 600 frames without a callback the result stays empty, so the caller's comparison fails
    // instead of the test hanging.
    loop.runUntil([&] { return got.has_value(); }, 600);
    return got;
  }

  // Declaration order matters. The server's handlers write to `seen`, and `service` is built from
  // the loop, the server's host and the directory, so those come first. Destruction runs
  // backwards: `owner` goes first, then the service, while the loop and server still exist.
  Seen seen;
  engine::test_support::TempDir dir;
  LoopbackServer server;
  engine::Loop loop;
  ServiceManager service;
  engine::OwnerToken owner;
};

TEST_F(ServiceManagerTest, AddressesMethodsAndHeaders) {
  engine::log::Capture log;
  // The refresh token comes first and the access token second; only "abc" shows up in the
  // Authorization header.
  service._token = Token{"r", "abc"};
  EXPECT_EQ(request("get_all_asset_info", "", RequestMethod::GET, true), "ok GET");
  // The non-ASCII name checks that the UTF-8 body arrives byte for byte.
  EXPECT_EQ(request("create_user", R"({"data":{"name":"نام"}})", RequestMethod::POST, false),
            "ok POST");
  EXPECT_EQ(request("upd_user", "{}", RequestMethod::PUT, true), "ok PUT");
  const std::string base = "http://" + server.host() + ":7000/api/";
  // A GET address ends in "?" even when the query is empty, while a POST address ends in a slash.
  EXPECT_TRUE(log.contains("called (get): " + base + "get_all_asset_info?"));
  EXPECT_TRUE(log.contains("Called (post) : " + base + "create_user/"));
  EXPECT_TRUE(log.contains("get_all_asset_info Response : ok GET"));
  const std::string json = "application/json;charset=utf-8";
  // The order is fixed because `request` waits for each reply before the next call. The GET has no
  // content type, and the POST sent with token = false has no Authorization.
  EXPECT_EQ(seen.all(), (std::vector<std::string>{
                            "GET /api/get_all_asset_info||Bearer abc|",
                            "POST /api/create_user/|" + json + "||" + R"({"data":{"name":"نام"}})",
                            "PUT /api/upd_user/|" + json + "|Bearer abc|{}"}));
  EXPECT_EQ(ServiceManager::refrence, &service);
}

TEST_F(ServiceManagerTest, SecretsNeverReachTheLog) {
  engine::log::Capture log;
  // The caller still gets the full reply with both tokens; only the log must leave them out.
  EXPECT_EQ(
      request("token", R"({"username":"u","password":"device-pass"})", RequestMethod::POST, false),
      R"({"refresh":"rtok-secret","access":"atok-secret"})");
  service._token = Token{"rtok-secret", "atok-secret"};
  request("get_all_asset_info", "", RequestMethod::GET, true);
  // Without this check an empty log would let the loop below pass without testing anything.
  ASSERT_FALSE(log.lines().empty());
  for (const std::string& line : log.lines())
    for (const char* secret : {"device-pass", "rtok-secret", "atok-secret"})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST_F(ServiceManagerTest, TokenLessRequestsAndDeleteMakeNoRequest) {
  std::vector<std::string> got;
  auto keep = [&](const std::string& t) { got.push_back(t); };
  // Answered at once, before any frame.
  loop.start(service.DoRequest("get_all_asset_info", "", RequestMethod::GET, keep, true), owner);
  // Starting a routine runs it up to its first wait, so a request that lacks its token has already
  // called back when `start` returns.
  EXPECT_EQ(got, std::vector<std::string>{"Error Raised"});
  auto del =
      loop.start(service.DoRequest("create_user", "{}", RequestMethod::DELETE, keep, false), owner);
  // DELETE also ends inside `start`, but without a callback, which is why `got` still holds one
  // entry below.
  EXPECT_FALSE(del.running());
  // Gives a request sent by mistake the frames to reach the server before the record is checked.
  loop.runFrames(30);
  EXPECT_EQ(got.size(), 1u);
  EXPECT_TRUE(seen.all().empty());
  EXPECT_EQ(service.http().inFlight(), 0u);
}

TEST_F(ServiceManagerTest, ErrorStatusBodyAndTransportFailures) {
  // A 404 is still a reply: its body goes to the callback as it is, without the error prefix that
  // a transport failure gets.
  EXPECT_EQ(request("missing", "", RequestMethod::GET, false), "x");
  engine::Loop otherLoop;
  ServiceManager unreachable(otherLoop, {closedHost(), "", {}});
  unreachable.http().setPumpWaitMillis(5);
  std::optional<std::string> got;
  engine::log::Capture log;
  otherLoop.start(unreachable.DoRequest(
      "token", "{}", RequestMethod::POST, [&](const std::string& t) { got = t; }, false));
  otherLoop.runUntil([&] { return got.has_value(); }, 600);
  ASSERT_TRUE(got.has_value());
  // Finding the prefix at position 0 means "starts with"; the text after it depends on the
  // transport error and is left open.
  EXPECT_EQ(got->rfind("Error Raised =>", 0), 0u) << *got;
  EXPECT_TRUE(log.contains("Service URL : "));
}

TEST_F(ServiceManagerTest, TimeOutAfterTenSecondsOfLoopTime) {
  service.http().setPumpWaitMillis(0);  // the server holds back: no reply can come
  engine::log::Capture log;
  std::optional<std::string> got;
  loop.start(service.DoRequest(
                 "slow", "", RequestMethod::GET, [&](const std::string& t) { got = t; }, false),
             owner);
  // The limit lies between the two runs: 9.9 s is still waiting, 9.9 + 0.2 = 10.1 s is past ten.
  loop.runFor(9.9);
  EXPECT_FALSE(got.has_value());
  loop.runFor(0.2);
  EXPECT_EQ(got, "Error Raised =>Request timeout");
  EXPECT_TRUE(log.contains("connection is weak or interrupted"));
}

TEST_F(ServiceManagerTest, StoppingTheRoutineCancelsTheCallback) {
  int calls = 0;
  {
    // Stands for a screen that closes: leaving the block destroys the owner, which stops the
    // routine while its request is in flight.
    engine::OwnerToken screen;
    loop.start(service.DoRequest(
                   "slow", "", RequestMethod::GET, [&](const std::string&) { ++calls; }, false),
               screen);
    loop.runFrames(2);
    EXPECT_EQ(service.http().inFlight(), 1u);
  }
  loop.runFrames(2);
  EXPECT_EQ(service.http().inFlight(), 0u);
  // Opened only after the cancellation, so the late reply becomes possible and the 30 frames would
  // show a callback that had survived.
  server.gate().open();
  loop.runFrames(30);
  EXPECT_EQ(calls, 0);
}

TEST_F(ServiceManagerTest, PictureZeroOrWithoutTokenNeverCallsBack) {
  int calls = 0;
  auto count = [&](const engine::Image&) { ++calls; };
  service._token = Token{"r", "abc"};
  auto zero = loop.start(service.LoadImage(0, count), owner);
  // Id 0 takes one frame to end even with a token held, whereas the missing token below ends the
  // routine inside `start`.
  EXPECT_TRUE(zero.running());  // ends after one frame
  loop.runFrames(1);
  EXPECT_FALSE(zero.running());
  service._token.reset();
  auto none = loop.start(service.LoadImage(31, count), owner);
  EXPECT_FALSE(none.running());
  service._token = Token{"r", "abc"};
  auto bad = loop.start(service.LoadImage(32, count), owner);  // a body that is no picture
  loop.runUntil([&] { return !bad.running(); }, 600);
  EXPECT_EQ(calls, 0);
  // Only id 32 reached the server; id 0 and the request without a token were dropped before
  // sending.
  EXPECT_EQ(seen.pictures.load(), 1);
}

TEST_F(ServiceManagerTest, CachedPictureIsFetchedOnceThenReadFromItsFile) {
  service._token = Token{"r", "abc"};
  std::vector<engine::Image> shown;
  auto show = [&](const engine::Image& img) { shown.push_back(img); };
  auto first = loop.start(service.ShowServerPicture(PictureFolder::EventsPic, 31, show), owner);
  loop.runUntil([&] { return !first.running(); }, 600);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].width, 2);
  EXPECT_EQ(shown[0].height, 3);
  // The stored file's name is the bare id, with no extension.
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "EventsPic" / "31"));
  EXPECT_EQ(seen.all().back(), "GET /api/get_file_info_by_id||Bearer abc|");

  // The second showing reads the file, at once, with no request.
  loop.start(service.ShowServerPicture(PictureFolder::EventsPic, 31, show), owner);
  // No frame was stepped since `start`, so the picture must have come from the file within that
  // call.
  ASSERT_EQ(shown.size(), 2u);
  // PNG is lossless, so the pixels read back from disk must equal the fetched ones exactly.
  EXPECT_EQ(shown[1].rgba, shown[0].rgba);
  EXPECT_EQ(seen.pictures.load(), 1);

  // Another folder is another cache; a body that is no picture stores nothing.
  auto other = loop.start(service.ShowServerPicture(PictureFolder::AssetsPic, 32, show), owner);
  loop.runUntil([&] { return !other.running(); }, 600);
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "AssetsPic" / "32"));
}

TEST_F(ServiceManagerTest, ADamagedStoredPictureIsFetchedAgainAndReplaced) {
  service._token = Token{"r", "abc"};
  // The folder is made by hand because no fetch has created it yet. The braces below close the
  // stream, so the damaged content is on disk before the manager looks for it.
  std::filesystem::create_directories(dir.path() / "AssetsPic");
  { std::ofstream(dir.path() / "AssetsPic" / "31") << "half a png"; }
  std::vector<engine::Image> shown;
  auto fetch =
      loop.start(service.ShowServerPicture(PictureFolder::AssetsPic, 31,
                                           [&](const engine::Image& i) { shown.push_back(i); }),
                 owner);
  loop.runUntil([&] { return !fetch.running(); }, 600);
  // One picture, not two: the damaged file shows nothing, and only the fetched replacement reaches
  // the callback.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(seen.pictures.load(), 1);
  EXPECT_TRUE(engine::loadPng(dir.path() / "AssetsPic" / "31").has_value());
}

// Ids start at 1; zero and negative ones give no path at all, so they can name no file in the
// cache.
TEST_F(ServiceManagerTest, PicturePathsAreFolderAndDecimalIdOnly) {
  EXPECT_EQ(service.PicturePath(PictureFolder::AssetsPic, 7), dir.path() / "AssetsPic" / "7");
  EXPECT_EQ(service.PicturePath(PictureFolder::EventsPic, 0), std::nullopt);
  EXPECT_EQ(service.PicturePath(PictureFolder::EventsPic, -3), std::nullopt);
}

TEST_F(ServiceManagerTest, ProbesReportCodeOrFailure) {
  struct Case {
    std::string probe;
    // An empty probe falls back to a default address that answers 200 here. A 500 and a 400 both
    // count as failure, although the server did reply.
    std::string internet;
  } cases[] = {{"", "Code : 200"}, {"/down", "Error Raised"}, {"/refused", "Error Raised"}};
  for (const Case& c : cases) {
    ServiceManager probe(loop,
                         {"http://" + server.host(),
                          c.probe.empty() ? "" : "http://" + server.host() + ":7000" + c.probe,
                          {}});
    probe.http().setPumpWaitMillis(5);
    std::optional<std::string> text;
    std::optional<bool> up;
    loop.start(probe.CheckInternetConnection([&](const std::string& t) { text = t; }), owner);
    loop.start(probe.CheckServerConnection([&](bool ok) { up = ok; }), owner);
    // Both routines run side by side on the same loop, so the wait ends only when each has
    // reported.
    loop.runUntil([&] { return text && up; }, 600);
    EXPECT_EQ(text, c.internet) << c.probe;
    // The server counts as up in all three cases, even where the configured internet probe failed.
    EXPECT_EQ(up, true);
  }
  ServiceManager down(loop, {closedHost(), "", {}});
  down.http().setPumpWaitMillis(5);
  std::optional<bool> up;
  loop.start(down.CheckServerConnection([&](bool ok) { up = ok; }), owner);
  loop.runUntil([&] { return up.has_value(); }, 600);
  EXPECT_EQ(up, false);
}

TEST(ServiceManagerAddress, BaseAddressIsSchemeAndHost) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {{"http://127.0.0.5", "http://127.0.0.5"},
               {"https://game.example.org/", "https://game.example.org"},
               {"http://host:7000", std::nullopt},
               {"http://host/api", std::nullopt},
               {"ftp://host", std::nullopt},
               {"http://", std::nullopt},
               {"host", std::nullopt},
               {"http://[::1]", "http://[::1]"},
               {"http://[::1]/", "http://[::1]"},
               {"http://[::1]:9", std::nullopt},
               {"http://[::1]x", std::nullopt},
               {"http://[]", std::nullopt},
               {"http://host[::1]", std::nullopt},
               {"http://[::1]]", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ServiceManager::NormalizeBaseUrl(c.in), c.out) << c.in;
}

TEST(ServiceManagerGame, GameBuildsItFromItsOptionsAndLogsFocusLoss) {
  GameOptions options = GameDriver::quickOptions();
  options.serverUrl = "http://127.0.0.9/";
  GameDriver driver(options);
  ASSERT_NE(ServiceManager::refrence, nullptr);
  // The trailing slash of the option is gone, so ":7000" can be appended directly to form the
  // probe address below.
  EXPECT_EQ(ServiceManager::refrence->baseAPI_URL, "http://127.0.0.9");
  EXPECT_EQ(ServiceManager::refrence->probeUrl(), "http://127.0.0.9:7000");
  driver.tick(1.5);
  // Capturing starts after the ticks, so start-up lines do not count towards the single line
  // expected below.
  engine::log::Capture log;
  // Gaining focus logs nothing; the one line comes from the loss that follows.
  ServiceManager::refrence->OnApplicationFocus(true);
  ServiceManager::refrence->OnApplicationFocus(false);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("Application minimize or end after ", 0), 0u) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find(" seconds"), std::string::npos);
}

}  // namespace
}  // namespace kalvor
