#pragma once

// The rules that light the stairs, read from the stored map record and the
// stairs record: which stair is current, and how each stair looks.

#include <vector>

#include "engine/prefs_store.h"
#include "game/board/map_record.h"
#include "game/records/progress_records.h"

namespace kalvor {

enum class StairLook { AsDesigned, Passed, Current, Locked };

// The stored map record ("MapsAndTowersData"). A missing record is empty; one
// that does not parse is logged and read as empty (the text stays stored).
MapsAndTowersData ReadMapRecord(engine::PrefsStore& prefs);
// The entries sorted by mapId: entry k then belongs to stair k + 1.
std::vector<MapData> SortedMapEntries(MapsAndTowersData record);

// The last point of a map is its door.
bool DoorSolved(const MapData& entry);
// The first stair, from 1 up, whose map entry (by map id) is missing or not passed.
int CurrentStairNumber(const std::vector<MapData>& sorted);
// The tower that holds stair n: stairs 1 to 4 are in tower 0, then five a tower.
inline int TowerIndexOfStair(int stairNumber) { return stairNumber / 5; }

StairLook LookOfStair(int stairNumber, int currentStair, const PlayerProgress& progress,
                      const std::vector<MapData>& sorted);

}  // namespace kalvor
