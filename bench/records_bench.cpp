// Player records: one balance change end to end, and the inventory load.

#include <benchmark/benchmark.h>
#include <stdlib.h>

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

// A SQLite prefs store in a fresh folder, with a records store over it.
class RecordsOnDisk {
 public:
  RecordsOnDisk() {
    engine::log::setEchoToStderr(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "kalvor-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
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

// Inventory and ledger serialised and stored (each set durable when it returns).
void BM_ItemManagerIncrease(benchmark::State& state) {
  RecordsOnDisk records;
  const auto coin = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin)->PlayerAsset;
  for (auto _ : state) ItemManager::Increase(coin, 1, "Map");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ItemManagerIncrease)->Unit(benchmark::kMicrosecond);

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
