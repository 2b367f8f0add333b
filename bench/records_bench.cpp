// Player records: one balance change end to end, and the inventory load.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "engine/log.h"
#include "engine/prefs_store.h"
#include "engine/services.h"
#include "game/core/platform.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/player_inventory.h"

namespace {

using namespace kalvor;

// One folder for the whole run, so that the records and the raw writes they are
// compared with land on the same disk.
const std::filesystem::path& benchFolder() {
  static const struct Folder {
    Folder() {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "kalvor-bench-XXXXXX").string();
      if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
  } folder;
  return folder.path;
}

// A SQLite prefs store in a fresh folder of the run's folder, with a records store over it.
class RecordsOnDisk {
 public:
  RecordsOnDisk() {
    engine::log::setEchoToStderr(false);
    static int count = 0;
    dir_ = benchFolder() / ("records-" + std::to_string(++count));
    prefs_ = engine::openSqlitePrefs(dir_);
    engine::Services services;
    services.prefs = prefs_.get();
    setPlatform(services);
    inventory_ = std::make_unique<PlayerInventory>();
    inventory_->LoadPlayerInventory();
  }
  ~RecordsOnDisk() {
    inventory_.reset();
    setPlatform(engine::Services{});
    prefs_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    engine::log::setEchoToStderr(true);
  }

  PlayerInventory& inventory() { return *inventory_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<engine::PrefsStore> prefs_;
  std::unique_ptr<PlayerInventory> inventory_;
};

// Inventory and ledger serialised and stored in one durable commit.
void BM_ItemManagerIncrease(benchmark::State& state) {
  RecordsOnDisk records;
  const auto coin = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin)->PlayerAsset;
  for (auto _ : state) ItemManager::Increase(coin, 1, "Map");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ItemManagerIncrease)->Unit(benchmark::kMicrosecond);

// The same for a payment: inventory and ledger in one durable commit.
void BM_ItemManagerDecrease(benchmark::State& state) {
  RecordsOnDisk records;
  const auto coin = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin)->PlayerAsset;
  ItemManager::Increase(coin, 1'000'000'000, "Test");
  for (auto _ : state) ItemManager::Decrease(coin, 1, "Map");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ItemManagerDecrease)->Unit(benchmark::kMicrosecond);

// The floor a durable balance change is measured against: 4 KB written over the
// same place of a file and fdatasync'd, in the same folder as the records above.
void BM_Raw4KWriteWithFdatasync(benchmark::State& state) {
  const auto file = benchFolder() / "raw-4k.bin";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    state.SkipWithError("cannot create the raw file");
    return;
  }
  std::string block(4096, 'x');
  int i = 0;
  for (auto _ : state) {
    block[static_cast<std::size_t>(i % 4096)] = static_cast<char>('a' + i % 26);
    ++i;
    if (::pwrite(fd, block.data(), block.size(), 0) != static_cast<ssize_t>(block.size()) ||
        ::fdatasync(fd) != 0) {
      state.SkipWithError("raw write failed");
      break;
    }
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_Raw4KWriteWithFdatasync)->Unit(benchmark::kMicrosecond);

// A stored inventory (every item held, all nine later-build entries present) and its ledger.
void BM_LoadPlayerInventory(benchmark::State& state) {
  RecordsOnDisk records;
  for (auto& entry : records.inventory().inventoryData.data) {
    ItemManager::IncreaseWithoutUpdateUI(entry.PlayerAsset, 100, "Test");
  }
  for (auto _ : state) {
    records.inventory().LoadPlayerInventory();
    benchmark::DoNotOptimize(records.inventory().inventoryData.data.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadPlayerInventory)->Unit(benchmark::kMicrosecond);

}  // namespace
