// The test backends: SQLite, or one PostgreSQL cluster per test process, started by the
// test in a temporary folder (initdb and pg_ctl from Debian's versioned folder), reached
// over a Unix socket, run as an unprivileged user when the test runs as root (CI does),
// and stopped when the process ends.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

#include "server_fixture.h"

namespace kalvor::server::testing {

namespace fs = std::filesystem;

// Any value other than "postgresql", or none, means SQLite. The null check comes first because a
// std::string cannot be built from a null pointer.
std::string backend() {
  const char* b = std::getenv("KALVOR_TEST_BACKEND");
  return b && std::string(b) == "postgresql" ? "postgresql" : "sqlite";
}

namespace {

// Gives the bin folder of the highest installed version that has both tools, or an empty string.
std::string findPgBin() {
  std::vector<fs::path> found;
  std::error_code ec;
  // With the error code, a missing folder gives an empty loop instead of an exception.
  for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    if (fs::exists(e.path() / "bin" / "initdb") && fs::exists(e.path() / "bin" / "pg_ctl")) {
      found.push_back(e.path() / "bin");
    }
  }
  if (found.empty()) return {};
  // Versions are compared as numbers, since as text "9" would sort after "16". The parent of
  // .../16/bin is the version folder; its name must begin with a number or stoi throws.
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    return std::stoi(a.parent_path().filename().string()) <
           std::stoi(b.parent_path().filename().string());
  });
  return found.back().string();
}

// One throwaway cluster and its folder. start() builds the commands that pause(), resume() and the
// destructor run, so it must succeed before pause() or resume() is called.
class Cluster {
 public:
  bool start(std::string& why) {
    bin_ = findPgBin();
    if (bin_.empty()) {
      why =
          "PostgreSQL server binaries are not installed (/usr/lib/postgresql/*/bin); scripts/setup "
          "installs them";
      return false;
    }
    std::string tmpl = (fs::temp_directory_path() / "kalvor-pg-XXXXXX").string();
    // mkdtemp writes the final name over the XXXXXX, so tmpl holds the real path afterwards.
    if (!mkdtemp(tmpl.data())) {
      why = "cannot make a temporary folder";
      return false;
    }
    root_ = tmpl;
    std::string prefix;
    if (geteuid() == 0) {
      // PostgreSQL refuses to run as root: the cluster belongs to "nobody".
      struct passwd* pw = getpwnam("nobody");
      if (!pw) {
        why = "running as root and there is no user nobody to run PostgreSQL";
        return false;
      }
      if (chown(root_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
        why = "cannot hand the cluster folder to nobody";
        return false;
      }
      chmod(root_.c_str(), 0755);
      prefix = "runuser -u nobody -- ";
      user_ = "nobody";
    } else {
      // The account's name becomes the database superuser in initdb and the user in uri(), so both
      // must use the same user_.
      struct passwd* pw = getpwuid(geteuid());
      user_ = pw ? pw->pw_name : "postgres";
    }
    std::string data = root_ + "/data", log = root_ + "/log";
    std::string init = prefix + bin_ + "/initdb -D " + data + " -U " + user_ +
                       " --auth=trust --encoding=UTF8 --locale=C.UTF-8 >" + root_ +
                       "/initdb.out 2>&1";
    // The log is made by the cluster's own user, inside its folder.
    std::string run =
        prefix + bin_ + "/pg_ctl -D " + data + " -l " + log + " -w -t 60 -o \"-k " + root_ +
        " -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
        " -c max_connections=200\" start >" +
        root_ + "/pg_ctl.out 2>&1";
    if (std::system(init.c_str()) != 0) {
      why = "initdb failed; see " + root_ + "/initdb.out";
      return false;
    }
    if (std::system(run.c_str()) != 0) {
      why = "pg_ctl start failed; see " + log;
      return false;
    }
    // An immediate stop skips the shutdown checkpoint, which is fine for data about to be deleted.
    stopCommand_ = prefix + bin_ + "/pg_ctl -D " + data + " -m immediate -w stop >/dev/null 2>&1";
    startCommand_ = run;
    // Set only once the server runs. After a failed start the destructor just removes the folder.
    started_ = true;
    return true;
  }

  // The server is stopped before its folder is removed, and the error code keeps remove_all from
  // throwing out of a destructor.
  ~Cluster() {
    if (started_) {
      int rc = std::system(stopCommand_.c_str());
      (void)rc;
    }
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  // Swaps the 12 characters of "-m immediate" for a fast stop, which ends open connections but
  // writes a checkpoint, so the data is there again after resume().
  bool pause() {
    std::string fast = stopCommand_;
    fast.replace(fast.find("-m immediate"), 12, "-m fast");
    return std::system(fast.c_str()) == 0;
  }
  bool resume() { return std::system(startCommand_.c_str()) == 0; }

  std::string uri(const std::string& db) const {
    // No host stands between the slashes; a host parameter that is an absolute path names the
    // folder of the Unix socket.
    return "postgresql:///" + db + "?host=" + root_ + "&user=" + user_;
  }

 private:
  std::string bin_, root_, user_, stopCommand_, startCommand_;
  bool started_ = false;
};

std::mutex clusterMutex;
Cluster* cluster = nullptr;
std::string clusterError;
bool clusterTried = false;

// Starts the cluster on the first call only. A failure is remembered as well, so later callers get
// the same reason at once instead of another attempt.
Cluster* theCluster(std::string& why) {
  std::lock_guard lock(clusterMutex);
  if (!clusterTried) {
    clusterTried = true;
    static Cluster c;  // stopped at exit
    if (c.start(clusterError)) cluster = &c;
  }
  why = clusterError;
  return cluster;
}

}  // namespace

bool backendAvailable(std::string& why) {
  if (backend() != "postgresql") return true;
  return theCluster(why) != nullptr;
}

// False on SQLite, where there is no server to stop.
bool stopDatabase() {
  std::string why;
  Cluster* c = backend() == "postgresql" ? theCluster(why) : nullptr;
  return c && c->pause();
}

bool startDatabase() {
  std::string why;
  Cluster* c = backend() == "postgresql" ? theCluster(why) : nullptr;
  return c && c->resume();
}

// Makes a fresh database for one test and returns its address, or an empty string on SQLite or
// without a cluster.
std::string databaseFor(const std::string& testName) {
  if (backend() != "postgresql") return {};
  std::string why;
  Cluster* c = theCluster(why);
  if (!c) return {};
  static int n = 0;
  // The seventh call with "Login.Works" gives t7_login_works. The number keeps names apart even
  // when they are cut, and lower case matters because PostgreSQL folds unquoted names while the
  // address keeps them as written.
  std::string name = "t" + std::to_string(++n) + "_";
  for (char ch : testName)
    name +=
        std::isalnum(static_cast<unsigned char>(ch)) ? static_cast<char>(std::tolower(ch)) : '_';
  // PostgreSQL cuts identifiers at 63 bytes, so a longer name would no longer match the one in the
  // address.
  name = name.substr(0, 60);
  // Connects to the built-in "postgres" database, since a database cannot be dropped from a
  // connection to itself.
  auto admin = openPostgres(c->uri("postgres"))->connect();
  admin->script("DROP DATABASE IF EXISTS " + name);
  admin->script("CREATE DATABASE " + name);
  return c->uri(name);
}

}  // namespace kalvor::server::testing
