#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "engine/prefs_store.h"
#include "engine/secret_box.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kalvor::engine {

// The prefs store on SQLite: table prefs(key, kind, value) in WAL mode with
// synchronous=FULL, so every set is on disk when it returns.
class SqlitePrefs final : public PrefsStore {
 public:
  explicit SqlitePrefs(const std::filesystem::path& dataDir);
  ~SqlitePrefs() override;
  SqlitePrefs(const SqlitePrefs&) = delete;
  SqlitePrefs& operator=(const SqlitePrefs&) = delete;

  bool isOpen() const { return db_ != nullptr; }

  std::string getString(std::string_view key, std::string_view fallback = "") override;
  int getInt(std::string_view key, int fallback = 0) override;
  bool setString(std::string_view key, std::string_view value) override;
  bool setInt(std::string_view key, int value) override;
  // BEGIN IMMEDIATE ... COMMIT: one fsync of the write-ahead log for the group.
  bool setStrings(std::span<const TextSet> group) override;
  bool hasKey(std::string_view key) override;
  bool deleteKey(std::string_view key) override;
  bool deleteAll() override;
  // Every set is already durable; this only folds the write-ahead log into the file.
  void flush() override;
  void markSecret(std::string_view key) override;
  std::string unusableReason() const override { return unusable_; }

  // The damaged file goes to prefs.damaged-N.sqlite3 (the first N free) with
  // its -wal and -shm; prefs.recovery names it while the recovery is under way.
  bool canSetDamagedAside() const override;
  bool setDamagedAside() override;
  bool putDamagedBack() override;
  bool finishRecovery() override;
  std::string recoveryUnderWay() const override { return aside_; }

 private:
  // A recovery the last run left under way: finished when its commit is
  // stored, else undone. False when the files could not be put back.
  bool settleRecovery();
  // Files back as they were before setDamagedAside (every step may be repeated).
  bool moveDamagedBack();
  std::filesystem::path aside(std::string_view suffix = {}) const;
  bool open();
  void close();
  bool isSecret(std::string_view key) const;
  bool put(std::string_view key, std::string_view kind, std::string_view text, long long integer);
  // One text set inside the caller's transaction (or on its own).
  bool putText(std::string_view key, std::string_view value);
  bool runStatement(sqlite3_stmt* statement, std::string_view what);
  bool anySealedValue();
  bool keepUndecryptable(std::string_view key);
  void fail(std::string_view what, std::string_view key = {});

  std::filesystem::path file_;
  std::filesystem::path journal_;
  std::string unusable_;
  // The damaged file's name while a recovery is under way.
  std::string aside_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* put_ = nullptr;
  sqlite3_stmt* has_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  std::set<std::string, std::less<>> secrets_;
  std::set<std::string, std::less<>> plainSecretsReported_;
  SecretBox box_;
};

}  // namespace kalvor::engine
