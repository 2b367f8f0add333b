#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kalvor::engine {

// The persistent key-value store of texts and integers. A set is durable when
// it returns. Failures are logged and reported by the boolean results; a get
// that cannot be served returns the default.
class PrefsStore {
 public:
  // One key and its new text in an atomic group of sets.
  struct TextSet {
    std::string_view key;
    std::string_view value;
  };

  virtual ~PrefsStore() = default;

  virtual std::string getString(std::string_view key, std::string_view fallback = "") = 0;
  virtual int getInt(std::string_view key, int fallback = 0) = 0;
  virtual bool setString(std::string_view key, std::string_view value) = 0;
  virtual bool setInt(std::string_view key, int value) = 0;
  // Sets every text of the group or none of them, in one durable commit: a
  // process killed at any moment leaves either all the new texts or all the old.
  virtual bool setStrings(std::span<const TextSet> group) = 0;
  virtual bool hasKey(std::string_view key) = 0;
  virtual bool deleteKey(std::string_view key) = 0;
  virtual bool deleteAll() = 0;
  virtual void flush() = 0;

  // Values of a secret key are kept encrypted at rest; reading returns plain text.
  virtual void markSecret(std::string_view key) = 0;

  // Why the store cannot keep the game (its file is damaged or cannot be
  // opened; the file is left as it is); empty when it works.
  virtual std::string unusableReason() const { return {}; }

  // ---- A damaged store set aside for a recovery by e-mail. The damaged file
  // moves under a name of its own (never overwritten, never deleted) and a
  // fresh store takes its place until the recovery completes or is given up.
  // A process stopped in between finds the damaged file put back at its next
  // start, unless the recovery's commit carried kRecoveredKey.

  // The key a completed recovery stores ("1") in the same commit as the records.
  static constexpr std::string_view kRecoveredKey = "StoreRecovered";
  // True when this store can set its damaged file aside (a file store that is unusable).
  virtual bool canSetDamagedAside() const { return false; }
  virtual bool setDamagedAside() { return false; }
  // The fresh store dropped, the damaged file back where it was: unusable again.
  virtual bool putDamagedBack() { return false; }
  // The recovery is stored: the damaged file stays aside for good.
  virtual bool finishRecovery() { return false; }
  // The damaged file's name while a recovery is under way; empty otherwise.
  virtual std::string recoveryUnderWay() const { return {}; }
};

// <data dir>/prefs.sqlite3, with the encryption key under <data dir>/keys/.
// Never null: a store that cannot be opened logs why and serves defaults
// (every set then fails) without touching the file.
std::unique_ptr<PrefsStore> openSqlitePrefs(const std::filesystem::path& dataDir);

// Test form: the same rules, in memory.
std::unique_ptr<PrefsStore> makeMemoryPrefs();

}  // namespace kalvor::engine
