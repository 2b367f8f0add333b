// kalvor_store_check DATA_DIR: reads the game's store read-only and checks
// what a kill must never break: balances and the ledger agree, every star
// has its stair and map booking, no balance is negative, each waiting reward
// batch is there once. Prints one line of JSON (the faults and a summary the
// playthrough compares between two lives); exit 0 when it holds, 1 when not,
// 2 when the store cannot be read.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/json_record.h"
#include "game/board/map_record.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/inventory_data.h"
#include "game/records/pending_rewards.h"
#include "game/records/progress_records.h"
#include "game/records/unbalanced_data.h"

namespace {

using namespace kalvor;
using Json = nlohmann::ordered_json;

// Owns one SQLite handle for its whole life. The constructor doesn't throw when the open fails; it
// leaves the reason in error_, so check error() before the first text().
class ReadOnlyStore {
 public:
  explicit ReadOnlyStore(const std::filesystem::path& file) {
    // Read-only: the checker never writes, checkpoints or creates anything.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      // SQLite usually hands back a handle even when the open fails, and the message is read from
      // it. The handle is null only when SQLite could not allocate one, hence the fixed text.
      error_ = db_ ? sqlite3_errmsg(db_) : "cannot open";
    }
  }
  // Closing a null handle does nothing, so this also holds after a failed open. text() finalizes
  // its statement before returning, since sqlite3_close refuses while one is still open.
  ~ReadOnlyStore() { sqlite3_close(db_); }
  const std::string& error() const { return error_; }

  // A missing key and a NULL value both give nullopt, while a stored empty text gives an empty
  // string, so callers can tell absent from empty.
  std::optional<std::string> text(std::string_view key) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT kind, value FROM prefs WHERE key = ?1", -1, &st, nullptr) !=
        SQLITE_OK) {
      error_ = sqlite3_errmsg(db_);
      return std::nullopt;
    }
    // The key is a string_view and need not end in a zero byte, so its length is passed.
    // Parameters count from 1 but columns from 0: column 1 below is value, not kind.
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    std::optional<std::string> out;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 1) != SQLITE_NULL) {
      const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      out = std::string(v ? v : "");
    }
    sqlite3_finalize(st);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
  std::string error_;
};

// An absent record gives nullopt without a fault; one that is there but does not parse gives
// nullopt and adds a fault. Callers skip their checks in both cases.
template <class T>
std::optional<T> record(ReadOnlyStore& store, std::string_view key,
                        std::vector<std::string>& faults) {
  const auto text = store.text(key);
  if (!text) return std::nullopt;
  auto parsed = engine::parseRecord<T>(*text);
  if (!parsed) {
    faults.push_back("the stored " + std::string(key) + " does not read");
    return std::nullopt;
  }
  return std::move(*parsed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kalvor_store_check DATA_DIR\n");
    return 2;
  }
  const std::filesystem::path file = std::filesystem::path(argv[1]) / "prefs.sqlite3";
  Json out;
  std::vector<std::string> faults;
  // No store yet counts as a pass. This must come before the open, because a read-only open does
  // not create the file and would end in exit 2.
  if (!std::filesystem::exists(file)) {
    out["faults"] = Json::array();
    out["stored"] = false;
    std::puts(out.dump().c_str());
    return 0;
  }
  ReadOnlyStore store(file);
  if (!store.error().empty()) {
    std::fprintf(stderr, "kalvor_store_check: %s: %s\n", file.c_str(), store.error().c_str());
    return 2;
  }

  // Quantities by asset id, filled first because the ledger and star checks below compare against
  // them.
  std::map<int, int> balance;
  Json balances = Json::object();
  Json byId = Json::object();
  if (auto inv = record<InventoryData::RootObject>(store, TagsAndPrefs::inventoryData, faults)) {
    for (const auto& e : inv->data) {
      balance[e.PlayerAsset.id] = e.Quantity;
      const std::string name =
          e.PlayerAsset.name ? *e.PlayerAsset.name : std::to_string(e.PlayerAsset.id);
      balances[name] = e.Quantity;
      // Kept beside the named balances because two assets sharing a name would overwrite each
      // other there, but not here.
      byId[std::to_string(e.PlayerAsset.id)] = e.Quantity;
      if (e.Quantity < 0) faults.push_back(name + " is negative");
    }
  }
  if (auto ledger = record<UnbalancedData::RootObject>(store, TagsAndPrefs::UnbalancedData, faults))
    for (const auto& e : ledger->data)
      // The balances a roll, a landing, a collect and a win change together.
      if ((e.asset_id == AssetIds::Star || e.asset_id == AssetIds::Coin ||
           e.asset_id == AssetIds::NormalDice) &&
          balance.count(e.asset_id) && e.qty != balance[e.asset_id])
        faults.push_back("the ledger of asset " + std::to_string(e.asset_id) + " says " +
                         std::to_string(e.qty) + ", the inventory " +
                         std::to_string(balance[e.asset_id]));

  // Waiting rewards: every batch once, by id.
  Json pending = Json::object();
  if (auto p = record<PendingRewards>(store, TagsAndPrefs::PendingRewards, faults)) {
    std::set<int> ids;
    for (const auto& b : p->batches) {
      if (!ids.insert(b.id).second)
        faults.push_back("reward batch " + std::to_string(b.id) + " is stored twice");
      // nextId must be above each stored id: with nextId 5, batch 4 passes and batch 5 is a fault.
      if (b.id >= p->nextId)
        faults.push_back("reward batch " + std::to_string(b.id) + " is past the next id");
      for (const auto& i : b.items) {
        const std::string k = std::to_string(i.asset_id);
        // Amounts add up across batches: 2 and then 3 of one asset give 5.
        pending[k] = pending.value(k, 0) + i.amount;
      }
    }
    out["batches"] = ids;
  }

  // Stars: the balance, the stairs' ClaimedStar and the maps' claimedStars agree.
  int stairStars = 0;
  std::map<int, int> stairOf;
  if (auto progress = record<PlayerProgress>(store, TagsAndPrefs::ProgressData, faults))
    for (const auto& s : progress->StairsProgressDatas) {
      stairStars += s.ClaimedStar;
      stairOf[s.StairNumber] = s.ClaimedStar;
    }
  int mapStars = 0;
  Json solved = Json::array();
  if (auto maps = record<MapsAndTowersData>(store, TagsAndPrefs::MapData, faults)) {
    for (const auto& m : maps->MapData) {
      mapStars += m.claimedStars;
      if (m.walkSteps < 0) faults.push_back("map " + std::to_string(m.mapId) + " walks backwards");
      // Totals alone miss errors that cancel out: maps holding 2 and 1 against stairs 1 and 2 both
      // sum to 3. A map without a stair entry is skipped here, but its stars still count in
      // mapStars.
      if (stairOf.count(m.mapId) && stairOf[m.mapId] != m.claimedStars)
        faults.push_back("map " + std::to_string(m.mapId) + " holds " +
                         std::to_string(m.claimedStars) + " stars, its stair " +
                         std::to_string(stairOf[m.mapId]));
      for (std::size_t i = 0; i < m.pointConditions.size(); ++i)
        if (m.pointConditions[i].condition == Condition::Solved ||
            m.pointConditions[i].condition == Condition::Achieved)
          solved.push_back(std::to_string(m.mapId) + ":" + std::to_string(i));
    }
  }
  // No star entry counts as 0, so a store with no stars booked anywhere still agrees.
  const int stars = balance.count(AssetIds::Star) ? balance[AssetIds::Star] : 0;
  if (stars != stairStars)
    faults.push_back(std::to_string(stars) + " stars held, the stairs booked " +
                     std::to_string(stairStars));
  if (stars != mapStars)
    faults.push_back(std::to_string(stars) + " stars held, the maps booked " +
                     std::to_string(mapStars));

  out["faults"] = faults;
  out["stored"] = true;
  out["balances"] = balances;
  out["balance_ids"] = byId;
  out["pending"] = pending;
  out["taken"] = solved;
  out["stars"] = stars;
  std::puts(out.dump().c_str());
  return faults.empty() ? 0 : 1;
}
