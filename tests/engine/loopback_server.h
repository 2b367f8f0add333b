#pragma once

// A real HTTP server inside a test: cpp-httplib on a loopback address, in a
// thread of its own, stopped when the object goes. Handlers run on that thread.

#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace kalvor::engine::test_support {

// A gate a handler waits at until the test opens it (a server that does not
// answer in time, without any timer in the test).
class Gate {
 public:
  void wait() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return open_; });
  }
  void open() {
    {
      std::lock_guard lock(m_);
      open_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

class LoopbackServer {
 public:
  // Any free port on 127.0.0.1.
  explicit LoopbackServer(const std::function<void(httplib::Server&)>& routes) {
    routes(server_);
    exclusive();
    host_ = "127.0.0.1";
    port_ = server_.bind_to_any_port(host_);
    if (port_ <= 0) throw std::runtime_error("no free loopback port");
    start();
  }
  // A fixed port on the first free address 127.<a>.<b>.<c> from a spread that
  // depends on the process, so parallel test runs do not meet.
  LoopbackServer(const std::function<void(httplib::Server&)>& routes, int fixedPort) {
    routes(server_);
    exclusive();
    const unsigned seed = static_cast<unsigned>(::getpid());
    for (unsigned i = 0; i < 200; ++i) {
      const unsigned n = (seed * 7919u + i * 104729u) % (250u * 250u);
      host_ = "127.0." + std::to_string(10 + n / 250) + "." + std::to_string(2 + n % 250);
      if (server_.bind_to_port(host_, fixedPort)) {
        port_ = fixedPort;
        start();
        return;
      }
    }
    throw std::runtime_error("no free loopback address");
  }
  ~LoopbackServer() {
    gate_.open();  // a handler still held back must end before the server can
    // stop() only works once the accept loop runs.
    while (!server_.is_running()) std::this_thread::yield();
    server_.stop();
    thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Handlers that should not answer yet wait here; opened at the latest when
  // the server goes.
  Gate& gate() { return gate_; }
  const std::string& host() const { return host_; }
  int port() const { return port_; }
  std::string url() const { return "http://" + host_ + ":" + std::to_string(port_); }

 private:
  // httplib's default shares the port with any other listener (SO_REUSEPORT):
  // a taken address must fail to bind instead.
  void exclusive() {
    server_.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
  }
  void start() {
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  Gate gate_;
  httplib::Server server_;
  std::string host_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace kalvor::engine::test_support
