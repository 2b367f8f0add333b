#pragma once

// The prepared VocabPass levels. In randomLevels the level with levelID n
// stands at position n: levels are looked up by position, chosen and
// remembered by levelID.

#include <vector>

#include "engine/json_record.h"
#include "game/content/vocab_db.h"

namespace kalvor {

struct VocabPassData {
  // Same values as the point's PuzzleDifficulty.
  enum class Difficulty : int { Easy = 0, Normal = 1, Hard = 2 };
  // Same values as the point's quantity.
  enum class Quantity : int { _3_UpTo_6 = 0, _7_UpTo_10 = 1, _11_UpTO_15 = 2, MoreThan_16 = 3 };

  struct Content {
    int levelID = 0;
    int vocabLength = 0;
    bool withDescription = false;
    Difficulty difficulty = Difficulty::Easy;
    Quantity quantity = Quantity::_3_UpTo_6;
    std::vector<VocabDB::Vocabulary> possibleVocabs;
    // Authored weight; no rule of the game reads it.
    float difficultyPoint = 0.0f;
  };

  std::vector<Content> preMadeLevels;
  std::vector<Content> randomLevels;
};

KALVOR_JSON_RECORD(VocabPassData::Content, Nulls::Keep, levelID, vocabLength, withDescription,
                   difficulty, quantity, possibleVocabs, difficultyPoint)
KALVOR_JSON_RECORD(VocabPassData, Nulls::Keep, preMadeLevels, randomLevels)

}  // namespace kalvor
