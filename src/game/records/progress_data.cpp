/*
 * Keeps the player's progress in four records, each a JSON text under its own prefs key: stairs,
 * VocabPass hints, won points and Wakpad stars. The hint and Wakpad loaders refill a member list
 * and hand out a reference to the loaded point's entry, which the caller edits and passes to the
 * matching save. Won points have no copy in memory and are read from the store at each call. Saves
 * go through PlayStep, so they join an open step, and without a store reads give empty records and
 * nothing is written.
 */
#include "game/records/progress_data.h"

#include <algorithm>
#include <string>

#include "engine/json_record.h"
#include "engine/prefs_store.h"
#include "game/core/handy_logger.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/stored_record.h"

namespace kalvor {

namespace {

engine::PrefsStore* prefs() { return stored::platformPrefs("ProgressData"); }

// Takes the value without looking at the outcome, so callers cannot tell a missing record from an
// empty one.
template <class List>
List readList(std::string_view key) {
  auto* store = prefs();
  if (store == nullptr) return List{};
  return stored::readRecord<List>(*store, key).value;
}

// The key also serves as the step's name in the log. The result of the save is dropped, so callers
// do not learn of a refusal here.
template <class List>
void storeList(std::string_view key, const List& list) {
  if (prefs() != nullptr) PlayStep::Save(key, engine::toJsonText(list), key);
}

// Finds the first entry with both map and point equal, or null. The pointer leads into the list
// and may be invalid after a push_back; for a const list it points to a const entry.
template <class List>
auto* entryFor(List& list, int mapId, int pointId) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) {
    return e.MapId == mapId && e.PointId == pointId;
  });
  return it == list.end() ? nullptr : &*it;
}

}  // namespace

// Keeps the pointer and reads it again at each call, so a change of point is seen at once. The
// LoadedPoint must outlive this object.
ProgressData::ProgressData(const LoadedPoint* loadedPoint) : loadedPoint_(loadedPoint) {}

ProgressData::PointKey ProgressData::loadedPoint(const char* caller) const {
  // Both tests come before pointInformation and pointDetails are read. With no point loaded the
  // caller gets a default PointKey and carries on with it; `caller` only tells the log who asked.
  if (loadedPoint_ == nullptr || !loadedPoint_->isSet()) {
    HandyLogger::Reference().Log(std::string("ProgressData.") + caller + ": no point is loaded");
    return {};
  }
  return {loadedPoint_->pointInformation->mapId, loadedPoint_->pointInformation->pointId,
          loadedPoint_->pointDetails->levelId};
}

void ProgressData::LoadStairsProgressData() {
  auto* store = prefs();
  playerProgress =
      store == nullptr
          ? PlayerProgress{}
          : stored::readRecord<PlayerProgress>(*store, TagsAndPrefs::ProgressData).value;
}

// Saves the position already in playerProgress; the overload below sets the three fields first.
void ProgressData::SetTowerAndStairIndex() {
  HandyLogger::Reference().Log(
      "Change Tower And Stair to tower : " + std::to_string(playerProgress.CurrentTowerIndex) +
      " and stair : " + std::to_string(playerProgress.CurrentStairNumber));
  SaveStairsProgress();
}

// Index and number are separate values: the number is what finds a stair's entry in
// StairsProgressDatas, so the two must not be swapped.
void ProgressData::SetTowerAndStairIndex(int towerIndex, int stairIndex, int stairNumber) {
  HandyLogger::Reference().Log("Change Tower And Stair to tower : " + std::to_string(towerIndex) +
                               " and stair : " + std::to_string(stairNumber));
  playerProgress.CurrentTowerIndex = towerIndex;
  playerProgress.CurrentStairIndex = stairIndex;
  playerProgress.CurrentStairNumber = stairNumber;
  SaveStairsProgress();
}

// Changes memory only; the new total is stored with the next SaveStairsProgress. A known stair
// keeps its claimed stars, a new one starts with 0.
void ProgressData::SetStairTotalStar(int stairNumber, int totalStar) {
  HandyLogger::Reference().Log("Set Stair Total Star");
  auto& stairs = playerProgress.StairsProgressDatas;
  const auto it = std::find_if(stairs.begin(), stairs.end(), [stairNumber](const auto& s) {
    return s.StairNumber == stairNumber;
  });
  if (it != stairs.end()) {
    HandyLogger::Reference().Log("Old Level");
    it->TotalStar = totalStar;
  } else {
    HandyLogger::Reference().Log("New Level");
    stairs.push_back(StairsProgressData{stairNumber, totalStar, 0});
  }
}

// Works on the stair of CurrentStairNumber, so the position must be set first. With a total of 10
// and 9 claimed, adding 3 gives 12; a further call then adds nothing, but still saves.
void ProgressData::AddClaimedStarToStairsProgressData(int starAmount) {
  const int current = playerProgress.CurrentStairNumber;
  HandyLogger::Reference().Log("Try to find stair number " + std::to_string(current));
  auto& stairs = playerProgress.StairsProgressDatas;
  const auto it = std::find_if(stairs.begin(), stairs.end(),
                               [current](const auto& s) { return s.StairNumber == current; });
  if (it == stairs.end()) {
    HandyLogger::Reference().Log(
        "Stair " + std::to_string(current) +
        " has no progress entry (its map was not loaded); stars not added");
    return;
  }
  // Refused once the stair is full; the sum itself may pass the total.
  if (it->ClaimedStar < it->TotalStar) it->ClaimedStar += starAmount;
  SaveStairsProgress();
}

// False without a store. Inside an open step, true means only that the text is staged.
bool ProgressData::SaveStairsProgress() {
  if (prefs() == nullptr) return false;
  return PlayStep::Save(TagsAndPrefs::ProgressData, engine::toJsonText(playerProgress),
                        "stairs record");
}

VpUsedHintsList ProgressData::readVpUsedHints() {
  return readList<VpUsedHintsList>(TagsAndPrefs::VpUsedHintsData);
}

// Asks the stored list, not VpUsedHintsDatas, so an entry that LoadVpUsedHintsData has just made
// does not count until it is saved.
bool ProgressData::VpPointIsInProgress() {
  auto list = readVpUsedHints();
  // Leaves before the loaded point is asked for, so an empty list gives false without a log line
  // about a missing point.
  if (list.empty()) return false;
  const auto point = loadedPoint("VpPointIsInProgress");
  return entryFor(list, point.mapId, point.pointId) != nullptr;
}

// Returns the level id recorded for the loaded point, or -1 when the point has no record.
int ProgressData::GetVocabPassInProgressID() {
  auto list = readVpUsedHints();
  const auto point = loadedPoint("GetVocabPassInProgressID");
  if (const auto* entry = entryFor(list, point.mapId, point.pointId)) return entry->LevelID;
  HandyLogger::Reference().Log("GetVocabPassInProgressID: map " + std::to_string(point.mapId) +
                               " point " + std::to_string(point.pointId) +
                               " has no VocabPass record");
  return -1;
}

// Lists the level id of each stored record, whatever its point, in stored order and with repeats
// kept.
std::vector<int> ProgressData::GetVocabPassSolvedIDs() {
  const auto list = readVpUsedHints();
  std::vector<int> ids;
  ids.reserve(list.size());
  for (const auto& entry : list) ids.push_back(entry.LevelID);
  return ids;
}

// Refills the member list, so unsaved edits are dropped and references from an earlier call become
// invalid. The entry is found by map and point alone; the level id is filled in only for a new
// one.
VP_UsedHintsData& ProgressData::LoadVpUsedHintsData() {
  VpUsedHintsDatas = readVpUsedHints();
  const auto point = loadedPoint("LoadVpUsedHintsData");
  if (auto* entry = entryFor(VpUsedHintsDatas, point.mapId, point.pointId)) return *entry;
  VP_UsedHintsData fresh;
  fresh.MapId = point.mapId;
  fresh.PointId = point.pointId;
  fresh.LevelID = point.levelId;
  // Not stored until the first save.
  VpUsedHintsDatas.push_back(std::move(fresh));
  // The reference is taken after the push_back, since growing the list may move its entries.
  return VpUsedHintsDatas.back();
}

// Unlike the load, this also matches the level id. The hint fields are copied only when an entry
// matches; the list is then stored in either case.
void ProgressData::SaveVPUsedHintData(const VP_UsedHintsData& usedHintsData) {
  const auto point = loadedPoint("SaveVPUsedHintData");
  HandyLogger::Reference().Log("Level is : " + std::to_string(point.levelId));
  const auto it =
      std::find_if(VpUsedHintsDatas.begin(), VpUsedHintsDatas.end(), [&](const auto& e) {
        return e.MapId == point.mapId && e.PointId == point.pointId && e.LevelID == point.levelId;
      });
  // A reference obtained from LoadVpUsedHintsData may be this very entry, already edited in place,
  // and then there is nothing to copy.
  if (it != VpUsedHintsDatas.end() && &*it != &usedHintsData) {
    it->UsedHintIndexes = usedHintsData.UsedHintIndexes;
    it->TotalUsedHintsLetter = usedHintsData.TotalUsedHintsLetter;
    it->TotalUsedHintsVocab = usedHintsData.TotalUsedHintsVocab;
  }
  storeList(TagsAndPrefs::VpUsedHintsData, VpUsedHintsDatas);
}

// Returns 0 both for a point that was not booked and when there is no store.
int ProgressData::WonStars(int mapId, int pointId) {
  auto* store = prefs();
  if (!store) return 0;
  auto list = stored::readRecord<WonPointsList>(*store, TagsAndPrefs::WonPointsData).value;
  const auto* entry = entryFor(list, mapId, pointId);
  return entry ? entry->Stars : 0;
}

void ProgressData::BookWonPoint(int mapId, int pointId, int stars) {
  auto* store = prefs();
  if (!store) return;
  auto list = stored::readRecord<WonPointsList>(*store, TagsAndPrefs::WonPointsData).value;
  if (auto* entry = entryFor(list, mapId, pointId)) {
    // Keeps the best result: with 2 stars booked, a later 1 or 2 returns without writing, while 3
    // replaces it.
    if (entry->Stars >= stars) return;
    entry->Stars = stars;
  } else {
    list.push_back({mapId, pointId, stars});
  }
  storeList(TagsAndPrefs::WonPointsData, list);
}

// Takes the highest count the two records know. With 1 star booked, a ClaimedStar of 0 and a
// PreviousClaimedStar of 3, the answer is 3. Nothing is written back.
int ProgressData::KnownWonStars(int mapId, int pointId) {
  int stars = WonStars(mapId, pointId);
  if (auto* store = prefs()) {
    auto wakpad =
        stored::readRecord<WakpadProgressList>(*store, TagsAndPrefs::WakpadProgressData).value;
    // A Wakpad point won with all its stars rolls its record over into PreviousClaimedStar.
    if (const auto* entry = entryFor(wakpad, mapId, pointId))
      stars = std::max({stars, entry->ClaimedStar, entry->PreviousClaimedStar});
  }
  return stars;
}

// Reads the stairs in memory, so LoadStairsProgressData must have run; a stair without an entry
// gives 0.
int ProgressData::StairClaimedStars(int stairNumber) const {
  for (const auto& s : playerProgress.StairsProgressDatas)
    if (s.StairNumber == stairNumber) return s.ClaimedStar;
  return 0;
}

WakpadProgressData& ProgressData::LoadWakpadProgressData() {
  // Emptied first so that, without a store, no entries of an earlier load remain.
  WakpadProgressDatas.clear();
  if (auto* store = prefs()) {
    // The raw text is fetched for the log only; the list itself comes from readRecord below.
    const std::string text = store->getString(TagsAndPrefs::WakpadProgressData);
    HandyLogger::Reference().Log("Loading : " + text);
    WakpadProgressDatas =
        stored::readRecord<WakpadProgressList>(*store, TagsAndPrefs::WakpadProgressData).value;
  }
  const auto point = loadedPoint("LoadWakpadProgressData");
  if (auto* entry = entryFor(WakpadProgressDatas, point.mapId, point.pointId)) return *entry;
  WakpadProgressData fresh;
  fresh.MapId = point.mapId;
  fresh.PointId = point.pointId;
  // Stored with the next save.
  WakpadProgressDatas.push_back(fresh);
  // Valid until the list is loaded again or grows, so finish the edits and save before the next
  // load.
  return WakpadProgressDatas.back();
}

void ProgressData::SaveWakpadProgressData(const WakpadProgressData& progressData) {
  const auto point = loadedPoint("SaveWakpadProgressData");
  if (auto* entry = entryFor(WakpadProgressDatas, point.mapId, point.pointId)) {
    // When the caller passes back the reference from LoadWakpadProgressData, the entry already
    // holds the new values. Otherwise only the two star counts are copied, and its map and point
    // stay.
    if (entry != &progressData) {
      entry->ClaimedStar = progressData.ClaimedStar;
      entry->PreviousClaimedStar = progressData.PreviousClaimedStar;
    }
  } else {
    // Adds the caller's record with the map and point it carries; the loaded point's ids are not
    // written into it.
    WakpadProgressDatas.push_back(progressData);
  }
  storeList(TagsAndPrefs::WakpadProgressData, WakpadProgressDatas);
  if (auto* store = prefs()) store->flush();
}

}  // namespace kalvor
