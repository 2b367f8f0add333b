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

// A stair's map entry is the one with its map id, not the k-th: the tutorial
// flies over stair 3 to stair 4, so a record may hold maps 1, 2 and 4, and
// map 4's won door must not pass stair 3, which was never played.
int CurrentStairNumber(const std::vector<MapData>& sorted) {
  int stair = 1;
  for (const MapData* e = MapEntryWithId(sorted, stair); e; e = MapEntryWithId(sorted, stair)) {
    const bool isPassed =
        (stair <= MapsAndStairs::kTutorialStairs && AllStarred(e->claimedStars, e->maxStars)) ||
        DoorSolved(*e);
    if (!isPassed) break;
    ++stair;
  }
  return stair;
}

StairLook LookOfStair(int s, int n, const PlayerProgress& progress,
                      const std::vector<MapData>& sorted) {
  const StairsProgressData* entry = StairsEntry(progress, s);
  const MapData* map = MapEntryWithId(sorted, s);
  if (entry && map) {
    if ((s <= MapsAndStairs::kTutorialStairs && AllStarred(entry->ClaimedStar, entry->TotalStar)) ||
        DoorSolved(*map) || (entry->ClaimedStar != 0 && entry->ClaimedStar > entry->TotalStar))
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
    // Only the current stair holds the player: stair 4's door, won in the
    // tutorial, opens stair 5 no sooner than stairs 2 and 3 are passed.
    if (s == n &&
        ((n <= MapsAndStairs::kTutorialStairs && AllStarred(m->claimedStars, m->maxStars)) ||
         DoorSolved(*m)))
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
