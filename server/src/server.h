// The Kalvor game server: every endpoint the game calls, under "/api/", over Boost.Beast.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "calendar.h"
#include "crypto.h"
#include "db.h"

namespace kalvor::server {

struct Config {
  std::string host = "127.0.0.1";
  int port = 7000;            // 0: any free port (tests)
  std::string dataDir = ".";  // SQLite file, outbox.log, access.log
  std::string db;             // "" = SQLite under dataDir; "postgresql://..." = PostgreSQL
  int threads = 64;           // workers that run the handlers (they wait on the database)
  int ioThreads = 0;          // threads that own the connections; 0: one per core
  int connections = 16;       // database connections shared by the workers
  HashCost hashCost = HashCost::Interactive;
  std::int64_t accessTtl = 24 * 3600;
  std::int64_t refreshTtl = 30 * 24 * 3600;
  std::int64_t recoveryTtl = 15 * 60;
  // How long a token checked in the database is trusted from memory: the longest another
  // process's revocation goes unseen here. 0 checks every request in the database.
  std::int64_t tokenCacheSeconds = 1;
  std::string accessLog;    // "" = <data>/access.log, "-" = standard error, "off"
  std::string mailCommand;  // run with the recipient as $1, the mail on standard input
  std::string seedFile;     // applied once, to a database that was never seeded
  std::string picturesDir = KALVOR_SERVER_PICTURES_DIR;
  std::string timeZone = "Asia/Tehran";
  std::size_t maxBody = 4 * 1024 * 1024;  // a larger body: 413
  std::size_t maxHeader = 16 * 1024;      // larger headers: 431
  int requestSeconds = 10;  // for a whole request to arrive, and for the next on a connection
  // The clock: Unix seconds. Tests move it.
  std::function<std::int64_t()> now;
};

std::int64_t systemNow();

class Server {
 public:
  explicit Server(Config config);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens and migrates the database, imports the pictures, applies the seed and binds
  // the port. Throws std::runtime_error with a message on failure.
  void open();
  // Serves until stop(); in-flight requests are finished before it returns.
  void run();
  void stop();
  int port() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Admin commands on a database: "kalvor-server admin ...". Returns the exit status.
int runAdmin(const Config& config, int argc, char** argv, int first);

}  // namespace kalvor::server
