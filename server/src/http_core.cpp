// Beast speaks std::string_view; only this file includes it.
#define BOOST_BEAST_USE_STD_STRING_VIEW 1

#include "http_core.h"

// Before Asio: its headers use std::exchange without including <utility>.
// clang-format off
#include <utility>
// clang-format on

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kalvor::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

int hexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// %XX escapes, and in a query "+" for a space.
std::string decodeUrl(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t k = 0; k < s.size(); ++k) {
    char ch = s[k];
    if (ch == '%' && k + 2 < s.size()) {
      int hi = hexValue(s[k + 1]), lo = hexValue(s[k + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        k += 2;
        continue;
      }
    }
    out += (plusIsSpace && ch == '+') ? ' ' : ch;
  }
  return out;
}

void parseQuery(std::string_view q, std::multimap<std::string, std::string>& params) {
  std::size_t at = 0;
  while (at < q.size()) {
    std::size_t amp = q.find('&', at);
    std::string_view part = q.substr(at, amp == std::string_view::npos ? q.size() - at : amp - at);
    if (!part.empty()) {
      std::size_t eq = part.find('=');
      std::string key = decodeUrl(part.substr(0, eq), true);
      std::string value =
          eq == std::string_view::npos ? std::string() : decodeUrl(part.substr(eq + 1), true);
      params.emplace(std::move(key), std::move(value));
    }
    if (amp == std::string_view::npos) break;
    at = amp + 1;
  }
}

// What a handler reads, from the header that arrived (the body, when it is whole).
template <class Message>
Request requestOf(const Message& m, const std::string& remote) {
  Request r;
  r.method = std::string(m.method_string());
  r.target = std::string(m.target());
  std::string_view t = m.target();
  std::size_t mark = t.find('?');
  r.path = decodeUrl(t.substr(0, mark), false);
  if (mark != std::string_view::npos) parseQuery(t.substr(mark + 1), r.params);
  for (const auto& f : m) r.headers.emplace(lowerAscii(f.name_string()), std::string(f.value()));
  r.remote_addr = remote;
  return r;
}

const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace

std::string Request::get_param_value(const std::string& key) const {
  auto it = params.find(key);
  return it == params.end() ? std::string() : it->second;
}

std::string Request::get_header_value(const std::string& name) const {
  auto it = headers.find(lowerAscii(name));
  return it == headers.end() ? std::string() : it->second;
}

class Session;

struct HttpCore::State {
  HttpLimits limits;
  Handler handler;
  Refused refused;
  FromMemory fromMemory;
  // One event loop per I/O thread, each with its share of the connections: no loop is shared
  // between threads, so none of them waits on another's lock. The first also accepts.
  using Guard = asio::executor_work_guard<asio::io_context::executor_type>;
  std::vector<std::unique_ptr<asio::io_context>> loops;
  std::vector<Guard> work;
  std::size_t next = 0;  // the loop of the next connection (touched by the acceptor only)
  tcp::acceptor acceptor;
  asio::thread_pool workers;
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;

  explicit State(HttpLimits l)
      : limits(l),
        acceptor(loopsFor(l, loops)),
        workers(static_cast<std::size_t>(std::max(1, l.workers))) {
    for (auto& loop : loops) work.push_back(asio::make_work_guard(*loop));
  }

  static asio::io_context& loopsFor(const HttpLimits& l,
                                    std::vector<std::unique_ptr<asio::io_context>>& out) {
    int n = l.ioThreads > 0 ? l.ioThreads
                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int k = 0; k < n; ++k) out.push_back(std::make_unique<asio::io_context>(1));
    return *out.front();
  }

  void release() {
    for (auto& w : work) w.reset();
  }

  void accept(const std::shared_ptr<State>& self);
  void add(Session* s, std::weak_ptr<Session> w) {
    std::lock_guard lock(mutex);
    sessions.emplace(s, std::move(w));
  }
  void remove(Session* s) {
    std::lock_guard lock(mutex);
    sessions.erase(s);
    // The last connection gone after stop(): run() may return.
    if (stopping && sessions.empty()) asio::post(*loops.front(), [this] { release(); });
  }
};

// One connection: read a request, hand it to a worker, write the reply, read the next.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(std::shared_ptr<HttpCore::State> st, tcp::socket socket)
      : st_(std::move(st)), stream_(std::move(socket)) {
    beast::error_code ec;
    auto ep = stream_.socket().remote_endpoint(ec);
    if (!ec) remote_ = ep.address().to_string();
    stream_.socket().set_option(tcp::no_delay(true), ec);
  }
  ~Session() { st_->remove(this); }

  void start() {
    st_->add(this, weak_from_this());
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->readHeader(); });
  }

  // From stop(): a connection waiting for a request closes; a busy one closes after its reply.
  void closeIfIdle() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
      if (!self->busy_) {
        beast::error_code ec;
        self->stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        self->stream_.close();
      }
    });
  }

 private:
  void readHeader() {
    if (st_->stopping) return close();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(st_->limits.maxHeader));
    parser_->body_limit(st_->limits.maxBody);
    stream_.expires_after(std::chrono::seconds(st_->limits.requestSeconds));
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
  }

  void onHeader(beast::error_code ec) {
    if (ec) return refuseOrClose(ec);
    const auto& h = parser_->get();
    if (beast::iequals(h[http::field::expect], "100-continue") && !parser_->is_done()) {
      // A client that asks first (libcurl does for bodies over 1 KiB) is told to go on.
      asio::async_write(stream_, asio::buffer(kContinue, sizeof kContinue - 1),
                        [self = shared_from_this()](beast::error_code e, std::size_t) {
                          if (e) return self->close();
                          self->readBody();
                        });
      return;
    }
    readBody();
  }

  void readBody() {
    if (parser_->is_done()) return dispatch();
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (ec) return self->refuseOrClose(ec);
                       self->dispatch();
                     });
  }

  void dispatch() {
    busy_ = true;
    stream_.expires_never();
    auto message = parser_->release();
    keepAlive_ = message.keep_alive();
    head_ = message.method() == http::verb::head;
    version_ = message.version();
    auto req = std::make_shared<Request>(requestOf(message, remote_));
    req->body = std::move(message.body());
    if (auto quick = st_->fromMemory(*req)) return write(std::move(*quick), false);
    // The handler may wait on the database: it runs on a worker, never on an I/O thread.
    asio::post(st_->workers, [self = shared_from_this(), req] {
      Response r;
      try {
        r = self->st_->handler(*req);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "kalvor-server: %s\n", e.what());
        r = Response{500, "application/json; charset=utf-8",
                     R"({"error":"internal server error"})"};
      }
      asio::post(self->stream_.get_executor(),
                 [self, r = std::move(r)]() mutable { self->write(std::move(r), false); });
    });
  }

  // A request the core refuses before it is whole: answered, then the connection closes.
  void refuseOrClose(beast::error_code ec) {
    int status = 0;
    if (ec == http::error::body_limit) {
      status = 413;
    } else if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
      status = 431;
    } else if (&ec.category() == &http::make_error_code(http::error::end_of_stream).category() &&
               ec != http::error::end_of_stream && ec != http::error::partial_message) {
      status = 400;
    }
    if (status == 0) return close();  // the client left, timed out or reset
    busy_ = true;
    Request partial;
    if (parser_ && parser_->is_header_done()) partial = requestOf(parser_->get(), remote_);
    partial.remote_addr = remote_;
    version_ = 11;
    write(st_->refused(partial, status), true);
  }

  void write(Response r, bool thenClose) {
    res_.emplace();
    res_->version(version_ == 10 ? 10 : 11);
    res_->result(static_cast<unsigned>(r.status));
    res_->set(http::field::content_type, r.contentType);
    bool keep = keepAlive_ && !thenClose && !st_->stopping;
    res_->keep_alive(keep);
    if (head_ && !thenClose) {
      res_->content_length(r.body.size());  // a HEAD reply: the GET's headers, no body
    } else {
      res_->body() = std::move(r.body);
      res_->prepare_payload();
    }
    stream_.expires_after(std::chrono::seconds(st_->limits.writeSeconds));
    http::async_write(
        stream_, *res_,
        [self = shared_from_this(), keep, thenClose](beast::error_code ec, std::size_t) {
          self->busy_ = false;
          self->res_.reset();
          if (ec) return self->close();
          if (thenClose) return self->drainAndClose();
          if (!keep) return self->close();
          self->readHeader();
        });
  }

  // After a refusal the client may still be sending the body: read and drop it for a short
  // while, so that closing does not reset the connection before the client read the reply.
  void drainAndClose() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.expires_after(std::chrono::seconds(2));
    drain();
  }
  void drain() {
    scratch_.resize(16 * 1024);
    stream_.async_read_some(asio::buffer(scratch_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->drained_ += n;
                              if (ec || self->drained_ > 8 * 1024 * 1024) return self->close();
                              self->drain();
                            });
  }

  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

  std::shared_ptr<HttpCore::State> st_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;  // grows to the header limit at most: the parser stops there
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> res_;
  std::string remote_;
  std::vector<char> scratch_;
  std::size_t drained_ = 0;
  unsigned version_ = 11;
  bool keepAlive_ = true;
  bool head_ = false;
  bool busy_ = false;
};

void HttpCore::State::accept(const std::shared_ptr<State>& self) {
  asio::io_context& loop = *loops[next];
  next = (next + 1) % loops.size();
  acceptor.async_accept(loop, [self](beast::error_code ec, tcp::socket socket) {
    if (self->stopping || ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors, say: wait a little rather than spin, and go on.
      auto timer =
          std::make_shared<asio::steady_timer>(*self->loops.front(), std::chrono::milliseconds(50));
      timer->async_wait([self, timer](beast::error_code) { self->accept(self); });
      return;
    }
    std::size_t open = 0;
    {
      std::lock_guard lock(self->mutex);
      open = self->sessions.size();
    }
    if (open < self->limits.maxConnections && !self->stopping) {
      std::make_shared<Session>(self, std::move(socket))->start();
    }
    self->accept(self);
  });
}

HttpCore::HttpCore(HttpLimits limits, Handler handler, Refused refused, FromMemory fromMemory)
    : state_(std::make_shared<State>(limits)) {
  state_->handler = std::move(handler);
  state_->refused = std::move(refused);
  state_->fromMemory = std::move(fromMemory);
}

HttpCore::~HttpCore() {
  stop();
  state_->workers.join();
}

int HttpCore::bind(const std::string& host, int port) {
  State& s = *state_;
  beast::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  if (ec) throw std::runtime_error("cannot listen on " + host + ": not an address");
  tcp::endpoint ep(address, static_cast<unsigned short>(port));
  s.acceptor.open(ep.protocol(), ec);
  if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(ep, ec);
  if (!ec) s.acceptor.listen(4096, ec);
  if (ec) {
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " +
                             ec.message());
  }
  return s.acceptor.local_endpoint().port();
}

void HttpCore::run() {
  State& s = *state_;
  if (s.stopping) return;
  s.accept(state_);
  std::vector<std::thread> threads;
  for (std::size_t k = 1; k < s.loops.size(); ++k)
    threads.emplace_back([&s, k] { s.loops[k]->run(); });
  s.loops.front()->run();
  for (auto& t : threads) t.join();
}

void HttpCore::stop() {
  State& s = *state_;
  if (s.stopping.exchange(true)) return;
  // A plain pointer: a lambda left unrun (stop before run) must not keep the state alive.
  asio::post(*s.loops.front(), [st = state_.get()] {
    beast::error_code ec;
    st->acceptor.close(ec);
    std::vector<std::shared_ptr<Session>> open;
    {
      std::lock_guard lock(st->mutex);
      for (auto& [raw, weak] : st->sessions) {
        if (auto p = weak.lock()) open.push_back(std::move(p));
      }
      if (st->sessions.empty()) st->release();
    }
    for (auto& p : open) p->closeIfIdle();
  });
}

}  // namespace kalvor::server
