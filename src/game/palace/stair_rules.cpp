#include "game/palace/stair_rules.h"

#include <algorithm>

#include "game/board/maps_and_stairs.h"
#include "game/core/handy_logger.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/stored_record.h"

namespace kalvor {

namespace {

const StairsProgressData* StairsEntry(const PlayerProgress& progress, int stairNumber) {
  for (const auto& e : progress.StairsProgressDatas)
    if (e.StairNumber == stairNumber) return &e;
  return nullptr;
}

const MapData* MapEntryWithId(const std::vector<MapData>& sorted, int mapId) {
  for (const auto& e : sorted)
    if (e.mapId == mapId) return &e;
  return nullptr;
}

bool AllStarred(int claimed, int total) { return claimed != 0 && claimed == total; }

}  // namespace

MapsAndTowersData ReadMapRecord(engine::PrefsStore& prefs) {
  auto read = stored::readRecord<MapsAndTowersData>(prefs, TagsAndPrefs::MapData);
  if (read.outcome == stored::Outcome::Unreadable)
    HandyLogger::Reference().Log("The stored map record cannot be read; the stairs start from none",
                                 "red");
  return std::move(read.value);
}

std::vector<MapData> SortedMapEntries(MapsAndTowersData record) {
  std::vector<MapData> sorted = std::move(record.MapData);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const MapData& a, const MapData& b) { return a.mapId < b.mapId; });
  return sorted;
}

bool DoorSolved(const MapData& entry) {
  return !entry.pointConditions.empty() &&
         entry.pointConditions.back().condition == Condition::Solved;
}

int CurrentStairNumber(const std::vector<MapData>& sorted) {
  int passed = 0;
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    const int stair = static_cast<int>(k) + 1;
    const MapData& e = sorted[k];
    const bool isPassed =
        (stair <= MapsAndStairs::kTutorialStairs && AllStarred(e.claimedStars, e.maxStars)) ||
        DoorSolved(e);
    if (!isPassed) break;
    ++passed;
  }
  return passed + 1;
}

StairLook LookOfStair(int s, int n, const PlayerProgress& progress,
                      const std::vector<MapData>& sorted) {
  const StairsProgressData* entry = StairsEntry(progress, s);
  const bool mapsReach = static_cast<int>(sorted.size()) >= s;
  if (entry && mapsReach) {
    const MapData& m = sorted[static_cast<std::size_t>(s - 1)];
    if ((s <= MapsAndStairs::kTutorialStairs && AllStarred(entry->ClaimedStar, entry->TotalStar)) ||
        DoorSolved(m) || (entry->ClaimedStar != 0 && entry->ClaimedStar > entry->TotalStar))
      return StairLook::Passed;
    return s == n ? StairLook::Current : StairLook::Locked;
  }
  if (entry) {
    if (s <= MapsAndStairs::kTutorialStairs && AllStarred(entry->ClaimedStar, entry->TotalStar))
      return StairLook::Passed;
    return s == n ? StairLook::Current : StairLook::Locked;
  }
  if (StairsEntry(progress, s - 1)) {
    const MapData* m = MapEntryWithId(sorted, s - 1);
    if (!m) return StairLook::Locked;
    if ((n <= MapsAndStairs::kTutorialStairs && AllStarred(m->claimedStars, m->maxStars)) ||
        DoorSolved(*m))
      return StairLook::Current;
    return StairLook::AsDesigned;
  }
  // The stair the record names is open even without its entry (a player with
  // no maps yet, or one whose entry an older build never saved): a door the
  // player cannot pass would lock the game for good.
  if (s == n) return StairLook::Current;
  return StairLook::Locked;
}

}  // namespace kalvor
