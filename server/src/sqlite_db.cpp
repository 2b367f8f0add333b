// SQLite backend: one file in WAL mode, one connection per worker, prepared statements
// cached per connection.
#include <sqlite3.h>

#include <unordered_map>

#include "db.h"

namespace kalvor::server {

namespace {

// Owns one SQLite handle and every statement prepared on it. SQLITE_OPEN_NOMUTEX leaves out
// SQLite's own lock on the handle, so two threads must not use one object at the same time.
class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(const std::string& path) {
    int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open can still leave a handle, and it holds the reason, so the text is copied
      // before the close. The close happens here because a constructor that throws never reaches
      // its destructor.
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw DbUnavailable("cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, 10000);
    // WAL lets readers run beside the one writer; FULL makes every commit durable.
    script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
  }

  ~SqliteConnection() override {
    // Statements go first: sqlite3_close refuses with SQLITE_BUSY while one is still not
    // finalized.
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }

  Result exec(const std::string& sql, const std::vector<Value>& params) override {
    sqlite3_stmt* stmt = prepare(sql);
    // Bindings survive a reset. Without the clear, a call with fewer params would reuse the values
    // of the last call with the same SQL; cleared ones read as NULL.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // SQLite numbers its parameters from 1, so params[0] goes to parameter 1.
    for (std::size_t k = 0; k < params.size(); ++k) bind(stmt, static_cast<int>(k + 1), params[k]);
    Result out;
    for (;;) {
      int rc = sqlite3_step(stmt);
      if (rc == SQLITE_ROW) {
        Row row;
        int n = sqlite3_column_count(stmt);
        row.cols.reserve(n);
        for (int c = 0; c < n; ++c) row.cols.push_back(column(stmt, c));
        out.rows.push_back(std::move(row));
      } else if (rc == SQLITE_DONE) {
        break;
      } else {
        sqlite3_reset(stmt);
        fail(rc);
      }
    }
    // SQLite keeps this count from the last INSERT, UPDATE or DELETE on the connection, so it has
    // meaning only when sql was one of those.
    out.affected = sqlite3_changes(db_);
    sqlite3_reset(stmt);
    return out;
  }

  void script(const std::string& sql) override {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      std::string why = err ? err : "";
      sqlite3_free(err);
      if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) throw DbRetry(why);
      throw DbError(why);
    }
  }

  // BEGIN IMMEDIATE takes the write lock at once, so a busy database shows up here and not halfway
  // through. A plain BEGIN takes no lock until its first statement.
  void begin(bool write) override { script(write ? "BEGIN IMMEDIATE" : "BEGIN"); }
  void commit() override { script("COMMIT"); }
  void rollback() override {
    // Some errors make SQLite roll back by itself. Autocommit is then on again, and a ROLLBACK
    // would fail for lack of a transaction.
    if (!sqlite3_get_autocommit(db_)) script("ROLLBACK");
  }
  // SQLite allows one writer for the whole file, so begin(true) already keeps other writers out.
  void lockUser(std::int64_t) override {}
  bool healthy() override { return db_ != nullptr && sqlite3_get_autocommit(db_); }

 private:
  // Each distinct text stays cached until the connection closes. Pass values as params: text with
  // values built in would add a new statement for each value.
  sqlite3_stmt* prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) fail(rc);
    cache_.emplace(sql, stmt);
    return stmt;
  }

  static void bind(sqlite3_stmt* stmt, int k, const Value& v) {
    if (auto p = std::get_if<std::int64_t>(&v)) {
      sqlite3_bind_int64(stmt, k, *p);
    } else if (auto p = std::get_if<double>(&v)) {
      sqlite3_bind_double(stmt, k, *p);
    } else if (auto p = std::get_if<std::string>(&v)) {
      sqlite3_bind_text(stmt, k, p->data(), static_cast<int>(p->size()), SQLITE_TRANSIENT);
    } else if (auto p = std::get_if<Blob>(&v)) {
      sqlite3_bind_blob(stmt, k, p->bytes.data(), static_cast<int>(p->bytes.size()),
                        SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(stmt, k);
    }
  }

  static Value column(sqlite3_stmt* stmt, int c) {
    switch (sqlite3_column_type(stmt, c)) {
      case SQLITE_INTEGER:
        return std::int64_t{sqlite3_column_int64(stmt, c)};
      case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, c);
      case SQLITE_TEXT:
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
      case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(stmt, c);
        int n = sqlite3_column_bytes(stmt, c);
        return Blob{std::string(static_cast<const char*>(p), static_cast<std::size_t>(n))};
      }
      default:
        return std::monostate{};
    }
  }

  [[noreturn]] void fail(int rc) {
    std::string why = sqlite3_errmsg(db_);
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5,
    // SQLITE_BUSY.
    int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) throw DbRetry(why);
    if (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_FULL ||
        primary == SQLITE_READONLY) {
      throw DbUnavailable(why);
    }
    throw DbError(why);
  }

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

class SqliteDatabase final : public Database {
 public:
  explicit SqliteDatabase(std::string path) : path_(std::move(path)) {}
  std::unique_ptr<Connection> connect() override {
    return std::make_unique<SqliteConnection>(path_);
  }
  std::string dialect() const override { return "sqlite"; }

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<Database> openSqlite(const std::string& path) {
  return std::make_unique<SqliteDatabase>(path);
}

}  // namespace kalvor::server
