// A child process changes balances in a loop and is killed with SIGKILL at
// random moments. After every kill the stored ledger and inventory must agree
// with each other, and every change the child saw return must be there.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/json_record.h"
#include "engine/log.h"
#include "engine/prefs_store.h"
#include "engine/random.h"
#include "engine/services.h"
#include "engine/temp_dir.h"
#include "game/core/platform.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/inventory_data.h"
#include "game/records/item_manager.h"
#include "game/records/player_inventory.h"
#include "game/records/unbalanced_data.h"

namespace kalvor {
namespace {

constexpr int kKills = 300;
constexpr int kMaxDelayMicros = 4000;  // a few balance changes long
constexpr int kCoin = AssetIds::Coin;

// What the child tells the parent, one pipe write each (atomic below PIPE_BUF).
struct Report {
  enum Kind : std::int32_t { Begin, Done } kind;
  std::int32_t balance;  // coin balance once the change is stored
  std::int32_t used;     // the ledger's qty_used for coins then
};

struct Coins {
  int balance = 0;
  int used = 0;
  bool operator==(const Coins&) const = default;
};

void writeReport(int fd, Report::Kind kind, const Coins& after) {
  const Report r{kind, after.balance, after.used};
  if (::write(fd, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(4);
}

// Loads the records from `dir` and changes the coin balance until killed.
[[noreturn]] void changeBalancesForever(const std::filesystem::path& dir, int fd,
                                        std::uint64_t seed) {
  engine::log::setEchoToStderr(false);
  auto store = engine::openSqlitePrefs(dir);
  engine::Services services;
  services.prefs = store.get();
  setPlatform(services);
  auto* inventory = new PlayerInventory();  // never destroyed: the process dies
  inventory->LoadPlayerInventory();
  engine::SeededRandom random(seed);
  for (int i = 0; i < 1'000'000; ++i) {
    const auto asset = AssetFinder::FindPlayerItemByID(kCoin)->PlayerAsset;
    Coins now{AssetFinder::FindPlayerItemByID(kCoin)->Quantity, 0};
    for (const auto& e : inventory->unbalancedData.data) {
      if (e.asset_id == kCoin) now.used = e.qty_used;
    }
    const int amount = random.range(1, 10);
    const int kind = now.balance < amount ? 0 : random.range(0, 3);
    Coins after = now;
    after.balance += kind == 2 ? -amount : amount;
    if (kind == 2) after.used += amount;
    writeReport(fd, Report::Begin, after);
    if (kind == 0) ItemManager::Increase(asset, amount, "Map");
    if (kind == 1) ItemManager::IncreaseWithoutUpdateUI(asset, amount, "Map");
    if (kind == 2) ItemManager::Decrease(asset, amount, "Map");
    writeReport(fd, Report::Done, after);
  }
  _exit(3);
}

struct Stored {
  std::optional<int> inventoryCoins;  // nothing when no inventory is stored yet
  std::optional<int> ledgerQty;
  int ledgerUsed = 0;
};

Stored readStored(const std::filesystem::path& dir) {
  Stored out;
  auto store = engine::openSqlitePrefs(dir);
  const auto inventoryText = store->getString(TagsAndPrefs::inventoryData);
  const auto ledgerText = store->getString(TagsAndPrefs::UnbalancedData);
  if (!inventoryText.empty()) {
    auto inventory = engine::parseRecord<InventoryData::RootObject>(inventoryText);
    EXPECT_TRUE(inventory) << inventory.error;
    if (inventory) {
      for (const auto& e : inventory->data) {
        if (e.PlayerAsset.id == kCoin) out.inventoryCoins = e.Quantity;
      }
    }
  }
  if (!ledgerText.empty()) {
    auto ledger = engine::parseRecord<UnbalancedData::RootObject>(ledgerText);
    EXPECT_TRUE(ledger) << ledger.error;
    if (ledger) {
      for (const auto& e : ledger->data) {
        if (e.asset_id == kCoin) {
          out.ledgerQty = e.qty;
          out.ledgerUsed = e.qty_used;
        }
      }
    }
  }
  return out;
}

void waitMicros(int micros) {
  timespec t{0, static_cast<long>(micros) * 1000};
  while (::nanosleep(&t, &t) != 0) {
  }
}

TEST(BalanceUnderKills, LedgerAndInventoryAgreeAfterEveryKill) {
  engine::test_support::TempDir dir;
  engine::SeededRandom random(1405);
  Coins acknowledged;  // the last change whose operation returned
  int killsMidChange = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::uint64_t childSeed = random.next();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      changeBalancesForever(dir.path(), fds[1], childSeed);
    }
    ::close(fds[1]);
    // The first report says the child is in its loop; the kill lands after a random delay.
    Report report{};
    std::optional<Coins> pending;
    const auto take = [&](const Report& r) {
      const Coins c{r.balance, r.used};
      if (r.kind == Report::Begin) {
        pending = c;
      } else {
        acknowledged = c;
        pending.reset();
      }
    };
    ASSERT_EQ(::read(fds[0], &report, sizeof report), static_cast<ssize_t>(sizeof report));
    take(report);
    waitMicros(random.range(0, kMaxDelayMicros));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with status " << status;
    while (::read(fds[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report)) {
      take(report);
    }
    ::close(fds[0]);
    if (pending) ++killsMidChange;

    const Stored stored = readStored(dir.path());
    const Coins onDisk{stored.inventoryCoins.value_or(0), stored.ledgerUsed};
    // Both records or neither: the ledger counts exactly the balance the inventory holds.
    ASSERT_EQ(stored.ledgerQty.has_value(), stored.inventoryCoins.has_value()) << "kill " << kill;
    ASSERT_EQ(stored.ledgerQty.value_or(0), onDisk.balance)
        << "kill " << kill << ": ledger and inventory disagree";
    // The change in flight may or may not have landed; every returned one has.
    ASSERT_TRUE(onDisk == acknowledged || (pending && onDisk == *pending))
        << "kill " << kill << ": stored " << onDisk.balance << "/" << onDisk.used
        << ", last returned " << acknowledged.balance << "/" << acknowledged.used;
    acknowledged = onDisk;
  }
  // The kills did land inside balance changes, not only between them.
  EXPECT_GT(killsMidChange, kKills / 4);
}

}  // namespace
}  // namespace kalvor
