/*
 * Checks the preference store from three sides. PrefsRules runs one set of rules on the SQLite
 * form and the in-memory form; the SqlitePrefs tests cover what a file brings, such as reopening,
 * a killed process, encryption, damage and locks; DamagedStoreAside follows a damaged database
 * through its recovery. Many tests close a store, change its files directly or through a second
 * SQLite connection, then open a new store and compare both its answers and the bytes left on
 * disk. The tests call markSecret on each newly opened store before they use a secret key.
 */
#include "engine/prefs_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <utility>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/sqlite_prefs.h"
#include "temp_dir.h"

namespace kalvor::engine {
namespace {

using test_support::TempDir;

// The raw value column of one key, read behind the store's back.
std::optional<std::string> rawValue(const std::filesystem::path& db, const std::string& key) {
  // Gives nothing when the file cannot be opened, the query cannot be prepared or the key has no
  // row; a row whose value is NULL gives an empty text. The read stops at the first NUL byte.
  sqlite3* h = nullptr;
  std::optional<std::string> out;
  // Read-only, so a missing database is not created by looking at it.
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT value FROM prefs WHERE key = ?1", -1, &s, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(s) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        // Copied here because SQLite's pointer is valid only until the statement is finalized.
        out = t ? t : "";
      }
    }
    sqlite3_finalize(s);
  }
  // SQLite usually hands out a handle even when opening fails, so it is closed in either case;
  // closing a null handle does nothing.
  sqlite3_close(h);
  return out;
}

// Writes past the store, so no encryption takes place and the kind is always text. The prefs table
// must already exist. A failed ASSERT only leaves this function; the calling test runs on.
void rawSet(const std::filesystem::path& db, const std::string& key, const std::string& value) {
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(h, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, 'text', ?2)",
                         -1, &s, nullptr),
      SQLITE_OK);
  sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s, 2, value.c_str(), -1, SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
  sqlite3_finalize(s);
  sqlite3_close(h);
}

// Two files that cannot be read compare as equal through this marker text, which lets a test state
// that a file stayed missing or unreadable.
std::string readFile(const std::filesystem::path& p) {
  return files::readAll(p).value_or("<none>");
}

// ---- rules shared by both forms ------------------------------------------------

struct StoreForm {
  const char* name;
  std::function<std::unique_ptr<PrefsStore>(const std::filesystem::path&)> make;
};
// CTest shows the case by name, not as raw bytes.
[[maybe_unused]] void PrintTo(const StoreForm& c, std::ostream* os) { *os << c.name; }

class PrefsRules : public ::testing::TestWithParam<StoreForm> {
 protected:
  void SetUp() override { store = GetParam().make(dir.path()); }
  // Declared before the store, so it is destroyed after it: the store closes its files while the
  // folder still exists.
  TempDir dir;
  std::unique_ptr<PrefsStore> store;
};

TEST_P(PrefsRules, MissingKeysGiveTheDefault) {
  EXPECT_EQ(store->getString("nothing", "dflt"), "dflt");
  EXPECT_EQ(store->getInt("nothing", 7), 7);
  EXPECT_FALSE(store->hasKey("nothing"));
}

TEST_P(PrefsRules, SetThenGetTextsAndIntegers) {
  ASSERT_TRUE(store->setString("inventoryData", R"({"data":[]})"));
  ASSERT_TRUE(store->setInt("MusicStat", 0));
  // The lowest 32-bit int, written as a subtraction since the literal 2147483648 does not fit in
  // an int.
  ASSERT_TRUE(store->setInt("Big", -2147483647 - 1));
  ASSERT_TRUE(store->setString("persian", "کالور"));
  ASSERT_TRUE(store->setString("empty", ""));
  EXPECT_EQ(store->getString("inventoryData"), R"({"data":[]})");
  EXPECT_EQ(store->getInt("MusicStat", 1), 0);
  EXPECT_EQ(store->getInt("Big"), -2147483647 - 1);
  EXPECT_EQ(store->getString("persian"), "کالور");
  // An empty text is a stored value and not a missing one, so the default is not used.
  EXPECT_EQ(store->getString("empty", "x"), "");
  EXPECT_TRUE(store->hasKey("empty"));
  ASSERT_TRUE(store->setString("inventoryData", "second"));
  EXPECT_EQ(store->getString("inventoryData"), "second");
}

TEST_P(PrefsRules, KeysAndValuesAreNeverSql) {
  const std::string key = "x'); DROP TABLE prefs; --";
  // Sized, so that the NUL and the bytes after it are part of the value.
  const std::string value("'; DELETE FROM prefs; --\0tail \xff\xfe", 32);
  // The 32 bytes are 24 of text, a NUL, 5 more of text and two bytes that are not valid UTF-8. All
  // must come back, so neither a C string length nor a text check may cut or refuse them.
  ASSERT_TRUE(store->setString(key, value));
  ASSERT_TRUE(store->setInt("other", 3));
  EXPECT_EQ(store->getString(key), value);
  EXPECT_EQ(store->getInt("other"), 3);
}

TEST_P(PrefsRules, KindMismatchGivesTheDefaultAndLogs) {
  ASSERT_TRUE(store->setInt("LastSavedVersion", 5));
  ASSERT_TRUE(store->setString("ProgressData", "{}"));
  log::Capture capture;
  EXPECT_EQ(store->getString("LastSavedVersion", "dflt"), "dflt");
  EXPECT_EQ(store->getInt("ProgressData", 9), 9);
  EXPECT_TRUE(capture.contains("\"LastSavedVersion\""));
  EXPECT_TRUE(capture.contains("\"ProgressData\""));
  // Setting with the other kind replaces the value.
  ASSERT_TRUE(store->setString("LastSavedVersion", "now text"));
  EXPECT_EQ(store->getString("LastSavedVersion"), "now text");
}

TEST_P(PrefsRules, DeleteKeyAndDeleteAll) {
  ASSERT_TRUE(store->setString("a", "1"));
  ASSERT_TRUE(store->setInt("b", 2));
  EXPECT_TRUE(store->deleteKey("a"));
  // Deleting a key that is not there counts as success, since the wanted state already holds.
  EXPECT_TRUE(store->deleteKey("never there"));
  EXPECT_FALSE(store->hasKey("a"));
  EXPECT_TRUE(store->hasKey("b"));
  EXPECT_TRUE(store->deleteAll());
  EXPECT_FALSE(store->hasKey("b"));
  EXPECT_EQ(store->getInt("b", -1), -1);
  store->flush();
}

TEST_P(PrefsRules, SecretKeysReadBackInPlainText) {
  store->markSecret("profileData");
  ASSERT_TRUE(store->setString("profileData", R"({"response":{"password":"pw"}})"));
  EXPECT_EQ(store->getString("profileData"), R"({"response":{"password":"pw"}})");
  EXPECT_TRUE(store->hasKey("profileData"));
}

TEST_P(PrefsRules, AGroupOfSetsStoresEveryText) {
  ASSERT_TRUE(store->setString("UnbalancedData", "old ledger"));
  // Stored as an integer first, so the group also has to change the kind of an existing key.
  ASSERT_TRUE(store->setInt("inventoryData", 4));
  const PrefsStore::TextSet group[] = {
      {"UnbalancedData", R"({"data":[{"asset_id":6947}]})"},
      {"inventoryData", "کالور"},
      {"fresh", ""},
  };
  ASSERT_TRUE(store->setStrings(group));
  EXPECT_EQ(store->getString("UnbalancedData"), R"({"data":[{"asset_id":6947}]})");
  EXPECT_EQ(store->getString("inventoryData"), "کالور");
  EXPECT_TRUE(store->hasKey("fresh"));
  EXPECT_TRUE(store->setStrings({}));
  // The store takes single sets as before once a group is done.
  ASSERT_TRUE(store->setString("fresh", "after"));
  EXPECT_EQ(store->getString("fresh"), "after");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PrefsRules,
    ::testing::Values(StoreForm{"Sqlite", [](const auto& d) { return openSqlitePrefs(d); }},
                      StoreForm{"Memory", [](const auto&) { return makeMemoryPrefs(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the SQLite store -------------------------------------------------------------

TEST(SqlitePrefs, ValuesSurviveAReopen) {
  TempDir dir;
  {
    // The inner scope destroys the first store, so the second has only the files to read from.
    auto store = openSqlitePrefs(dir.path());
    ASSERT_TRUE(store->setString("MapsAndTowersData", "[1,2]"));
    ASSERT_TRUE(store->setInt("IntroPlayed", 1));
  }
  auto again = openSqlitePrefs(dir.path());
  EXPECT_EQ(again->getString("MapsAndTowersData"), "[1,2]");
  EXPECT_EQ(again->getInt("IntroPlayed"), 1);
}

TEST(SqlitePrefs, ASetIsKeptWhenTheProcessIsKilledRightAfter) {
  TempDir dir;
  // The child reports through ready and then waits on hold, to which nothing is ever written. The
  // kill therefore finds it with the store still open, so no destructor or exit handler can have
  // saved anything late.
  int ready[2];
  int hold[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(hold[1]);
    log::setEchoToStderr(false);
    auto store = openSqlitePrefs(dir.path());
    store->markSecret("profileData");
    // A test failure noted in the child would not reach the parent, so one byte tells whether all
    // three sets succeeded.
    const bool ok = store->setString("inventoryData", "{\"n\":42}") &&
                    store->setInt("LastSavedVersion", 12) &&
                    store->setString("profileData", "secret profile");
    const char byte = ok ? 'y' : 'n';
    [[maybe_unused]] auto w = ::write(ready[1], &byte, 1);
    char none;
    [[maybe_unused]] auto r = ::read(hold[0], &none, 1);  // blocks until killed
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(hold[0]);
  char byte = 0;
  // The parent has closed its own copy of the write end, so a child that died early gives an end
  // of file here and the read returns 0 instead of blocking.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  // Waiting also makes sure the process is gone, and its file locks with it, before the store is
  // opened again.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(ready[0]);
  ::close(hold[1]);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(byte, 'y');

  auto store = openSqlitePrefs(dir.path());
  store->markSecret("profileData");
  EXPECT_EQ(store->getString("inventoryData"), "{\"n\":42}");
  EXPECT_EQ(store->getInt("LastSavedVersion"), 12);
  EXPECT_EQ(store->getString("profileData"), "secret profile");
}

TEST(SqlitePrefs, SecretsAreEncryptedOnDiskUnderAPrivateKeyFile) {
  TempDir dir;
  const std::string profile = R"({"response":{"user_id":5,"password":"device-id-123"}})";
  {
    auto store = openSqlitePrefs(dir.path());
    store->markSecret("profileData");
    ASSERT_TRUE(store->setString("profileData", profile));
    ASSERT_TRUE(store->setString("inventoryData", "plain"));
    store->flush();
  }
  const auto raw = rawValue(dir / "prefs.sqlite3", "profileData");
  ASSERT_TRUE(raw);
  // The prefix marks a sealed text; a value without it is taken as plain, as the older-build test
  // below shows.
  EXPECT_TRUE(raw->starts_with("enc:v1:")) << *raw;
  EXPECT_EQ(raw->find("device-id-123"), std::string::npos);
  EXPECT_EQ(rawValue(dir / "prefs.sqlite3", "inventoryData"), "plain");
  // The whole database file is searched too, not just the column, in case a plain copy lay
  // elsewhere in it.
  EXPECT_EQ(readFile(dir / "prefs.sqlite3").find("device-id-123"), std::string::npos);

  struct stat st {};
  ASSERT_EQ(::stat((dir / "keys").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((dir / "keys" / "prefs.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Two sets of the same text give different stored texts (fresh nonce each time).
  auto store = openSqlitePrefs(dir.path());
  store->markSecret("profileData");
  EXPECT_EQ(store->getString("profileData"), profile);
  ASSERT_TRUE(store->setString("profileData", profile));
  EXPECT_NE(rawValue(dir / "prefs.sqlite3", "profileData"), raw);
}

TEST(SqlitePrefs, APlainProfileFromAnOlderBuildIsReadThenEncryptedAtItsNextSet) {
  TempDir dir;
  // The temporary store is destroyed at the end of this statement, so the raw write that follows
  // has the file to itself.
  openSqlitePrefs(dir.path());  // creates the table
  rawSet(dir / "prefs.sqlite3", "profileData", "legacy profile");

  auto store = openSqlitePrefs(dir.path());
  store->markSecret("profileData");
  log::Capture capture;
  EXPECT_EQ(store->getString("profileData"), "legacy profile");
  EXPECT_TRUE(capture.contains("stored in the clear"));
  // Reading does not rewrite the row; the set below is what encrypts it.
  EXPECT_EQ(rawValue(dir / "prefs.sqlite3", "profileData"), "legacy profile");

  ASSERT_TRUE(store->setString("profileData", "legacy profile v2"));
  const auto raw = rawValue(dir / "prefs.sqlite3", "profileData");
  ASSERT_TRUE(raw);
  EXPECT_TRUE(raw->starts_with("enc:v1:"));
  EXPECT_EQ(store->getString("profileData"), "legacy profile v2");
}

struct Breakage {
  const char* name;
  // Runs while no store is open, on the folder of a store that already holds a sealed profile.
  std::function<void(const std::filesystem::path& dir)> apply;
  bool keyFileKept;  // the key file is left exactly as the breakage made it
};
// CTest shows the case by name, not as raw bytes.
[[maybe_unused]] void PrintTo(const Breakage& c, std::ostream* os) { *os << c.name; }

class UndecryptableProfile : public ::testing::TestWithParam<Breakage> {};

TEST_P(UndecryptableProfile, GivesTheDefaultLogsAndDestroysNothing) {
  TempDir dir;
  {
    auto store = openSqlitePrefs(dir.path());
    store->markSecret("profileData");
    ASSERT_TRUE(store->setString("profileData", "the profile"));
  }
  GetParam().apply(dir.path());
  // Both are read after the breakage, so the later comparisons are with the damaged state and not
  // with the healthy one.
  const auto rawBefore = rawValue(dir / "prefs.sqlite3", "profileData");
  const auto keyBefore = readFile(dir / "keys" / "prefs.key");

  auto store = openSqlitePrefs(dir.path());
  store->markSecret("profileData");
  log::Capture capture;
  EXPECT_EQ(store->getString("profileData", "dflt"), "dflt");
  EXPECT_TRUE(capture.contains("prefs:"));
  // The row is still there: an unreadable value gives the default but does not count as missing.
  EXPECT_TRUE(store->hasKey("profileData"));
  EXPECT_EQ(rawValue(dir / "prefs.sqlite3", "profileData"), rawBefore);
  // The other cases leave a usable key file or none at all, and with none the next secret set
  // makes a new key, so a set can succeed there.
  if (GetParam().keyFileKept) {
    // A key file that exists but cannot be used is never regenerated, so a set fails.
    EXPECT_FALSE(store->setString("profileData", "new"));
    EXPECT_EQ(rawValue(dir / "prefs.sqlite3", "profileData"), rawBefore);
    EXPECT_EQ(readFile(dir / "keys" / "prefs.key"), keyBefore);
  }
  // Other keys are unaffected.
  EXPECT_TRUE(store->setInt("IntroPlayed", 1));
  EXPECT_EQ(store->getInt("IntroPlayed"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UndecryptableProfile,
    ::testing::Values(
        Breakage{"WrongKey",
                 [](const auto& d) {
                   // IfExists::Keep leaves an existing file alone, so the old key has to go first
                   // for the result to be Written. The new key has the right length of 32 bytes,
                   // so only the decryption can fail.
                   std::filesystem::remove(d / "keys" / "prefs.key");
                   ASSERT_EQ(files::writeAtomic(d / "keys" / "prefs.key", std::string(32, 'k'),
                                                0600, files::IfExists::Keep),
                             files::WriteResult::Written);
                 },
                 false},
        Breakage{"DamagedText",
                 [](const auto& d) {
                   auto raw = rawValue(d / "prefs.sqlite3", "profileData").value();
                   // Always changes the character: an A becomes B, anything else becomes A. Both
                   // letters belong to base64, so the text still decodes and the damage has to be
                   // noticed when decrypting.
                   raw[raw.size() / 2] = raw[raw.size() / 2] == 'A' ? 'B' : 'A';
                   rawSet(d / "prefs.sqlite3", "profileData", raw);
                 },
                 false},
        Breakage{"NotBase64",
                 [](const auto& d) { rawSet(d / "prefs.sqlite3", "profileData", "enc:v1:%%%"); },
                 false},
        Breakage{"KeyFileMissing",
                 [](const auto& d) { std::filesystem::remove(d / "keys" / "prefs.key"); }, false},
        Breakage{"KeyFileDamaged",
                 [](const auto& d) { std::ofstream(d / "keys" / "prefs.key") << "short"; }, true},
        Breakage{"KeyFileIsAFolder",
                 [](const auto& d) {
                   std::filesystem::remove(d / "keys" / "prefs.key");
                   std::filesystem::create_directory(d / "keys" / "prefs.key");
                 },
                 true},
        Breakage{"KeyFileTruncated",
                 [](const auto& d) {
                   // Read into memory before the stream below empties the file; 31 of the 32 bytes
                   // are written back.
                   const auto key = readFile(d / "keys" / "prefs.key");
                   ASSERT_EQ(key.size(), 32u);
                   std::ofstream(d / "keys" / "prefs.key", std::ios::binary | std::ios::trunc)
                       << key.substr(0, 31);
                 },
                 true},
        // A read error that also stops root (a permission denial does not): the
        // key file is a link to itself.
        Breakage{"KeyFileUnreadable",
                 [](const auto& d) {
                   std::filesystem::remove(d / "keys" / "prefs.key");
                   // The relative target is looked up in the link's own folder, so the link leads
                   // to itself.
                   std::filesystem::create_symlink("prefs.key", d / "keys" / "prefs.key");
                 },
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqlitePrefs, AMissingKeyFileIsMadeAgainAtTheNextSecretSetAndSaidLoudly) {
  TempDir dir;
  {
    auto store = openSqlitePrefs(dir.path());
    store->markSecret("profileData");
    // Two secrets share the key: one is set again after the loss, the other shows what becomes of
    // a value nobody overwrites.
    store->markSecret("otherSecret");
    ASSERT_TRUE(store->setString("profileData", "p1"));
    ASSERT_TRUE(store->setString("otherSecret", "o1"));
  }
  std::filesystem::remove(dir / "keys" / "prefs.key");
  const auto otherBefore = rawValue(dir / "prefs.sqlite3", "otherSecret");

  auto store = openSqlitePrefs(dir.path());
  store->markSecret("profileData");
  store->markSecret("otherSecret");
  log::Capture capture;
  ASSERT_TRUE(store->setString("profileData", "p2"));
  EXPECT_TRUE(capture.contains("missing although encrypted values are stored"));
  EXPECT_EQ(store->getString("profileData"), "p2");
  // The value sealed under the lost key is kept, unreadable, not destroyed.
  EXPECT_EQ(store->getString("otherSecret", "dflt"), "dflt");
  EXPECT_EQ(rawValue(dir / "prefs.sqlite3", "otherSecret"), otherBefore);
}

TEST(SqlitePrefs, AValueSealedUnderALostKeyIsKeptBeforeItIsOverwritten) {
  TempDir dir;
  {
    auto store = openSqlitePrefs(dir.path());
    store->markSecret("profileData");
    ASSERT_TRUE(store->setString("profileData", "the player's account"));
  }
  const auto sealedBefore = rawValue(dir / "prefs.sqlite3", "profileData");
  std::filesystem::remove(dir / "keys" / "prefs.key");

  auto store = openSqlitePrefs(dir.path());
  store->markSecret("profileData");
  log::Capture capture;
  // The game sees no profile and makes a new account: its save must not erase the old one.
  ASSERT_TRUE(store->setString("profileData", "new account"));
  EXPECT_EQ(store->getString("profileData"), "new account");
  // The sealed text is moved as it is, since without its key it cannot be read and sealed again.
  EXPECT_EQ(rawValue(dir / "prefs.sqlite3", "profileData.undecryptable"), sealedBefore);
  EXPECT_TRUE(capture.contains("profileData.undecryptable"));
  EXPECT_FALSE(capture.contains("the player's account"));

  // Later sets of a readable value move nothing more.
  ASSERT_TRUE(store->setString("profileData", "newer"));
  EXPECT_FALSE(store->hasKey("profileData.undecryptable.2"));
}

// One text of a group that cannot be stored (its secret cannot be sealed) keeps
// every other text of the group at its old value, also after a reopen.
TEST(SqlitePrefs, AGroupThatCannotBeStoredWhollyLeavesEveryOldText) {
  TempDir dir;
  {
    auto store = openSqlitePrefs(dir.path());
    store->markSecret("profileData");
    ASSERT_TRUE(store->setString("UnbalancedData", "ledger 1"));
    ASSERT_TRUE(store->setString("profileData", "profile 1"));
  }
  std::filesystem::remove(dir / "keys" / "prefs.key");
  // A folder in place of the key file makes sealing fail, as a key that exists but cannot be used
  // is not replaced.
  std::filesystem::create_directory(dir / "keys" / "prefs.key");
  {
    auto store = openSqlitePrefs(dir.path());
    store->markSecret("profileData");
    // The text that cannot be sealed comes last, so a store that wrote the texts one by one would
    // already have changed the first two.
    const PrefsStore::TextSet group[] = {
        {"UnbalancedData", "ledger 2"}, {"inventoryData", "inventory 2"}, {"profileData", "p2"}};
    log::Capture capture;
    EXPECT_FALSE(store->setStrings(group));
    EXPECT_TRUE(capture.contains("\"profileData\" is not saved"));
    EXPECT_EQ(store->getString("UnbalancedData"), "ledger 1");
    EXPECT_FALSE(store->hasKey("inventoryData"));
    // The store is usable afterwards: the failed group left no transaction open.
    ASSERT_TRUE(store->setString("inventoryData", "inventory 3"));
  }
  auto again = openSqlitePrefs(dir.path());
  EXPECT_EQ(again->getString("UnbalancedData"), "ledger 1");
  EXPECT_EQ(again->getString("inventoryData"), "inventory 3");
}

struct Unopenable {
  const char* name;
  std::function<std::filesystem::path(const std::filesystem::path& tmp)> prepare;  // the data dir
  std::string blocker;  // relative to tmp: a file whose bytes must stay as they were
};
// CTest shows the case by name, not as raw bytes.
[[maybe_unused]] void PrintTo(const Unopenable& c, std::ostream* os) { *os << c.name; }

class UnopenableStore : public ::testing::TestWithParam<Unopenable> {};

TEST_P(UnopenableStore, ServesDefaultsFailsSetsAndLeavesTheFileAlone) {
  TempDir tmp;
  const auto dataDir = GetParam().prepare(tmp.path());
  // Read before the store is opened, as opening is the first step that could change the file.
  const std::string before = readFile(tmp / GetParam().blocker);

  log::Capture capture;
  auto store = openSqlitePrefs(dataDir);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(capture.contains("prefs:"));
  EXPECT_EQ(store->getString("inventoryData", "dflt"), "dflt");
  EXPECT_EQ(store->getInt("MusicStat", 1), 1);
  EXPECT_FALSE(store->hasKey("inventoryData"));
  EXPECT_FALSE(store->setString("inventoryData", "x"));
  EXPECT_FALSE(store->setInt("MusicStat", 0));
  const PrefsStore::TextSet group[] = {{"inventoryData", "x"}};
  EXPECT_FALSE(store->setStrings(group));
  EXPECT_FALSE(store->deleteKey("inventoryData"));
  EXPECT_FALSE(store->deleteAll());
  // The game learns it cannot keep anything here (and says so instead of a first start).
  EXPECT_NE(store->unusableReason(), "");
  store->flush();
  // Closed first, so that writes made while closing are caught too.
  store.reset();
  // Compared with == and not EXPECT_EQ, which would print thousands of raw bytes on a failure.
  EXPECT_TRUE(readFile(tmp / GetParam().blocker) == before) << "the file was changed";
  EXPECT_FALSE(std::filesystem::exists(dataDir / "prefs.sqlite3-wal"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnopenableStore,
    ::testing::Values(Unopenable{"DataDirIsAFile",
                                 [](const auto& t) {
                                   std::ofstream(t / "data") << "a plain file";
                                   return t / "data";
                                 },
                                 "data"},
                      Unopenable{"NotADatabase",
                                 [](const auto& t) {
                                   std::filesystem::create_directory(t / "data");
                                   std::ofstream(t / "data" / "prefs.sqlite3")
                                       << std::string(4096, 'G');
                                   return t / "data";
                                 },
                                 "data/prefs.sqlite3"},
                      Unopenable{"TruncatedDatabase",
                                 [](const auto& t) {
                                   std::filesystem::create_directory(t / "data");
                                   openSqlitePrefs(t / "data")->setString("inventoryData", "x");
                                   // Cuts into the 100-byte header of a real database. The log is
                                   // removed as well, so that SQLite cannot rebuild pages from it.
                                   std::filesystem::resize_file(t / "data" / "prefs.sqlite3", 60);
                                   std::filesystem::remove(t / "data" / "prefs.sqlite3-wal");
                                   return t / "data";
                                 },
                                 "data/prefs.sqlite3"},
                      Unopenable{"ForeignTableShape",
                                 [](const auto& t) {
                                   std::filesystem::create_directory(t / "data");
                                   sqlite3* h = nullptr;
                                   sqlite3_open((t / "data" / "prefs.sqlite3").c_str(), &h);
                                   // A sound database with a table of the right name but other
                                   // columns, so checking that prefs exists is not enough.
                                   sqlite3_exec(
                                       h,
                                       "CREATE TABLE prefs(a, b); INSERT INTO prefs VALUES(1, 2);",
                                       nullptr, nullptr, nullptr);
                                   sqlite3_close(h);
                                   return t / "data";
                                 },
                                 "data/prefs.sqlite3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqlitePrefs, AWorkingStoreIsUsable) {
  TempDir dir;
  EXPECT_EQ(openSqlitePrefs(dir.path())->unusableReason(), "");
  EXPECT_EQ(openSqlitePrefs(dir.path())->unusableReason(), "");  // and when it exists
}

TEST(SqlitePrefs, IntegerKindHoldingForeignTextGivesTheDefault) {
  TempDir dir;
  openSqlitePrefs(dir.path());
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite3").c_str(), &h), SQLITE_OK);
  // Rows whose kind and value do not agree: text, a number too large for int, a fraction or NULL
  // under kind int, NULL or a number under kind text, and a kind the store does not know. The
  // values go in by column order: key, kind, value.
  sqlite3_exec(h,
               "INSERT INTO prefs VALUES('odd', 'int', 'abc'), ('huge', 'int', 99999999999),"
               "('nulltext', 'text', NULL), ('strange', 'blob', 1), ('real', 'int', 2.5),"
               "('numbertext', 'text', 12), ('nullint', 'int', NULL)",
               nullptr, nullptr, nullptr);
  sqlite3_close(h);
  auto store = openSqlitePrefs(dir.path());
  log::Capture capture;
  EXPECT_EQ(store->getInt("odd", 4), 4);
  EXPECT_EQ(store->getInt("huge", 4), 4);
  EXPECT_EQ(store->getString("nulltext", "d"), "d");
  EXPECT_EQ(store->getString("strange", "d"), "d");
  EXPECT_EQ(store->getInt("strange", 4), 4);
  EXPECT_EQ(store->getInt("real", 4), 4);
  EXPECT_EQ(store->getString("numbertext", "d"), "d");
  EXPECT_EQ(store->getInt("nullint", 4), 4);
  // Eight reads, one line each: "strange" is read both as text and as integer.
  EXPECT_EQ(capture.lines().size(), 8u);
}

// SQLite's default file system with one change: the first time a connection
// sleeps on a busy database, `onFirstSleep` runs (then sleeping costs nothing).
// It lets a test free a lock exactly while the store waits for it.
class SleepHookVfs {
 public:
  explicit SleepHookVfs(std::function<void()> onFirstSleep) {
    hook() = std::move(onFirstSleep);
    // Copies SQLite's default entry, so all calls but xSleep go to the real file system.
    vfs_ = *sqlite3_vfs_find(nullptr);
    vfs_.zName = "kalvor-sleep-hook";
    // SQLite takes a plain function pointer here, so the lambda cannot capture and the callback
    // has to live in static storage.
    vfs_.xSleep = [](sqlite3_vfs*, int micros) {
      // The callback is taken out before it runs, so it runs once even if it leads to another
      // sleep.
      if (auto f = std::exchange(hook(), nullptr)) f();
      return micros;
    };
    // The 1 makes it the default, so connections that name no file system of their own use it from
    // here on.
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~SleepHookVfs() {
    // SQLite keeps a pointer to vfs_, so it is unregistered before the member goes. Connections
    // opened through it must be closed by then.
    sqlite3_vfs_unregister(&vfs_);
    hook() = nullptr;
  }
  SleepHookVfs(const SleepHookVfs&) = delete;
  SleepHookVfs& operator=(const SleepHookVfs&) = delete;

  // An empty callback means it has run. This holds only while an object exists, since the
  // destructor empties it as well.
  static bool slept() { return !hook(); }

 private:
  // One callback for the whole program, so two of these objects must not be alive at once.
  static std::function<void()>& hook() {
    static std::function<void()> f;
    return f;
  }
  sqlite3_vfs vfs_{};
};

TEST(SqlitePrefs, AStoreOpenedWhileAnotherProcessHoldsTheFileWaitsForIt) {
  TempDir dir;
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite3").c_str(), &other), SQLITE_OK);
  // A second connection plays the other process: it holds the exclusive lock with 13 written but
  // not committed.
  ASSERT_EQ(sqlite3_exec(other,
                         "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"
                         "INSERT INTO prefs VALUES('LastSavedVersion', 'int', 12);"
                         "BEGIN EXCLUSIVE; UPDATE prefs SET value = 13;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  {
    // Commits at the store's first wait, with no timing involved. Declared before the store, it
    // outlives the store's connection.
    SleepHookVfs vfs([other] { sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr); });
    log::Capture capture;
    auto store = openSqlitePrefs(dir.path());
    EXPECT_TRUE(SleepHookVfs::slept());
    EXPECT_FALSE(capture.contains("not usable")) << capture.lines().front();
    // 13 and not 12 shows that the read came after the commit.
    EXPECT_EQ(store->getInt("LastSavedVersion"), 13);
    EXPECT_TRUE(store->setInt("LastSavedVersion", 14));
  }
  sqlite3_close(other);
}

TEST(SqlitePrefs, TwoStoresOnOneFileSeeEachOthersSets) {
  TempDir dir;
  auto first = openSqlitePrefs(dir.path());
  auto second = openSqlitePrefs(dir.path());
  first->markSecret("profileData");
  second->markSecret("profileData");
  ASSERT_TRUE(first->setString("profileData", "from the first"));
  ASSERT_TRUE(second->setInt("IntroPlayed", 1));
  // Both stores have to use the same key for this to read back.
  EXPECT_EQ(second->getString("profileData"), "from the first");
  EXPECT_EQ(first->getInt("IntroPlayed"), 1);
  ASSERT_TRUE(second->setString("profileData", "from the second"));
  // The first store must read the file again rather than remember its own earlier text.
  EXPECT_EQ(first->getString("profileData"), "from the second");
  first->flush();
  EXPECT_EQ(second->getString("profileData"), "from the second");
}

// ---- a damaged store set aside for a recovery ----------------------------------

namespace fs = std::filesystem;

class DamagedStoreAside : public ::testing::Test {
 protected:
  void SetUp() override {
    // Neither file is in SQLite's format; the log lies beside the database so that tests can check
    // the pair moves together.
    std::ofstream(dir / "prefs.sqlite3", std::ios::binary) << damaged;
    std::ofstream(dir / "prefs.sqlite3-wal", std::ios::binary) << damagedLog;
  }
  fs::path at(const std::string& name) const { return dir / name; }
  // The damaged files where they were, byte for byte, and nothing of the recovery left.
  void ExpectDamagedBackInPlace() {
    EXPECT_EQ(readFile(at("prefs.sqlite3")), damaged);
    EXPECT_EQ(readFile(at("prefs.sqlite3-wal")), damagedLog);
    EXPECT_FALSE(fs::exists(at("prefs.damaged-1.sqlite3")));
    EXPECT_FALSE(fs::exists(at("prefs.damaged-1.sqlite3-wal")));
    EXPECT_FALSE(fs::exists(at("prefs.recovery")));
  }

  TempDir dir;
  const std::string damaged = std::string(4096, 'G');
  const std::string damagedLog = std::string(512, 'W');
  log::Capture capture;
};

TEST_F(DamagedStoreAside, ARecoveryStoredOnTheFreshStoreKeepsTheDamagedFileAsideForGood) {
  {
    auto store = openSqlitePrefs(dir.path());
    ASSERT_NE(store->unusableReason(), "");
    ASSERT_TRUE(store->canSetDamagedAside());
    // Moves both files away under a numbered name and opens an empty store in their place; this
    // same object is usable from here on.
    ASSERT_TRUE(store->setDamagedAside());
    EXPECT_EQ(store->unusableReason(), "");
    EXPECT_EQ(store->recoveryUnderWay(), "prefs.damaged-1.sqlite3");
    EXPECT_EQ(readFile(at("prefs.damaged-1.sqlite3")), damaged);
    EXPECT_EQ(readFile(at("prefs.damaged-1.sqlite3-wal")), damagedLog);
    // The journal stays until the recovery ends and tells the next start that one was under way.
    EXPECT_TRUE(fs::exists(at("prefs.recovery")));
    EXPECT_EQ(store->getString("profileData", "none"), "none");
    // The marker goes in the same group as the restored data, so one commit stores both or
    // neither. The next start can then tell by the marker whether the recovery was stored.
    const PrefsStore::TextSet restored[] = {{"profileData", "{\"restored\":1}"},
                                            {PrefsStore::kRecoveredKey, "1"}};
    ASSERT_TRUE(store->setStrings(restored));
    // Ends the recovery by removing the journal and the marker; neither is found after the reopen.
    ASSERT_TRUE(store->finishRecovery());
    EXPECT_EQ(store->recoveryUnderWay(), "");
  }
  auto again = openSqlitePrefs(dir.path());
  EXPECT_EQ(again->unusableReason(), "");
  EXPECT_EQ(again->getString("profileData"), "{\"restored\":1}");
  EXPECT_FALSE(again->hasKey(PrefsStore::kRecoveredKey));
  EXPECT_EQ(readFile(at("prefs.damaged-1.sqlite3")), damaged);
  EXPECT_FALSE(fs::exists(at("prefs.recovery")));
  // A working store has nothing to set aside.
  EXPECT_FALSE(again->canSetDamagedAside());
  EXPECT_FALSE(again->setDamagedAside());
}

TEST_F(DamagedStoreAside, GivingUpPutsTheDamagedFileBackAndDropsTheFreshStore) {
  auto store = openSqlitePrefs(dir.path());
  ASSERT_TRUE(store->setDamagedAside());
  ASSERT_TRUE(store->setString("inventoryData", "fresh"));
  ASSERT_TRUE(store->putDamagedBack());
  EXPECT_NE(store->unusableReason(), "");
  EXPECT_EQ(store->getString("inventoryData", "none"), "none");
  store.reset();
  ExpectDamagedBackInPlace();
  // The next start finds the damage again, and may set it aside again.
  auto next = openSqlitePrefs(dir.path());
  EXPECT_NE(next->unusableReason(), "");
  EXPECT_TRUE(next->canSetDamagedAside());
}

// A stop at any moment of the recovery: the next start puts the damaged file
// back unless the recovery's commit was stored, in which case it is finished.
TEST_F(DamagedStoreAside, AStopAtAnyMomentOfTheRecoveryIsSettledAtTheNextStart) {
  struct Stop {
    const char* when;
    // Null for the one stop that the loop builds itself; calling it there would throw.
    std::function<void(const fs::path&)> leave;  // the files as the stop left them
    bool recovered;
  };
  auto journal = [](const fs::path& d) {
    std::ofstream(d / "prefs.recovery") << "prefs.damaged-1.sqlite3\n";
  };
  auto move = [](const fs::path& d, const char* from, const char* to) {
    fs::rename(d / from, d / to);
  };
  // The steps run in a fixed order: journal, log, database file, fresh store. The rows leave the
  // files as they are between such steps. Putting back goes the other way, database file before
  // log, so two rows arrive at the same files from opposite directions.
  const Stop stops[] = {
      {"after the journal, before any file moved", journal, false},
      {"after the log moved, before the file",
       [&](const fs::path& d) {
         journal(d);
         move(d, "prefs.sqlite3-wal", "prefs.damaged-1.sqlite3-wal");
       },
       false},
      {"with the fresh store open and a record in it", nullptr, false},
      {"while putting back, the fresh store already removed",
       [&](const fs::path& d) {
         journal(d);
         move(d, "prefs.sqlite3-wal", "prefs.damaged-1.sqlite3-wal");
         move(d, "prefs.sqlite3", "prefs.damaged-1.sqlite3");
       },
       false},
      {"while putting back, the file back but not its log",
       [&](const fs::path& d) {
         journal(d);
         move(d, "prefs.sqlite3-wal", "prefs.damaged-1.sqlite3-wal");
       },
       false},
      {"after the recovery's commit, before the journal went",
       [&](const fs::path& d) {
         move(d, "prefs.sqlite3-wal", "prefs.damaged-1.sqlite3-wal");
         move(d, "prefs.sqlite3", "prefs.damaged-1.sqlite3");
         // The journal is written only after this store is closed. Were it there already, this
         // open would find no marker and put the damaged files back.
         auto fresh = openSqlitePrefs(d);
         const PrefsStore::TextSet restored[] = {{"profileData", "{\"restored\":1}"},
                                                 {PrefsStore::kRecoveredKey, "1"}};
         ASSERT_TRUE(fresh->setStrings(restored));
         fresh.reset();
         journal(d);
       },
       true},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.when);
    // Each row gets a folder of its own; the fixture's folder is not used here.
    TempDir d;
    std::ofstream(d / "prefs.sqlite3", std::ios::binary) << damaged;
    std::ofstream(d / "prefs.sqlite3-wal", std::ios::binary) << damagedLog;
    // Picks the row by its description, so that text and this search must change together.
    if (std::string(stop.when).find("record in it") != std::string::npos) {
      journal(d.path());
      move(d.path(), "prefs.sqlite3-wal", "prefs.damaged-1.sqlite3-wal");
      move(d.path(), "prefs.sqlite3", "prefs.damaged-1.sqlite3");
      // A fresh store of its own (no journal read: it is made behind the game's back).
      sqlite3* h = nullptr;
      ASSERT_EQ(sqlite3_open((d / "prefs.sqlite3").c_str(), &h), SQLITE_OK);
      sqlite3_exec(h,
                   "PRAGMA journal_mode=WAL; CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT "
                   "NOT NULL, value); INSERT INTO prefs VALUES('inventoryData', 'text', 'fresh');",
                   nullptr, nullptr, nullptr);
      sqlite3_close(h);
    } else {
      stop.leave(d.path());
    }
    auto store = openSqlitePrefs(d.path());
    EXPECT_FALSE(fs::exists(d / "prefs.recovery"));
    EXPECT_EQ(store->recoveryUnderWay(), "");
    if (stop.recovered) {
      EXPECT_EQ(store->unusableReason(), "");
      EXPECT_EQ(store->getString("profileData"), "{\"restored\":1}");
      EXPECT_EQ(readFile(d / "prefs.damaged-1.sqlite3"), damaged);
      EXPECT_EQ(readFile(d / "prefs.damaged-1.sqlite3-wal"), damagedLog);
      continue;
    }
    // The damaged file is back in place, so the store is unusable again and the record of the
    // fresh store is gone.
    EXPECT_NE(store->unusableReason(), "");
    store.reset();
    EXPECT_EQ(readFile(d / "prefs.sqlite3"), damaged);
    EXPECT_EQ(readFile(d / "prefs.sqlite3-wal"), damagedLog);
    EXPECT_FALSE(fs::exists(d / "prefs.damaged-1.sqlite3"));
    EXPECT_FALSE(fs::exists(d / "prefs.damaged-1.sqlite3-wal"));
  }
}

TEST_F(DamagedStoreAside, ASecondDamageIsSetAsideBesideTheFirstAndOverwritesNothing) {
  const std::string first = "the first damaged store";
  std::ofstream(at("prefs.damaged-1.sqlite3"), std::ios::binary) << first;
  // A log alone is enough to take number 2: moving a database there would pair it with a foreign
  // log. With 1 taken as well, the next free number is 3.
  std::ofstream(at("prefs.damaged-2.sqlite3-wal"), std::ios::binary) << "a log of another";
  // A journal that names something else than a store of its own is not followed.
  std::ofstream(at("prefs.recovery")) << "../../etc/passwd\n";
  auto store = openSqlitePrefs(dir.path());
  // A journal that is not followed is removed at the open, and the damaged files stay where they
  // are.
  EXPECT_FALSE(fs::exists(at("prefs.recovery")));
  ASSERT_TRUE(store->setDamagedAside());
  EXPECT_EQ(store->recoveryUnderWay(), "prefs.damaged-3.sqlite3");
  EXPECT_EQ(readFile(at("prefs.damaged-1.sqlite3")), first);
  EXPECT_EQ(readFile(at("prefs.damaged-2.sqlite3-wal")), "a log of another");
  EXPECT_EQ(readFile(at("prefs.damaged-3.sqlite3")), damaged);
}

TEST_F(DamagedStoreAside, AMissingFileOrAMemoryStoreHasNothingToSetAside) {
  TempDir empty;
  std::ofstream(empty / "file") << "a plain file";
  // The data folder is itself a plain file, so there is no database to move: an unusable store is
  // not always one that can be set aside.
  auto store = openSqlitePrefs(empty.path() / "file");
  EXPECT_NE(store->unusableReason(), "");
  EXPECT_FALSE(store->canSetDamagedAside());
  EXPECT_FALSE(store->setDamagedAside());
  auto memory = makeMemoryPrefs();
  EXPECT_FALSE(memory->canSetDamagedAside());
  EXPECT_FALSE(memory->putDamagedBack());
}

}  // namespace
}  // namespace kalvor::engine
