// The storage interface: one SQL connection per worker, two backends (SQLite, PostgreSQL).
// SQL is written once, portable, with "?" placeholders; each backend prepares it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace kalvor::server {

struct Blob {
  std::string bytes;
};

using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

struct Row {
  std::vector<Value> cols;
  bool isNull(std::size_t i) const { return std::holds_alternative<std::monostate>(cols.at(i)); }
  std::int64_t i(std::size_t i) const;
  double d(std::size_t i) const;
  std::string s(std::size_t i) const;
};

struct Result {
  std::vector<Row> rows;
  std::int64_t affected = 0;
  bool empty() const { return rows.empty(); }
};

// The database cannot be reached (PostgreSQL down, SQLite file unreadable): the request
// answers 503 and the next one tries again.
struct DbUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A transaction lost a race (SQLite busy, PostgreSQL serialization failure or deadlock):
// it is rolled back and run again.
struct DbRetry : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Any other database error: a bug or a violated constraint.
struct DbError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Result exec(const std::string& sql, const std::vector<Value>& params = {}) = 0;
  // Runs a script of several statements without parameters (migrations).
  virtual void script(const std::string& sql) = 0;
  virtual void begin(bool write) = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  // Serializes the writers of one user: a row lock on PostgreSQL, nothing on SQLite
  // (whose write transactions already run one at a time).
  virtual void lockUser(std::int64_t userId) = 0;
  virtual bool healthy() = 0;
  // An idle connection's cheap check that the database has not hung up on it (no query).
  virtual bool alive() { return healthy(); }
};

class Database {
 public:
  virtual ~Database() = default;
  virtual std::unique_ptr<Connection> connect() = 0;
  virtual std::string dialect() const = 0;  // "sqlite" or "postgresql"
};

std::unique_ptr<Database> openSqlite(const std::string& path);
// Null when this build has no PostgreSQL support.
std::unique_ptr<Database> openPostgres(const std::string& uri);

// A pool of connections shared by the worker threads.
class Pool {
 public:
  Pool(std::unique_ptr<Database> db, std::size_t size);
  ~Pool();

  // Runs f in one transaction, retried a few times when it lost a race.
  template <class F>
  auto transact(bool write, F&& f) -> decltype(f(std::declval<Connection&>())) {
    using R = decltype(f(std::declval<Connection&>()));
    if (write && groupCommit_) {
      // SQLite: one writer commits the write transactions of many requests at once.
      if constexpr (std::is_void_v<R>) {
        commitInGroup([&](Connection& c) { f(c); });
        return;
      } else {
        std::optional<R> out;
        commitInGroup([&](Connection& c) { out.emplace(f(c)); });
        return std::move(*out);
      }
    }
    for (int attempt = 0;; ++attempt) {
      Lease lease(*this);
      Connection& c = lease.get();
      try {
        c.begin(write);
        if constexpr (std::is_void_v<decltype(f(c))>) {
          f(c);
          c.commit();
          if (down_.load(std::memory_order_relaxed)) down_ = false;
          return;
        } else {
          auto r = f(c);
          c.commit();
          if (down_.load(std::memory_order_relaxed)) down_ = false;
          return r;
        }
      } catch (const DbRetry&) {
        safeRollback(c);
        if (attempt >= 20) throw DbUnavailable("database too busy");
        backoff(attempt);
      } catch (...) {
        safeRollback(c);
        throw;
      }
    }
  }

  Database& database() { return *db_; }

  // SQLite: the write transactions waiting for the writer's next group commit.
  std::size_t queuedWrites();

  // False when the database was lost: the last connection broke or could not be opened, or
  // an idle one finds the server gone. Answers from memory ask this first, so a database that
  // is down answers 503 as before. Always true on SQLite. One poll answers for a millisecond:
  // under load the I/O threads would otherwise queue on the pool's lock for each read.
  bool reachable();

 private:
  class Lease {
   public:
    explicit Lease(Pool& p);
    ~Lease();
    Connection& get() { return *conn_; }

   private:
    Pool& pool_;
    std::unique_ptr<Connection> conn_;
  };
  // Runs f as one savepoint of the next group transaction and waits until that commits.
  // A refusal thrown by f undoes only f's own changes and is thrown here.
  void commitInGroup(const std::function<void(Connection&)>& f);
  void writerLoop();
  std::unique_ptr<Connection> acquire();
  void release(std::unique_ptr<Connection> c);
  bool pollIdle();
  static void safeRollback(Connection& c);
  static void backoff(int attempt);

  struct State;
  std::unique_ptr<Database> db_;
  std::unique_ptr<State> state_;
  bool groupCommit_ = false;
  std::atomic<bool> down_{false};
  std::atomic<std::int64_t> polledAt_{0};  // steady clock, nanoseconds; 0: never
  std::atomic<bool> polledAlive_{true};
};

// Applies the versioned migrations that the database has not seen yet.
// Returns the schema version afterwards.
int migrate(Pool& pool);

}  // namespace kalvor::server
