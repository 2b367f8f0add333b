#pragma once

// Stored progress records: the stairs record ("ProgressData"), the VocabPass
// hint list ("VpUsedHintsData") and the Wakpad list ("WakpadProgressData").

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/json_record.h"

namespace kalvor {

struct StairsProgressData {
  int StairNumber = 0;  // the map id of the stair's map
  int TotalStar = 0;
  int ClaimedStar = 0;
};
KALVOR_JSON_RECORD(StairsProgressData, Nulls::Keep, StairNumber, TotalStar, ClaimedStar)

// The stairs record. A fresh one stands on the first stair.
struct PlayerProgress {
  std::vector<StairsProgressData> StairsProgressDatas;
  int CurrentTowerIndex = 0;
  int CurrentStairIndex = 0;
  int CurrentStairNumber = 1;  // the map shown is map CurrentStairNumber - 1
};
KALVOR_JSON_RECORD(PlayerProgress, Nulls::Keep, StairsProgressDatas, CurrentTowerIndex,
                   CurrentStairIndex, CurrentStairNumber)

// One VocabPass point's saved hints and found words.
struct VP_UsedHintsData {
  int MapId = 0;
  int PointId = 0;
  int LevelID = 0;
  int TotalUsedHintsLetter = 0;
  int TotalUsedHintsVocab = 0;
  std::map<std::string, std::vector<int>> UsedHintIndexes;  // answer -> letter positions shown
  std::vector<std::string> FoundVocabs;
  // The answer of the box on show when the board was left, so a return shows
  // the same clue (older records lack it: the nearest unsolved box is shown).
  std::string ShownVocab;
};
KALVOR_JSON_RECORD(VP_UsedHintsData, Nulls::Keep, MapId, PointId, LevelID, TotalUsedHintsLetter,
                   TotalUsedHintsVocab, UsedHintIndexes, FoundVocabs, ShownVocab)

// One Wakpad point's stars.
struct WakpadProgressData {
  int PreviousClaimedStar = 0;
  int MapId = 0;
  int PointId = 0;
  int ClaimedStar = 0;
};
KALVOR_JSON_RECORD(WakpadProgressData, Nulls::Keep, PreviousClaimedStar, MapId, PointId,
                   ClaimedStar)

// A point whose win was booked, and the most stars it was won with. Kept
// apart from the map record, so a map met afresh after that record was lost
// still knows which wins it paid.
struct WonPoint {
  int MapId = 0;
  int PointId = 0;
  int Stars = 0;
};
KALVOR_JSON_RECORD(WonPoint, Nulls::Keep, MapId, PointId, Stars)
using WonPointsList = std::vector<WonPoint>;

// The hint and Wakpad lists are stored as top-level JSON arrays. They are held
// in deques so that an entry handed to a puzzle stays where it is when the
// list grows.
using VpUsedHintsList = std::deque<VP_UsedHintsData>;
using WakpadProgressList = std::deque<WakpadProgressData>;

}  // namespace kalvor
