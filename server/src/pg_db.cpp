// PostgreSQL backend over libpq: "?" placeholders become $n, statements are prepared once
// per connection, parameters travel as text (bytes as binary bytea).
#include <libpq-fe.h>
#include <poll.h>

#include <cstring>
#include <unordered_map>

#include "db.h"

namespace kalvor::server {

namespace {

// Numbers the placeholders from left to right: "a = ? AND b = ?" becomes "a = $1 AND b = $2". A
// question mark inside single quotes is kept, and a doubled quote flips the state twice, so the
// literal continues.
std::string dollarPlaceholders(const std::string& sql) {
  std::string out;
  int n = 0;
  bool quoted = false;
  for (char c : sql) {
    if (c == '\'') quoted = !quoted;
    if (c == '?' && !quoted) {
      out += "$" + std::to_string(++n);
    } else {
      out += c;
    }
  }
  return out;
}

// Owns one libpq connection and the statements prepared on it. Once broken_ is set it is never
// cleared, so a lost connection has to be replaced, not reused.
class PgConnection final : public Connection {
 public:
  explicit PgConnection(const std::string& uri) {
    conn_ = PQconnectdb(uri.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
      // PQconnectdb returns an object even on failure. Its message must be copied before PQfinish
      // frees it, and the destructor will not run after a throw from here.
      std::string why = PQerrorMessage(conn_);
      PQfinish(conn_);
      conn_ = nullptr;
      throw DbUnavailable("cannot connect to PostgreSQL: " + why);
    }
    // libpq prints server notices to standard error by default; this drops them.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
  }
  ~PgConnection() override {
    if (conn_) PQfinish(conn_);
  }

  // Prepares the SQL on first use, then runs it with the given values. Each distinct text stays
  // prepared for the life of the connection, so values belong in params, not in the text.
  Result exec(const std::string& sql, const std::vector<Value>& params) override {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
      // Entries are never removed, so the map size gives an unused name. A failed prepare throws
      // before the entry is added.
      std::string name = "k" + std::to_string(prepared_.size());
      PGresult* r = PQprepare(conn_, name.c_str(), dollarPlaceholders(sql).c_str(), 0, nullptr);
      check(r);
      PQclear(r);
      it = prepared_.emplace(sql, name).first;
    }
    // Sized in advance because values keeps pointers into these strings; growing the vector later
    // could leave them dangling.
    std::vector<std::string> text(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    std::vector<int> lengths(params.size(), 0), formats(params.size(), 0);
    for (std::size_t k = 0; k < params.size(); ++k) {
      const Value& v = params[k];
      // The pointer stays null, which libpq sends as SQL NULL.
      if (std::holds_alternative<std::monostate>(v)) continue;
      if (auto p = std::get_if<std::int64_t>(&v))
        text[k] = std::to_string(*p);
      else if (auto p = std::get_if<double>(&v))
        text[k] = std::to_string(*p);
      else if (auto p = std::get_if<std::string>(&v))
        text[k] = *p;
      else if (auto p = std::get_if<Blob>(&v)) {
        text[k] = p->bytes;
        // Binary format makes libpq use the length, so zero bytes inside the blob survive.
        formats[k] = 1;
      }
      values[k] = text[k].data();
      lengths[k] = static_cast<int>(text[k].size());
    }
    PGresult* r = PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(params.size()),
                                 values.data(), lengths.data(), formats.data(), 0);
    check(r);
    Result out;
    int rows = PQntuples(r), cols = PQnfields(r);
    out.rows.reserve(rows);
    for (int i = 0; i < rows; ++i) {
      Row row;
      row.cols.reserve(cols);
      for (int c = 0; c < cols; ++c) row.cols.push_back(cell(r, i, c));
      out.rows.push_back(std::move(row));
    }
    // The count is text owned by r, so it is parsed before PQclear. It is empty for commands that
    // report no count, which gives 0.
    const char* n = PQcmdTuples(r);
    out.affected = (n && *n) ? std::stoll(n) : 0;
    PQclear(r);
    return out;
  }

  // Unlike exec, this takes several statements separated by semicolons, but no parameters.
  void script(const std::string& sql) override {
    PGresult* r = PQexec(conn_, sql.c_str());
    check(r);
    PQclear(r);
  }
  void begin(bool) override { script("BEGIN"); }
  void commit() override { script("COMMIT"); }
  // Does nothing when no transaction is open or the connection is lost, so it can be called after
  // a failure of either kind.
  void rollback() override {
    if (conn_ && !broken_ && PQstatus(conn_) == CONNECTION_OK &&
        PQtransactionStatus(conn_) != PQTRANS_IDLE)
      script("ROLLBACK");
  }
  // The row lock lasts until the transaction ends, so this has to follow begin(); outside a
  // transaction it would be released at once.
  void lockUser(std::int64_t userId) override {
    exec("SELECT id FROM users WHERE id = ? FOR UPDATE", {userId});
  }
  // Looks at local state only, without asking the server. A connection still inside a transaction
  // does not count as healthy.
  bool healthy() override {
    return conn_ && !broken_ && PQstatus(conn_) == CONNECTION_OK &&
           PQtransactionStatus(conn_) == PQTRANS_IDLE;
  }
  // Nothing ever comes unasked on an idle connection (no LISTEN) but the server's farewell
  // when it shuts down or ends the session: anything readable means the connection is done.
  bool alive() override {
    if (!healthy()) return false;
    pollfd p{PQsocket(conn_), POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return true;  // nothing, or interrupted: no news
    broken_ = true;
    return false;
  }

 private:
  static Value cell(PGresult* r, int i, int c) {
    if (PQgetisnull(r, i, c)) return std::monostate{};
    const char* v = PQgetvalue(r, i, c);
    int len = PQgetlength(r, i, c);
    switch (PQftype(r, c)) {
      case 20:  // int8
      case 21:  // int2
      case 23:  // int4
        return std::int64_t{std::stoll(v)};
      case 700:
      case 701:
      case 1700:
        return std::stod(v);
      case 17: {  // bytea, as text "\x..."
        size_t n = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
        // Built with the explicit length, since the bytes may contain zeros. The buffer belongs to
        // libpq and must go back through PQfreemem.
        Blob b{std::string(reinterpret_cast<char*>(bytes), n)};
        PQfreemem(bytes);
        return b;
      }
      default:
        // Other types keep the server's text form; a boolean, for instance, arrives as "t" or "f".
        return std::string(v, static_cast<std::size_t>(len));
    }
  }

  // Returns on success and leaves r to the caller; on failure it frees r and throws. 57P01 becomes
  // DbUnavailable, 40001 DbRetry and 23503 a plain DbError.
  void check(PGresult* r) {
    ExecStatusType st = PQresultStatus(r);
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return;
    std::string why = PQerrorMessage(conn_);
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    // state points into r, so it is copied before PQclear.
    std::string code = state ? state : "";
    PQclear(r);
    // No SQLSTATE: libpq's own failure (the server went away), not an SQL error.
    if (PQstatus(conn_) != CONNECTION_OK || code.empty() || code.rfind("08", 0) == 0 ||
        code.rfind("57P", 0) == 0) {
      broken_ = true;
      throw DbUnavailable(why);
    }
    // A unique key another transaction took meanwhile (two first fetches, two claims) is a
    // lost race too: run again, the endpoint's own check sees the row and answers.
    if (code == "40001" || code == "40P01" || code == "23505") throw DbRetry(why);
    throw DbError(why);
  }

  PGconn* conn_ = nullptr;
  bool broken_ = false;
  std::unordered_map<std::string, std::string> prepared_;
};

class PgDatabase final : public Database {
 public:
  explicit PgDatabase(std::string uri) : uri_(std::move(uri)) {}
  std::unique_ptr<Connection> connect() override { return std::make_unique<PgConnection>(uri_); }
  std::string dialect() const override { return "postgresql"; }

 private:
  std::string uri_;
};

}  // namespace

// Only stores the address. A wrong one shows up as DbUnavailable at the first connect().
std::unique_ptr<Database> openPostgres(const std::string& uri) {
  return std::make_unique<PgDatabase>(uri);
}

}  // namespace kalvor::server
