#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/json_record.h"
#include "engine/log.h"
#include "engine/prefs_store.h"

namespace {

using namespace kalvor::engine;

std::filesystem::path freshDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kalvor-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// One set of a 4 KB record: a WAL commit with fsync, as every save of the game.
void BM_PrefsDurableSet4K(benchmark::State& state) {
  log::setEchoToStderr(false);
  const auto dir = freshDir();
  {
    auto prefs = openSqlitePrefs(dir);
    std::string value(4096, 'x');
    int i = 0;
    for (auto _ : state) {
      value[static_cast<std::size_t>(i % 4096)] = static_cast<char>('a' + i % 26);
      ++i;
      if (!prefs->setString("inventoryData", value)) state.SkipWithError("set failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
  }
  std::filesystem::remove_all(dir);
  log::setEchoToStderr(true);
}
BENCHMARK(BM_PrefsDurableSet4K)->Unit(benchmark::kMicrosecond);

// The same set under a secret key: sealing adds to the commit.
void BM_PrefsDurableSecretSet4K(benchmark::State& state) {
  log::setEchoToStderr(false);
  const auto dir = freshDir();
  {
    auto prefs = openSqlitePrefs(dir);
    prefs->markSecret("profileData");
    const std::string value(4096, 'p');
    for (auto _ : state) {
      if (!prefs->setString("profileData", value)) state.SkipWithError("set failed");
    }
  }
  std::filesystem::remove_all(dir);
  log::setEchoToStderr(true);
}
BENCHMARK(BM_PrefsDurableSecretSet4K)->Unit(benchmark::kMicrosecond);

struct BenchItem {
  int id = 0;
  std::string name;
  int quantity = 0;
  bool isComposite = false;
};
KALVOR_JSON_RECORD(BenchItem, Nulls::Keep, id, name, quantity, isComposite)

struct BenchInventory {
  std::vector<BenchItem> data;
};
KALVOR_JSON_RECORD(BenchInventory, Nulls::Keep, data)

BenchInventory inventory21() {
  BenchInventory inv;
  for (int i = 0; i < 21; ++i) {
    inv.data.push_back({6946 + i, "Item number " + std::to_string(i), i * 13, i % 3 == 0});
  }
  return inv;
}

void BM_JsonWriteInventory21(benchmark::State& state) {
  const BenchInventory inv = inventory21();
  for (auto _ : state) {
    std::string text = toJsonText(inv);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_JsonWriteInventory21)->Unit(benchmark::kMicrosecond);

void BM_JsonReadInventory21(benchmark::State& state) {
  const std::string text = toJsonText(inventory21());
  for (auto _ : state) {
    auto parsed = parseRecord<BenchInventory>(text);
    if (!parsed) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonReadInventory21)->Unit(benchmark::kMicrosecond);

void BM_MaskSecretsLoginBody(benchmark::State& state) {
  const std::string text =
      R"({"data":{"username":"player_1234","password":"0123456789abcdef0123456789abcdef",)"
      R"("version":12}} Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig)";
  for (auto _ : state) {
    std::string masked = log::maskSecrets(text);
    benchmark::DoNotOptimize(masked);
  }
}
BENCHMARK(BM_MaskSecretsLoginBody)->Unit(benchmark::kMicrosecond);

}  // namespace
