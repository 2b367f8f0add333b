// SQLite's writer commits the writes of many requests in one transaction: a request that
// fails half-way must leave nothing behind and take nothing of the others with it.
#include <latch>
#include <stdexcept>
#include <thread>

#include "server_fixture.h"

namespace kalvor::server::testing {
namespace {

std::int64_t rowsNamed(Pool& pool, const std::string& name) {
  return pool.transact(false, [&](Connection& c) {
    return c.exec("SELECT COUNT(*) FROM notes WHERE name = ?", {name}).rows.at(0).i(0);
  });
}

TEST(GroupCommit, AJobThatThrowsAfterItsInsertIsUndoneAloneBesideAGoodOne) {
  TempDir dir;
  Pool pool(openSqlite(dir.path() + "/group.sqlite3"), 2);
  pool.transact(true, [](Connection& c) { c.script("CREATE TABLE notes (name TEXT NOT NULL)"); });

  // The first job holds the writer until both others wait behind it: they share the next commit.
  std::latch holding(1);
  std::thread gate([&] {
    pool.transact(true, [&](Connection&) {
      holding.count_down();
      while (pool.queuedWrites() < 2) std::this_thread::yield();
    });
  });
  bool refused = false;
  std::thread bad([&] {
    holding.wait();
    try {
      pool.transact(true, [](Connection& c) {
        c.exec("INSERT INTO notes (name) VALUES (?)", {std::string("bad")});
        throw std::runtime_error("refused after its write");
      });
    } catch (const std::runtime_error& e) {
      refused = std::string(e.what()) == "refused after its write";
    }
  });
  std::string goodError;
  std::thread good([&] {
    holding.wait();
    try {
      pool.transact(true, [](Connection& c) {
        c.exec("INSERT INTO notes (name) VALUES (?)", {std::string("good")});
      });
    } catch (const std::exception& e) {
      goodError = e.what();
    }
  });
  gate.join();
  bad.join();
  good.join();

  EXPECT_TRUE(refused);
  EXPECT_EQ(goodError, "");
  EXPECT_EQ(rowsNamed(pool, "bad"), 0);
  EXPECT_EQ(rowsNamed(pool, "good"), 1);
}

}  // namespace
}  // namespace kalvor::server::testing
