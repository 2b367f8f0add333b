// kalvor-server: the reference game server of Kalvor.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "server.h"

namespace {

// The defaults quoted here are plain text, separate from those in Config, so a changed default has
// to be edited in both places.
const char* kUsage =
    "usage: kalvor-server [options]\n"
    "       kalvor-server admin [--data DIR | --db URL] COMMAND ...   (kalvor-server admin help)\n"
    "\n"
    "Serves the Kalvor game API under /api/.\n"
    "\n"
    "options:\n"
    "  --host ADDR          address to listen on (default 127.0.0.1)\n"
    "  --port N             port (default 7000; the game always uses 7000; 0 picks a free one)\n"
    "  --data DIR           data folder: SQLite database, outbox.log, access.log (default .)\n"
    "  --db URL             use PostgreSQL (postgresql://...) instead of SQLite\n"
    "  --threads N          worker threads that run the requests (default 64); connections\n"
    "                       cost no thread\n"
    "  --io-threads N       threads that own the connections (default: one per core)\n"
    "  --connections N      database connections (default 16)\n"
    "  --seed FILE          seed file applied once to a new database (events, messages, vouchers)\n"
    "  --pictures DIR       folder of catalogue pictures, FILEID.png (default: built ones)\n"
    "  --access-log FILE    access log (default DATA/access.log; - for standard error; off)\n"
    "  --mail-command CMD   deliver recovery mail: CMD RECIPIENT, the mail on standard input\n"
    "  --hash-cost COST     password hash cost: min, interactive (default), moderate\n"
    "  --token-hours N      lifetime of an access token (default 24)\n"
    "  --token-cache S      trust a token checked in the database for S seconds (default 1;\n"
    "                       0 checks every request); another process's revocation waits that long\n"
    "  --time-zone ZONE     zone of the Persian dates the game reads (default Asia/Tehran)\n"
    "  --print-port         print the port listened on, once ready\n"
    "  --help, --version\n";

// Accepts a decimal number only when the whole string is used up and it lies within lo to hi, both
// included. "80x", an empty string and an overflow all return false and leave out untouched.
bool parseInt(const char* s, long long lo, long long hi, long long& out) {
  char* end = nullptr;
  // strtoll reports overflow through errno but never clears it, so an older error would make a
  // good number look bad.
  errno = 0;
  long long v = std::strtoll(s, &end, 10);
  if (errno || !end || *end || end == s || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Returns the exit status so that main can return the call directly. Status 2 marks a wrong
// command line, 1 a server that could not open.
int usageError(const std::string& why) {
  std::fprintf(stderr, "kalvor-server: %s\n%s", why.c_str(), kUsage);
  return 2;
}

}  // namespace

// Reads the options left to right, blocks the stop signals, opens the server, starts the thread
// that waits for a signal, and serves until stopped. That order matters: the signal mask must be
// in place before further threads start.
int main(int argc, char** argv) {
  using namespace kalvor::server;
  Config cfg;
  bool printPort = false;
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("kalvor-server %s\n", KALVOR_SERVER_VERSION);
      return 0;
    }
    if (a == "--print-port") {
      printPort = true;
      continue;
    }
    // Hands over everything after the word, together with the options already read. Options placed
    // behind it are not parsed by this loop.
    if (a == "admin") return runAdmin(cfg, argc, argv, k + 1);
    // An option with a value needs an entry here and a branch below. Without the entry it is
    // refused as unknown; without the branch its value would be consumed and ignored.
    static const char* withValue[] = {
        "--host",        "--port",        "--data",      "--db",          "--threads",
        "--connections", "--seed",        "--pictures",  "--access-log",  "--mail-command",
        "--hash-cost",   "--token-hours", "--time-zone", "--token-cache", "--io-threads"};
    bool known = false;
    for (const char* f : withValue) known = known || a == f;
    if (!known) return usageError("unknown option " + a);
    if (k + 1 >= argc) return usageError(a + " needs a value");
    // The next argument is taken as it is, even if it begins with dashes.
    const char* v = argv[++k];
    long long n = 0;
    if (a == "--host") {
      cfg.host = v;
    } else if (a == "--port") {
      if (!parseInt(v, 0, 65535, n)) return usageError("--port takes 0 to 65535");
      cfg.port = static_cast<int>(n);
    } else if (a == "--data") {
      cfg.dataDir = v;
    } else if (a == "--db") {
      cfg.db = v;
    } else if (a == "--threads") {
      if (!parseInt(v, 1, 1024, n)) return usageError("--threads takes 1 to 1024");
      cfg.threads = static_cast<int>(n);
    } else if (a == "--io-threads") {
      if (!parseInt(v, 1, 256, n)) return usageError("--io-threads takes 1 to 256");
      cfg.ioThreads = static_cast<int>(n);
    } else if (a == "--connections") {
      if (!parseInt(v, 1, 1024, n)) return usageError("--connections takes 1 to 1024");
      cfg.connections = static_cast<int>(n);
    } else if (a == "--seed") {
      cfg.seedFile = v;
    } else if (a == "--pictures") {
      cfg.picturesDir = v;
    } else if (a == "--access-log") {
      cfg.accessLog = v;
    } else if (a == "--mail-command") {
      cfg.mailCommand = v;
    } else if (a == "--hash-cost") {
      std::string c = v;
      if (c == "min")
        cfg.hashCost = HashCost::Min;
      else if (c == "interactive")
        cfg.hashCost = HashCost::Interactive;
      else if (c == "moderate")
        cfg.hashCost = HashCost::Moderate;
      else
        return usageError("--hash-cost takes min, interactive or moderate");
    } else if (a == "--token-hours") {
      if (!parseInt(v, 1, 24 * 365, n)) return usageError("--token-hours takes 1 to 8760");
      // Given in hours, kept in seconds: 24 becomes 86400.
      cfg.accessTtl = n * 3600;
    } else if (a == "--token-cache") {
      if (!parseInt(v, 0, 60, n)) return usageError("--token-cache takes 0 to 60");
      cfg.tokenCacheSeconds = n;
    } else if (a == "--time-zone") {
      cfg.timeZone = v;
    }
  }

  // SIGTERM and SIGINT stop the server from a thread of their own; workers never see them.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  // New threads inherit this mask, so it is set before the server can create them. sigwait also
  // needs the signals blocked, or their default action would end the process.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // Writing to a connection the peer has closed then fails with an error instead of killing the
  // process.
  signal(SIGPIPE, SIG_IGN);

  Server server(cfg);
  // A failure here returns before the waiter exists; leaving main with a running, unjoined
  // std::thread would terminate the program.
  try {
    server.open();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kalvor-server: %s\n", e.what());
    return 1;
  }
  std::atomic<bool> signalled{false};
  // Captures locals of main by reference, which holds because main joins the thread before it
  // returns. It takes one signal; a later one stays pending and does not interrupt the shutdown.
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&set, &sig);
    // Set before stop(), so when run() returns because of this thread, main already sees true and
    // sends no second signal.
    signalled = true;
    std::fprintf(stderr, "kalvor-server: stopping (signal %d)\n", sig);
    server.stop();
  });
  if (printPort) {
    std::printf("%d\n", server.port());
    // Output to a pipe is buffered in full, so without the flush a script waiting for the port
    // would not get it while the server runs.
    std::fflush(stdout);
  }
  std::fprintf(stderr, "kalvor-server %s listening on http://%s:%d/api/\n", KALVOR_SERVER_VERSION,
               cfg.host.c_str(), server.port());
  server.run();
  // Stopped by a signal: the waiter is done. Stopped otherwise: wake it.
  if (!signalled) kill(getpid(), SIGTERM);
  // After a stop without a signal, the SIGTERM main sends itself is blocked everywhere and
  // therefore reaches sigwait, which lets this join finish.
  waiter.join();
  std::fprintf(stderr, "kalvor-server: stopped\n");
  return 0;
}
