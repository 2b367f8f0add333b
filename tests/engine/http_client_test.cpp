/*
 * Runs the HTTP client against a real server on the loopback interface. A test sends a request
 * with a callback and then pumps the client by hand, passing the loop's time in microseconds;
 * callbacks run only inside pump, so plain local variables can collect the results. The server's
 * gate holds back the slow route until a test opens it, which makes completion order and timeouts
 * repeatable. A transport failure also arrives through the callback, marked as not replied.
 */
#include "engine/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/loopback_server.h"

namespace kalvor::engine {
namespace {

using test_support::LoopbackServer;

// Routes are registered while the server is still being constructed, so the slow handler gets the
// address of the pointer and follows it only when a request comes in.
void routes(httplib::Server& s, LoopbackServer** self) {
  s.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("hi " + req.get_header_value("X-Who"), "text/plain");
  });
  auto echo = [](const httplib::Request& req, httplib::Response& res) {
    // Method, content type and body are joined with bars, so one string comparison checks all
    // three.
    res.set_content(req.method + "|" + req.get_header_value("Content-Type") + "|" + req.body,
                    "text/plain");
  };
  s.Post("/echo", echo);
  s.Put("/echo", echo);
  s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("x", "text/plain");
  });
  s.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
    // The length is given because the data contains a NUL, at which a plain C string would end
    // after four bytes.
    res.set_content(std::string("\x89PNG\0\x01\xff", 7), "application/octet-stream");
  });
  s.Get("/slow", [self](const httplib::Request&, httplib::Response& res) {
    (*self)->gate().wait();
    res.set_content("late", "text/plain");
  });
}

struct HttpClientTest : ::testing::Test {
  HttpClientTest() : server([this](httplib::Server& s) { routes(s, &self); }) {
    self = &server;
    client.setPumpWaitMillis(5);
  }
  // Steps 1/60 s frames until `done` holds, at most `frames` of them.
  bool pumpUntil(const std::function<bool()>& done, int frames = 600) {
    // Time moves on by 16667 microseconds per frame and carries over between calls, so the client
    // never sees it go back. 600 frames are about 10 s of loop time.
    for (int i = 0; i < frames && !done(); ++i) client.pump(now += 16667);
    return done();
  }
  HttpRequest get(const std::string& path) {
    HttpRequest r;
    r.url = server.url() + path;
    return r;
  }

  // Must stay declared before the server: its null initializer runs first, and the constructor
  // body then sets the real address. The client comes after the server and so is destroyed before
  // it.
  LoopbackServer* self = nullptr;
  LoopbackServer server;
  HttpClient client;
  Micros now = 0;
};

TEST_F(HttpClientTest, GetHandsTheBodyStatusAndHeadersOnlyFromPump) {
  HttpRequest r = get("/hello");
  r.headers.emplace_back("X-Who", "there");
  std::vector<HttpResponse> got;
  client.send(r, [&](const HttpResponse& res) { got.push_back(res); });
  EXPECT_TRUE(got.empty());  // never from send
  ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].replied);
  EXPECT_EQ(got[0].status, 200);
  EXPECT_EQ(got[0].body, "hi there");
  EXPECT_EQ(client.inFlight(), 0u);
  // One more pump after completion would show a callback that was delivered twice.
  client.pump(now += 16667);
  EXPECT_EQ(got.size(), 1u);  // exactly once
}

TEST_F(HttpClientTest, PostAndPutSendMethodHeadersAndUtf8Body) {
  for (const char* method : {"POST", "PUT"}) {
    HttpRequest r;
    r.method = method;
    r.url = server.url() + "/echo";
    r.body = "{\"name\":\"کاربر\"}";
    r.headers.emplace_back("Content-Type", "application/json;charset=utf-8");
    std::string body;
    client.send(r, [&](const HttpResponse& res) { body = res.body; });
    // Waits for a body, so a failed transfer, which has none, ends in a failed assertion after the
    // last frame.
    ASSERT_TRUE(pumpUntil([&] { return !body.empty(); })) << method;
    EXPECT_EQ(body, std::string(method) + "|application/json;charset=utf-8|{\"name\":\"کاربر\"}");
  }
}

TEST_F(HttpClientTest, ErrorStatusIsAReplyAndBytesStayWhole) {
  HttpResponse missing, bytes;
  client.send(get("/missing"), [&](const HttpResponse& r) { missing = r; });
  client.send(get("/bytes"), [&](const HttpResponse& r) { bytes = r; });
  // Both transfers are under way together, and each must reach its own callback with its own body.
  ASSERT_TRUE(pumpUntil([&] { return client.inFlight() == 0; }));
  EXPECT_TRUE(missing.replied);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "x");
  EXPECT_EQ(bytes.body, std::string("\x89PNG\0\x01\xff", 7));
}

TEST_F(HttpClientTest, TransportFailuresCarryAnErrorText) {
  // A port nobody listens on: the server's, once it is gone.
  std::string closed;
  {
    // The server lives only in this block; afterwards its address is well formed but the
    // connection is refused.
    LoopbackServer gone([](httplib::Server&) {});
    closed = gone.url();
  }
  struct Case {
    std::string url;
    std::string method;
  } cases[] = {{closed + "/x", "GET"}, {"file:///etc/passwd", "GET"}, {server.url(), "DELETE"}};
  // The cases are a refused connection, a scheme other than HTTP and a method the client does not
  // support. Each must still end in a callback from pump, never in silence.
  for (const Case& c : cases) {
    HttpRequest r;
    r.url = c.url;
    r.method = c.method;
    std::optional<HttpResponse> got;
    client.send(r, [&](const HttpResponse& res) { got = res; });
    ASSERT_TRUE(pumpUntil([&] { return got.has_value(); })) << c.url;
    // This flag separates no answer at all from an error status: a 404 counts as a reply.
    EXPECT_FALSE(got->replied) << c.url;
    EXPECT_FALSE(got->error.empty()) << c.url;
    EXPECT_TRUE(got->body.empty()) << c.url;
  }
}

TEST_F(HttpClientTest, TimeOutCountsLoopTimeNotTheWallClock) {
  client.setPumpWaitMillis(0);  // the server holds back until the gate opens
  HttpRequest r = get("/slow");
  r.timeoutSeconds = 10;
  std::optional<HttpResponse> got;
  client.send(r, [&](const HttpResponse& res) { got = res; });
  // The loop's last pump is at 9.9 s, just short of the limit. These 100 pumps pass in far less
  // real time, so a limit on the wall clock would not fire at the next step.
  for (Micros t = 0; t < 10'000'000; t += 100'000) client.pump(t);
  EXPECT_FALSE(got.has_value());
  // Reaching the limit exactly is enough: at 10,000,000 microseconds the request ends although the
  // server is still holding its answer.
  client.pump(10'000'000);
  ASSERT_TRUE(got.has_value());
  EXPECT_FALSE(got->replied);
  EXPECT_EQ(got->error, kHttpTimeoutError);
  EXPECT_EQ(client.inFlight(), 0u);
}

TEST_F(HttpClientTest, CallbacksComeInCompletionOrder) {
  std::vector<std::string> order;
  client.send(get("/slow"), [&](const HttpResponse& r) { order.push_back(r.body); });
  client.send(get("/hello"), [&](const HttpResponse& r) { order.push_back(r.body); });
  // The slow request was sent first but waits at the gate, so the one that has arrived must be the
  // second.
  ASSERT_TRUE(pumpUntil([&] { return order.size() == 1; }));
  server.gate().open();
  ASSERT_TRUE(pumpUntil([&] { return order.size() == 2; }));
  // Nothing follows "hi " because the request carries no X-Who header and the route appends an
  // empty value.
  EXPECT_EQ(order, (std::vector<std::string>{"hi ", "late"}));
}

TEST_F(HttpClientTest, CancelAndDestructionDropTheCallback) {
  int calls = 0;
  const auto id = client.send(get("/hello"), [&](const HttpResponse&) { ++calls; });
  client.cancel(id);
  client.cancel(id);  // twice is harmless
  EXPECT_EQ(client.inFlight(), 0u);
  {
    // This client goes out of scope while its request is still held at the gate, so its destructor
    // has to drop the callback.
    HttpClient other;
    other.send(get("/slow"), [&](const HttpResponse&) { ++calls; });
    other.pump(0);
  }
  // A callback may start the next transfer.
  std::string second;
  // The inner send happens while pump is delivering a callback, so the client must accept a new
  // transfer at that point.
  client.send(get("/hello"), [&](const HttpResponse&) {
    client.send(get("/missing"), [&](const HttpResponse& r) { second = r.body; });
  });
  ASSERT_TRUE(pumpUntil([&] { return !second.empty(); }));
  EXPECT_EQ(second, "x");
  // Checked last, after the pumping above has given a dropped callback time to show up.
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace kalvor::engine
