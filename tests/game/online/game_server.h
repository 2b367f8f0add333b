#pragma once

// The real game server inside a game test: kalvor-server's library on its own
// loopback address at port 7000 (the game always asks for that port), with its
// data in a fresh folder, serving from a thread of its own until the object
// goes. The game's side is driven on simulated frames; give its runner a
// pump wait (HttpClient::setPumpWaitMillis) so replies land within a few frames.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/temp_dir.h"
#include "server.h"

namespace kalvor::test_support {

class GameServer {
 public:
  // `configure` adjusts the configuration (seed file, clock) before the start.
  template <class F>
  explicit GameServer(F&& configure) {
    server::Config cfg;
    cfg.port = 7000;
    cfg.dataDir = dir_.path().string();
    cfg.hashCost = server::HashCost::Min;
    cfg.threads = 48;  // a login has some thirty requests in flight (pictures, composites)
    cfg.connections = 2;
    cfg.accessLog = "off";
    configure(cfg);
    // A spread of addresses that depends on the process, so parallel tests
    // (and a server of scripts/play on 127.0.0.1) never meet.
    const unsigned seed = static_cast<unsigned>(::getpid());
    for (unsigned i = 0; i < 200 && !server_; ++i) {
      const unsigned n = (seed * 7919u + i * 104729u) % (250u * 250u);
      cfg.host = "127.1." + std::to_string(10 + n / 250) + "." + std::to_string(2 + n % 250);
      auto s = std::make_unique<server::Server>(cfg);
      try {
        s->open();
      } catch (const std::runtime_error&) {
        continue;  // the address is taken: the next one
      }
      server_ = std::move(s);
      host_ = cfg.host;
    }
    if (!server_) throw std::runtime_error("no free loopback address for the game server");
    thread_ = std::thread([this] { server_->run(); });
  }
  GameServer() : GameServer([](server::Config&) {}) {}
  ~GameServer() { stop(); }
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // What the game's --server takes: scheme and host.
  std::string url() const { return "http://" + host_; }
  const std::string& host() const { return host_; }
  const std::filesystem::path& dataDir() const { return dir_.path(); }
  // Stops serving (a server that went away); the address stays closed.
  void stop() {
    if (!server_) return;
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
  }

 private:
  engine::test_support::TempDir dir_;
  std::unique_ptr<server::Server> server_;
  std::string host_;
  std::thread thread_;
};

}  // namespace kalvor::test_support
