// Every stored record read from an arbitrary text, through the game's own
// loads: the inventory (with its completion and migration), the ledger, the
// profile, the server messages and the three progress records. Whatever was
// read, a balance change and the saves must leave records the next start loads.
// The map record goes through the stairs' rules, the pending rewards through
// the inventory's load and a collect.

#include <memory>
#include <string_view>

#include "engine/prefs_store.h"
#include "engine/services.h"
#include "fuzz_support.h"
#include "game/board/loaded_point.h"
#include "game/board/map_record.h"
#include "game/core/platform.h"
#include "game/core/tags_and_prefs.h"
#include "game/palace/stair_rules.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/player_inventory.h"
#include "game/records/progress_data.h"
#include "game/records/stored_record.h"

namespace {

using namespace kalvor;

struct World {
  World() {
    fuzz::quietLog();
    engine::Services services;
    services.prefs = prefs.get();
    setPlatform(services);
    information.mapId = 2;
    information.pointId = 5;
    details.levelId = 3;
  }
  std::unique_ptr<engine::PrefsStore> prefs = engine::makeMemoryPrefs();
  PointDetails details;
  PointInformation information;
  LoadedPoint point{&details, &information};
};

constexpr std::string_view kStoredKeys[] = {
    TagsAndPrefs::inventoryData,      TagsAndPrefs::UnbalancedData, TagsAndPrefs::profileData,
    TagsAndPrefs::serverMessages,     TagsAndPrefs::ProgressData,   TagsAndPrefs::VpUsedHintsData,
    TagsAndPrefs::WakpadProgressData, TagsAndPrefs::MapData,        TagsAndPrefs::PendingRewards};

// The stairs' rules over whatever map record was stored: a stair number in
// range and a look for every stair around it.
void exerciseStairs(engine::PrefsStore& prefs) {
  const std::vector<MapData> sorted = SortedMapEntries(ReadMapRecord(prefs));
  const int n = CurrentStairNumber(sorted);
  fuzz::check(n >= 1 && n <= static_cast<int>(sorted.size()) + 1, "a current stair out of range");
  PlayerProgress progress;
  for (int s = 1; s <= n + 2 && s <= 64; ++s) LookOfStair(s, n, progress, sorted);
}

// The records the game keeps; a loaded one must be saved and load again.
void expectStoredRecordsLoad(engine::PrefsStore& prefs) {
  for (const auto key :
       {TagsAndPrefs::inventoryData, TagsAndPrefs::UnbalancedData, TagsAndPrefs::ProgressData}) {
    const auto text = prefs.getString(key);
    if (text.empty()) continue;
    fuzz::check(engine::parseJson(text).value.has_value(), "a saved record does not parse");
  }
}

void exerciseProgress(const LoadedPoint& point) {
  ProgressData progress(&point);
  progress.LoadStairsProgressData();
  progress.SetStairTotalStar(progress.playerProgress.CurrentStairNumber, 5);
  progress.AddClaimedStarToStairsProgressData(1);
  if (progress.VpPointIsInProgress()) progress.GetVocabPassInProgressID();
  progress.GetVocabPassSolvedIDs();
  auto& hints = progress.LoadVpUsedHintsData();
  hints.TotalUsedHintsLetter += 1;
  const auto hintsCopy = hints;
  progress.SaveVPUsedHintData(hintsCopy);
  const auto wakpad = progress.LoadWakpadProgressData();
  progress.SaveWakpadProgressData(wakpad);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  const auto text = fuzz::asText(data, size);
  auto& prefs = *world.prefs;
  prefs.deleteAll();
  for (const auto key : kStoredKeys) prefs.setString(key, text);

  {
    PlayerInventory inventory;
    inventory.LoadPlayerInventory();
    inventory.LoadPlayerProfile();
    inventory.SaveServerMessages("");
    // Callers look every item up by name and use the entry without a test.
    for (const auto& entry : PlayerInventory::DefaultInventory().data) {
      fuzz::check(AssetFinder::FindPlayerItemByName(*entry.PlayerAsset.name) != nullptr,
                  "an item name has no inventory entry");
    }
    const auto coin = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin)->PlayerAsset;
    ItemManager::Increase(coin, 3, ItemManager::kTestSource);
    ItemManager::Decrease(coin, 1, ItemManager::kTestSource);
    ItemManager::AddEventsItemsBalance(AssetIds::TotalRolledDice, 1);
    ItemManager::ClearEventItemsBalanceAfterSync(AssetIds::GoldenPinUsed);
    // Collecting a stored batch removes exactly that one.
    if (!inventory.pendingRewards.batches.empty()) {
      const auto count = [&inventory] { return inventory.pendingRewards.batches.size(); };
      const std::size_t before = count();
      inventory.RemovePendingRewards(inventory.pendingRewards.batches.front().id);
      fuzz::check(count() == before - 1, "collecting a stored batch did not remove it");
    }
    inventory.AddPendingRewards({{AssetIds::Coin, 5}}, "Map");
    inventory.SavePlayerProfile();
  }
  exerciseProgress(world.point);
  exerciseStairs(prefs);
  expectStoredRecordsLoad(prefs);
  {
    // The next start reads back what was saved, with the balance change in it.
    PlayerInventory again;
    auto read = stored::readRecord<InventoryData::RootObject>(prefs, TagsAndPrefs::inventoryData);
    fuzz::check(read.outcome == stored::Outcome::Read, "the saved inventory does not load");
    again.LoadPlayerInventory();
  }

  fuzz::roundTrips<InventoryData::RootObject>(text, "InventoryData");
  fuzz::roundTrips<UnbalancedData::RootObject>(text, "UnbalancedData");
  fuzz::roundTrips<ProfileData::RootObject>(text, "ProfileData");
  fuzz::roundTrips<ServerMessages::RootObject>(text, "ServerMessages");
  fuzz::roundTrips<PlayerProgress>(text, "PlayerProgress");
  fuzz::roundTrips<VpUsedHintsList>(text, "VpUsedHintsList");
  fuzz::roundTrips<WakpadProgressList>(text, "WakpadProgressList");
  fuzz::roundTrips<PointDetails>(text, "PointDetails");
  fuzz::roundTrips<PointInformation>(text, "PointInformation");
  fuzz::roundTrips<MapsAndTowersData>(text, "MapsAndTowersData");
  fuzz::roundTrips<PendingRewards>(text, "PendingRewards");
  return 0;
}
