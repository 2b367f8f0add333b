#pragma once

// The two parts of a map point: `PointInformation` (identity, links, saved
// state) and `PointDetails` (what the point holds and its puzzle). Map designs
// set both; the map record stores only the condition records.

#include <string>
#include <vector>

#include "engine/json_record.h"
#include "game/core/shared_enums.h"

namespace kalvor {

// Size class of a VocabPass puzzle; the prepared VocabPass levels use the same values.
enum class VocabPassQuantity : int {
  _3_UpTo_6 = 0,
  _7_UpTo_10 = 1,
  _11_UpTO_15 = 2,
  MoreThan_16 = 3
};

// Saved state of one point; one element of the map record's `pointConditions`.
struct PointCondition {
  Condition condition = Condition::None;
  bool checkPoint = false;
};
KALVOR_JSON_RECORD(PointCondition, Nulls::Keep, condition, checkPoint)

struct PointInformation {
  int mapId = 0;               // equal to the stair number
  int pointId = 0;             // the point's index in the map's point list
  std::vector<int> nextPoint;  // ids of the points one step on; two at a fork
  PointCondition pointCondition;
};
KALVOR_JSON_RECORD(PointInformation, Nulls::Keep, mapId, pointId, nextPoint, pointCondition)

struct PointDetails {
  ItemType itemType = ItemType::EmptyPoint;
  int ItemAmount = 0;  // for tutorial action points: a marker the tutorial reads
  PuzzleType puzzleType = PuzzleType::None;
  PuzzleDifficulty puzzleDifficulty = PuzzleDifficulty::Easy;
  PuzzleLength puzzleLength = PuzzleLength::Length3;
  int levelId = 0;      // VocabPass overwrites it with the chosen random level
  int levelNumber = 0;  // shown in analytics ids
  bool randomContent = false;
  bool description = false;
  int totalEasyVocab = 0;
  int totalNormalVocab = 0;
  int totalHardVocab = 0;
  int totalVeryHardVocab = 0;
  VocabPassQuantity quantity = VocabPassQuantity::_3_UpTo_6;
  int maxScore = 0;
  int puzzleSize = 0;
  std::string buttonSprite;  // the point's plate
  std::string itemSprite;    // the item drawn on it
};
KALVOR_JSON_RECORD(PointDetails, Nulls::Keep, itemType, ItemAmount, puzzleType, puzzleDifficulty,
                   puzzleLength, levelId, levelNumber, randomContent, description, totalEasyVocab,
                   totalNormalVocab, totalHardVocab, totalVeryHardVocab, quantity, maxScore,
                   puzzleSize, buttonSprite, itemSprite)

}  // namespace kalvor
