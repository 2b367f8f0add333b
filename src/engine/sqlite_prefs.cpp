/*
 * Keeps the game's key/value settings in one SQLite table, each row tagged with a kind, and
 * answers with the caller's fallback when a value cannot be read. Construction first settles a
 * recovery named by the journal file, then opens the database; if that fails, db_ stays null,
 * unusable_ says why, and sets return false. Texts of secret keys pass through box_ on the way in
 * and out. A damaged store is replaced in steps: setDamagedAside, sets into the fresh store, then
 * finishRecovery or putDamagedBack, with aside_ naming the old file meanwhile.
 */
#include "engine/sqlite_prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"

namespace kalvor::engine {

namespace {

constexpr std::string_view kText = "text";
constexpr std::string_view kInt = "int";

// Resets a statement whatever way the caller leaves.
class StmtUse {
 public:
  explicit StmtUse(sqlite3_stmt* s) : s_(s) {}
  ~StmtUse() {
    // Both steps are needed: reset ends the statement's read or write, which could otherwise keep
    // its lock, but leaves the bindings, so the old key and value are dropped separately.
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  StmtUse(const StmtUse&) = delete;
  StmtUse& operator=(const StmtUse&) = delete;

 private:
  sqlite3_stmt* s_;
};

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view may go away before the
// statement runs.
int bindText(sqlite3_stmt* s, int index, std::string_view text) {
  return sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

struct Row {
  std::string kind;
  int type = SQLITE_NULL;  // of the value column
  std::string text;
  long long integer = 0;

  // Tag and storage class must agree. A row of kind "int" whose value column holds a text is
  // neither, so both getters use the fallback instead of converting.
  bool holdsText() const { return kind == kText && (type == SQLITE_TEXT || type == SQLITE_BLOB); }
  bool holdsInt() const { return kind == kInt && type == SQLITE_INTEGER; }
};

std::string describe(const Row& row) {
  if (row.holdsText()) return "a text";
  if (row.holdsInt()) return "an integer";
  return "an unreadable value (kind \"" + row.kind + "\")";
}

}  // namespace

namespace {

constexpr std::string_view kAsidePrefix = "prefs.damaged-";
constexpr std::string_view kAsideSuffix = ".sqlite3";
// What SQLite keeps beside its file: moved with it, or a stale log would be
// played onto the other file.
constexpr std::string_view kSideFiles[] = {"-wal", "-shm"};

std::string damagedText(const std::filesystem::path& file, bool existed) {
  return file.string() +
         (existed ? " is damaged or not a game store; it is kept as it is" : " cannot be made");
}

// Looks at the entry itself, not through a link, so a link to nowhere still counts as present. A
// path that cannot be examined counts as absent.
bool present(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

// Renames and removals live in the folder's entries, so the folder must be synced to make them
// durable. This is best effort: a failure is passed over silently.
void syncDir(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A rename that never replaces what is there.
bool moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two codes mean that the flag is not supported here. Link and unlink then keep the same
  // promise, since link fails when the target name exists. Any other error, such as a taken name,
  // is final.
  if (errno != EINVAL && errno != ENOSYS) return false;
  return ::link(from.c_str(), to.c_str()) == 0 && ::unlink(from.c_str()) == 0;
}

// A file that is already gone counts as removed, which lets moveDamagedBack run again after a stop
// halfway.
bool removeFile(const std::filesystem::path& p) {
  return ::unlink(p.c_str()) == 0 || errno == ENOENT;
}

// Only a name this store gave: the journal's text never points elsewhere.
bool isAsideName(std::string_view name) {
  // Demands at least one character for the number: the affixes take 14 and 8, so 22 is refused and
  // prefs.damaged-1.sqlite3 with 23 goes on. Without this, all_of would accept an empty number.
  if (name.size() <= kAsidePrefix.size() + kAsideSuffix.size()) return false;
  if (!name.starts_with(kAsidePrefix) || !name.ends_with(kAsideSuffix)) return false;
  const std::string_view n =
      name.substr(kAsidePrefix.size(), name.size() - kAsidePrefix.size() - kAsideSuffix.size());
  return std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

SqlitePrefs::SqlitePrefs(const std::filesystem::path& dataDir)
    : file_(dataDir / "prefs.sqlite3"),
      journal_(dataDir / "prefs.recovery"),
      box_(dataDir / "keys" / "prefs.key") {
  if (!settleRecovery()) {
    // Whatever lies in the file's place now is not the player's store.
    unusable_ = damagedText(file_, true);
    return;
  }
  // settleRecovery leaves db_ open when it found a finished recovery, hence the first test. Asking
  // for the file after open has failed tells one that was refused from one that could not be
  // created.
  if (!db_ && !open()) unusable_ = damagedText(file_, present(file_));
}

// Appends "-wal" or "-shm" for a side file, as in prefs.damaged-1.sqlite3-wal. Only meaningful
// while aside_ is set, so callers set or test it first.
std::filesystem::path SqlitePrefs::aside(std::string_view suffix) const {
  return file_.parent_path() / (aside_ + std::string(suffix));
}

bool SqlitePrefs::settleRecovery() {
  if (!present(journal_)) return true;
  std::string name = files::readAll(journal_).value_or("");
  while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
  if (!isAsideName(name)) {
    log::write("prefs: " + journal_.string() + " names no damaged store; it is removed");
    removeFile(journal_);
    return true;
  }
  aside_ = name;
  // With the damaged file aside, the file in place is the fresh store and can be asked for its
  // marker. Otherwise the damaged store is still, or already again, in its own place, and only its
  // side files may have to come back.
  if (present(aside()) && open()) {
    if (getString(kRecoveredKey) == "1") {
      log::write("prefs: the recovery into a fresh store was stored before the last stop; " +
                 aside().string() + " stays aside");
      finishRecovery();
      return true;
    }
    close();
  }
  log::write(
      "prefs: a recovery was cut short before it was stored; the fresh store is dropped "
      "and " +
      file_.string() + " is put back");
  if (moveDamagedBack()) return true;
  log::write("prefs: the damaged store could not be put back; " + journal_.string() +
             " stays for the next start");
  return false;
}

// Needs all three: the store was found unusable, no recovery is under way, and there is a file to
// move.
bool SqlitePrefs::canSetDamagedAside() const {
  return !unusable_.empty() && aside_.empty() && present(file_);
}

bool SqlitePrefs::setDamagedAside() {
  if (!canSetDamagedAside()) {
    log::write("prefs: there is no damaged store to set aside");
    return false;
  }
  close();
  const std::filesystem::path dir = file_.parent_path();
  std::string name;
  for (int n = 1; name.empty() && n < 100000; ++n) {
    const std::string candidate =
        std::string(kAsidePrefix) + std::to_string(n) + std::string(kAsideSuffix);
    // The number must be free for the file and for both side files. If only
    // prefs.damaged-1.sqlite3-wal is left over, 1 is passed over and 2 is tried.
    bool free = !present(dir / candidate);
    for (std::string_view side : kSideFiles)
      free = free && !present(dir / (candidate + std::string(side)));
    if (free) name = candidate;
  }
  std::string error;
  // The journal is written before the first rename, so that a later stop leaves the next start a
  // name to look for. If writing fails, nothing has moved yet and aside_ stays empty.
  if (name.empty() || files::writeAtomic(journal_, name + "\n", 0600, files::IfExists::Keep,
                                         &error) != files::WriteResult::Written) {
    log::write("prefs: the damaged store cannot be set aside (" +
               (error.empty() ? std::string("no free name") : error) + ")");
    return false;
  }
  aside_ = name;
  // Its side files first, the file itself last: a stop in between is undone
  // by the next start (the file itself still in its place).
  bool moved = true;
  for (std::string_view side : kSideFiles) {
    std::filesystem::path from = file_;
    from += std::string(side);
    if (present(from) && !moveNoReplace(from, aside(side))) moved = false;
  }
  // The main file moves only when its side files did. While it is still in its place,
  // moveDamagedBack takes it that there is no fresh store and deletes nothing.
  moved = moved && moveNoReplace(file_, aside());
  syncDir(dir);
  // The place of file_ is empty after the moves, so open creates the fresh store there.
  if (!moved || !open()) {
    log::write("prefs: the damaged store could not be set aside (" +
               std::string(std::strerror(errno)) + "); it is put back");
    close();
    moveDamagedBack();
    return false;
  }
  unusable_.clear();
  log::write("prefs: the damaged store is set aside as " + aside().string() +
             "; a fresh store serves the recovery alone");
  return true;
}

// Needs db_ closed and aside_ set. After the first failure no further rename is tried, and the
// journal and aside_ stay, so that the next start can repeat the work.
bool SqlitePrefs::moveDamagedBack() {
  const std::filesystem::path dir = file_.parent_path();
  bool ok = true;
  // The fresh store goes first, then the damaged file comes back, its side
  // files last: each step can be repeated after a stop.
  if (present(aside())) {
    for (std::string_view side : kSideFiles) {
      std::filesystem::path fresh = file_;
      fresh += std::string(side);
      ok = removeFile(fresh) && ok;
    }
    ok = ok && removeFile(file_);
    syncDir(dir);
    ok = ok && ::rename(aside().c_str(), file_.c_str()) == 0;
  }
  // Stands outside the test above: after a stop between the main rename and these, the main file
  // is back already, but its log is still aside and may hold commits that belong to it.
  for (std::string_view side : kSideFiles) {
    std::filesystem::path back = file_;
    back += std::string(side);
    if (present(aside(side))) ok = ok && ::rename(aside(side).c_str(), back.c_str()) == 0;
  }
  syncDir(dir);
  if (!ok) return false;
  // The journal goes last. Removed sooner, a stop could leave files aside with nothing that names
  // them.
  removeFile(journal_);
  syncDir(dir);
  aside_.clear();
  return true;
}

bool SqlitePrefs::putDamagedBack() {
  if (aside_.empty()) return false;
  // Taken now because moveDamagedBack clears aside_, from which the path is built.
  const std::string name = aside().string();
  close();
  if (!moveDamagedBack()) {
    log::write("prefs: the damaged store could not be put back from " + name +
               "; the next start tries again");
    unusable_ = damagedText(file_, true);
    return false;
  }
  log::write(
      "prefs: the recovery is given up; the fresh store is dropped and the damaged one "
      "is back in " +
      file_.string());
  // The returned file is judged afresh, and if it is refused again the store goes back to
  // fallbacks. The true returned below speaks of the move, not of a usable store.
  if (!open()) unusable_ = damagedText(file_, present(file_));
  return true;
}

bool SqlitePrefs::finishRecovery() {
  if (aside_.empty()) return false;
  const std::string name = aside().string();
  // Removing the journal is what ends the recovery. On failure aside_ and the marker stay, so the
  // call can be repeated.
  if (!removeFile(journal_)) {
    log::write("prefs: " + journal_.string() + " cannot be removed: " + std::strerror(errno));
    return false;
  }
  syncDir(file_.parent_path());
  aside_.clear();
  // The marker goes after the journal. The other way round, a stop in between would leave a
  // journal beside a fresh store without its marker, and settleRecovery would drop that store.
  deleteKey(kRecoveredKey);
  log::write("prefs: the recovery is stored; the damaged store stays aside as " + name);
  return true;
}

SqlitePrefs::~SqlitePrefs() { close(); }

// Goes from looking to writing: a read-only look, a writable connection, a check of the table's
// shape, then the journal mode, the table and the prepared statements. Callers enter with db_
// null, and a false return leaves it null.
bool SqlitePrefs::open() {
  std::string error;
  if (!files::ensureDir(file_.parent_path(), &error)) {
    log::write("prefs: " + error + "; the store serves defaults and keeps nothing");
    return false;
  }
  // A file that is no database is judged read-only first: a connection that
  // may write would fold (or drop) the log beside it when it closes.
  if (present(file_)) {
    // Even a read-only open can create -wal or -shm for a database in WAL mode. Those absent
    // beforehand are listed, so that the clean-up spares a log that belongs to the damaged store.
    std::vector<std::filesystem::path> madeByProbe;
    for (std::string_view side : kSideFiles) {
      std::filesystem::path f = file_;
      f += std::string(side);
      if (!present(f)) madeByProbe.push_back(std::move(f));
    }
    sqlite3* look = nullptr;
    int probe = sqlite3_open_v2(file_.c_str(), &look, SQLITE_OPEN_READONLY, nullptr);
    if (probe == SQLITE_OK)
      probe = sqlite3_exec(look, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    const std::string why = look ? sqlite3_errmsg(look) : sqlite3_errstr(probe);
    sqlite3_close_v2(look);
    // The low byte is the primary code, so extended codes match too: 267 & 0xff is 11,
    // SQLITE_CORRUPT. Other errors, such as a busy file, say nothing about the contents and are
    // left to the real open below.
    if ((probe & 0xff) == SQLITE_NOTADB || (probe & 0xff) == SQLITE_CORRUPT) {
      // Only what the look itself left beside the file goes.
      for (const auto& f : madeByProbe) removeFile(f);
      log::write("prefs: " + file_.string() + " is not usable (" + why +
                 "); it is left untouched and the store serves defaults");
      return false;
    }
  }
  const int rc =
      sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    log::write("prefs: cannot open " + file_.string() + ": " +
               (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)) +
               "; the store serves defaults and keeps nothing");
    // sqlite3_open_v2 can hand out a connection even when it fails, and that one must be closed
    // too.
    close();
    return false;
  }
  sqlite3_extended_result_codes(db_, 1);
  // First of all: another process holding the file for a moment (a second copy of
  // the game, a checkpoint) must not leave this one without its store.
  sqlite3_busy_timeout(db_, 2000);

  // Look before writing anything: a file that is no database, or a prefs table of
  // another shape, is reported and left exactly as it is.
  {
    sqlite3_stmt* probe = nullptr;
    int rc2 = sqlite3_prepare_v2(
        db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", -1, &probe,
        nullptr);
    bool hasTable = false;
    if (rc2 == SQLITE_OK) {
      rc2 = sqlite3_step(probe);
      hasTable = rc2 == SQLITE_ROW;
      if (rc2 == SQLITE_ROW || rc2 == SQLITE_DONE) rc2 = SQLITE_OK;
    }
    sqlite3_finalize(probe);
    probe = nullptr;
    if (rc2 == SQLITE_OK && hasTable) {
      // Preparing is enough to prove that the three columns exist; no row is read.
      rc2 = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs LIMIT 0", -1, &probe,
                               nullptr);
      sqlite3_finalize(probe);
    }
    if (rc2 != SQLITE_OK) {
      log::write("prefs: " + file_.string() + " is not usable (" + sqlite3_errmsg(db_) +
                 "); it is left untouched and the store serves defaults");
      close();
      return false;
    }
  }

  // journal_mode answers with the mode in force; anything but "wal" is reported.
  sqlite3_stmt* mode = nullptr;
  std::string journal;
  // step carries the result of the prepare or of the step, so the one comparison with SQLITE_ROW
  // below catches both kinds of failure.
  int step = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr);
  if (step == SQLITE_OK) step = sqlite3_step(mode);
  if (step == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(mode, 0);
    journal = t ? reinterpret_cast<const char*>(t) : "";
  }
  sqlite3_finalize(mode);
  if (step != SQLITE_ROW) {
    log::write("prefs: " + file_.string() + " is not usable (" + sqlite3_errmsg(db_) +
               "); it is left untouched and the store serves defaults");
    close();
    return false;
  }
  if (journal != "wal") {
    log::write("prefs: write-ahead log unavailable (journal mode " + journal +
               "); sets stay durable through the rollback journal");
  }

  // A short write-ahead log (checkpointed every 100 pages, about 50 balance
  // changes) keeps each durable commit near the cost of one raw synced write;
  // at the default 1000 pages every commit measured a third slower here.
  const char* setup =
      "PRAGMA synchronous=FULL;"
      "PRAGMA wal_autocheckpoint=100;"
      "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);";
  char* message = nullptr;
  // The value column has no declared type, so SQLite stores integers and texts as they were bound,
  // which holdsText and holdsInt rely on.
  if (sqlite3_exec(db_, setup, nullptr, nullptr, &message) != SQLITE_OK) {
    log::write("prefs: cannot prepare " + file_.string() + ": " +
               (message ? message : "unknown error") +
               "; it is left as it is and the store serves defaults");
    sqlite3_free(message);
    close();
    return false;
  }

  struct {
    sqlite3_stmt** stmt;
    const char* sql;
  } const statements[] = {
      {&get_, "SELECT kind, value FROM prefs WHERE key = ?1"},
      {&put_,
       "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
      {&has_, "SELECT 1 FROM prefs WHERE key = ?1"},
      {&delete_, "DELETE FROM prefs WHERE key = ?1"},
      {&deleteAll_, "DELETE FROM prefs"},
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
  };
  for (const auto& s : statements) {
    // Comes after the setup because the table must exist by now. A table whose key is not unique
    // passes the column check above but is refused here, since ON CONFLICT(key) needs such a
    // constraint.
    if (sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr) !=
        SQLITE_OK) {
      log::write("prefs: " + file_.string() + " has an unexpected shape (" + sqlite3_errmsg(db_) +
                 "); it is left as it is and the store serves defaults");
      close();
      return false;
    }
  }

  // A newly created file is only durable once its folder entry is.
  const int dir = ::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// May be called again or on a half-opened store, as finalizing null does nothing. Statements go
// first: sqlite3_close_v2 would otherwise keep the connection open until the last of them is
// finalized.
void SqlitePrefs::close() {
  for (sqlite3_stmt** s :
       {&get_, &put_, &has_, &delete_, &deleteAll_, &begin_, &commit_, &rollback_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void SqlitePrefs::fail(std::string_view what, std::string_view key) {
  std::string line = "prefs: " + std::string(what);
  if (!key.empty()) line += " \"" + std::string(key) + "\"";
  if (db_) line += std::string(": ") + sqlite3_errmsg(db_);
  log::write(line);
}

bool SqlitePrefs::isSecret(std::string_view key) const { return secrets_.contains(key); }

// Marks live in memory only, so a key must be marked in each run before it is read or set.
// Unmarked, a key is written in the clear, and a sealed text under it is returned as stored.
void SqlitePrefs::markSecret(std::string_view key) { secrets_.emplace(key); }

namespace {
// Reads one row; nothing when absent or on failure (failures are logged by the caller's fail()).
std::optional<Row> readRow(sqlite3_stmt* get, std::string_view key, bool& failed) {
  // Tells apart a row, an absent key (failed is false) and an error (failed is true). Callers must
  // test failed first, or keepUndecryptable would take an unread value for an absent one and let
  // it be overwritten.
  failed = false;
  StmtUse use(get);
  if (bindText(get, 1, key) != SQLITE_OK) {
    failed = true;
    return std::nullopt;
  }
  const int rc = sqlite3_step(get);
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) {
    failed = true;
    return std::nullopt;
  }
  Row row;
  if (const unsigned char* k = sqlite3_column_text(get, 0)) {
    row.kind = reinterpret_cast<const char*>(k);
  }
  const int type = sqlite3_column_type(get, 1);
  row.type = type;
  if (type == SQLITE_INTEGER) row.integer = sqlite3_column_int64(get, 1);
  if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
    // The size is asked after the pointer, since fetching a text may convert it and change its
    // length. The bytes are copied because they belong to the statement, which is reset on return.
    const void* data = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(get, 1))
                                           : sqlite3_column_blob(get, 1);
    const int size = sqlite3_column_bytes(get, 1);
    if (data && size > 0) row.text.assign(static_cast<const char*>(data), size);
  }
  return row;
}
}  // namespace

std::string SqlitePrefs::getString(std::string_view key, std::string_view fallback) {
  if (!db_) return std::string(fallback);
  bool failed = false;
  const auto row = readRow(get_, key, failed);
  if (failed) {
    fail("cannot read", key);
    return std::string(fallback);
  }
  if (!row) return std::string(fallback);
  if (!row->holdsText()) {
    log::write("prefs: \"" + std::string(key) + "\" holds " + describe(*row) +
               ", not a text; the default is used");
    return std::string(fallback);
  }
  if (SecretBox::isSealed(row->text)) {
    if (!isSecret(key)) return row->text;
    auto plain = box_.open(row->text);
    if (!plain) {
      log::write("prefs: \"" + std::string(key) +
                 "\" cannot be decrypted; the default is used and the stored value is kept");
      return std::string(fallback);
    }
    return std::move(*plain);
  }
  // emplace succeeds only the first time, so a key is logged once per store object, however often
  // it is read.
  if (isSecret(key) && plainSecretsReported_.emplace(key).second) {
    log::write("prefs: \"" + std::string(key) +
               "\" is stored in the clear (older build); it is encrypted at its next set");
  }
  return row->text;
}

int SqlitePrefs::getInt(std::string_view key, int fallback) {
  if (!db_) return fallback;
  bool failed = false;
  const auto row = readRow(get_, key, failed);
  if (failed) {
    fail("cannot read", key);
    return fallback;
  }
  if (!row) return fallback;
  if (!row->holdsInt()) {
    log::write("prefs: \"" + std::string(key) + "\" holds " + describe(*row) +
               ", not an integer; the default is used");
    return fallback;
  }
  // The column holds 64 bits. With a 32-bit int, a stored 2147483648 is one above INT_MAX and
  // gives the fallback instead of wrapping.
  if (row->integer < INT_MIN || row->integer > INT_MAX) {
    log::write("prefs: \"" + std::string(key) + "\" is out of the integer range; default used");
    return fallback;
  }
  return static_cast<int>(row->integer);
}

// Inserts or replaces one row, using integer for kInt and text otherwise. Outside a transaction it
// commits by itself; within setStrings it is part of the group.
bool SqlitePrefs::put(std::string_view key, std::string_view kind, std::string_view text,
                      long long integer) {
  if (!db_) {
    log::write("prefs: the store is not open; \"" + std::string(key) + "\" is not saved");
    return false;
  }
  StmtUse use(put_);
  int rc = bindText(put_, 1, key);
  if (rc == SQLITE_OK) rc = bindText(put_, 2, kind);
  if (rc == SQLITE_OK) {
    rc = kind == kInt ? sqlite3_bind_int64(put_, 3, integer) : bindText(put_, 3, text);
  }
  if (rc == SQLITE_OK) rc = sqlite3_step(put_);
  if (rc != SQLITE_DONE) {
    fail("cannot save", key);
    return false;
  }
  return true;
}

// The answer only decides whether putText logs a warning, so a failed query may count as no.
bool SqlitePrefs::anySealedValue() {
  sqlite3_stmt* s = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db_, "SELECT 1 FROM prefs WHERE kind = 'text' AND value LIKE ?1 LIMIT 1",
                         -1, &s, nullptr) == SQLITE_OK) {
    const std::string pattern = std::string(SecretBox::kPrefix) + "%";
    bindText(s, 1, pattern);
    found = sqlite3_step(s) == SQLITE_ROW;
  }
  sqlite3_finalize(s);
  return found;
}

bool SqlitePrefs::setString(std::string_view key, std::string_view value) {
  if (!db_ || !isSecret(key)) return put(key, kText, value, 0);
  // A secret set may first move an old value aside: both in one commit.
  const TextSet one[] = {{key, value}};
  return setStrings(one);
}

bool SqlitePrefs::runStatement(sqlite3_stmt* statement, std::string_view what) {
  StmtUse use(statement);
  if (sqlite3_step(statement) == SQLITE_DONE) return true;
  fail(what);
  return false;
}

bool SqlitePrefs::setStrings(std::span<const TextSet> group) {
  if (!db_) {
    log::write("prefs: the store is not open; " + std::to_string(group.size()) +
               " value(s) are not saved");
    return false;
  }
  if (group.empty()) return true;
  // BEGIN IMMEDIATE takes the write lock up front, so a competing writer shows here and not
  // halfway through. It fails inside an open transaction, so groups cannot be nested.
  if (!runStatement(begin_, "cannot start a group of sets")) return false;
  bool ok = true;
  for (const auto& set : group) {
    if (!putText(set.key, set.value)) {
      ok = false;
      break;
    }
  }
  if (ok && runStatement(commit_, "cannot commit a group of sets")) return true;
  // Nothing of the group stays: the stored texts are all the old ones.
  if (sqlite3_get_autocommit(db_) == 0) runStatement(rollback_, "cannot roll back a group of sets");
  return false;
}

bool SqlitePrefs::putText(std::string_view key, std::string_view value) {
  if (!isSecret(key)) return put(key, kText, value, 0);
  // Asked before seal, which creates a missing key file and would hide the loss.
  if (!box_.keyFileExists() && anySealedValue()) {
    log::write("prefs: key file " + box_.keyFile().string() +
               " is missing although encrypted values are stored; a new key is made and the "
               "older encrypted values stay unreadable (they are kept)");
  }
  const auto sealed = box_.seal(value);
  if (!sealed) {
    log::write("prefs: \"" + std::string(key) + "\" is not saved: it cannot be encrypted");
    return false;
  }
  // Sealing comes first, so a value that cannot be encrypted ends the set before a backup is
  // written. Backup and new value share the transaction of setStrings, so a failure undoes both.
  if (!keepUndecryptable(key)) return false;
  return put(key, kText, *sealed, 0);
}

// A sealed value the current key cannot open (a lost or replaced key file) may
// still be the player's only copy: before it is overwritten it moves, still
// sealed, to "<key>.undecryptable" (or .undecryptable.2 … .9 when that is taken).
bool SqlitePrefs::keepUndecryptable(std::string_view key) {
  bool failed = false;
  const auto row = readRow(get_, key, failed);
  if (failed) {
    fail("cannot read", key);
    return false;
  }
  // Nothing needs keeping when the key is absent, holds no text, is in the clear or opens with the
  // current key.
  if (!row || !row->holdsText() || !SecretBox::isSealed(row->text) || box_.open(row->text)) {
    return true;
  }
  const std::string base = std::string(key) + ".undecryptable";
  for (int n = 1; n <= 9; ++n) {
    const std::string backup = n == 1 ? base : base + "." + std::to_string(n);
    const auto held = readRow(get_, backup, failed);
    if (failed) {
      fail("cannot read", backup);
      return false;
    }
    // The same sealed text is kept already, so no second slot is used up. A slot with other
    // content is passed over: with the first two taken, the third try is "<key>.undecryptable.3".
    if (held && held->text == row->text) return true;
    if (held) continue;
    if (!put(backup, kText, row->text, 0)) return false;
    log::write("prefs: \"" + std::string(key) +
               "\" could not be decrypted; its old value is kept, "
               "still sealed, under \"" +
               backup + "\" before the new value is stored");
    return true;
  }
  log::write("prefs: \"" + std::string(key) +
             "\" could not be decrypted and every backup slot is "
             "taken; the new value is not saved so that nothing is lost");
  return false;
}

bool SqlitePrefs::setInt(std::string_view key, int value) { return put(key, kInt, {}, value); }

// True for a row of whatever kind, even one that the getters would answer with the fallback. A
// failed lookup reads as absent.
bool SqlitePrefs::hasKey(std::string_view key) {
  if (!db_) return false;
  StmtUse use(has_);
  if (bindText(has_, 1, key) != SQLITE_OK) return false;
  const int rc = sqlite3_step(has_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) fail("cannot look up", key);
  return false;
}

bool SqlitePrefs::deleteKey(std::string_view key) {
  if (!db_) {
    log::write("prefs: the store is not open; \"" + std::string(key) + "\" is not deleted");
    return false;
  }
  StmtUse use(delete_);
  // Deleting an absent key also ends in SQLITE_DONE and so returns true.
  if (bindText(delete_, 1, key) != SQLITE_OK || sqlite3_step(delete_) != SQLITE_DONE) {
    fail("cannot delete", key);
    return false;
  }
  return true;
}

// Takes every row, the sealed .undecryptable backups included, but leaves the key file alone.
bool SqlitePrefs::deleteAll() {
  if (!db_) {
    log::write("prefs: the store is not open; nothing is deleted");
    return false;
  }
  StmtUse use(deleteAll_);
  if (sqlite3_step(deleteAll_) != SQLITE_DONE) {
    fail("cannot delete all keys");
    return false;
  }
  return true;
}

void SqlitePrefs::flush() {
  if (!db_) return;
  // TRUNCATE also cuts the log to zero length once it is copied. A failure, for example while
  // another connection reads, loses nothing, as the log still holds the commits.
  if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) !=
      SQLITE_OK) {
    fail("checkpoint failed (every set is durable already)");
  }
}

// The result is never null: a store that could not be opened is handed out too, and unusableReason
// tells why.
std::unique_ptr<PrefsStore> openSqlitePrefs(const std::filesystem::path& dataDir) {
  return std::make_unique<SqlitePrefs>(dataDir);
}

}  // namespace kalvor::engine
