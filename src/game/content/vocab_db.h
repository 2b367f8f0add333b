#pragma once

// One word database: the words of one length, in authored order.

#include <string>
#include <vector>

#include "engine/json_record.h"

namespace kalvor {

enum class VocabDifficulty : int { Easy = 0, Normal = 1, Hard = 2, VeryHard = 3 };

// The grade's name for log and report lines; "?" for a value outside the enumeration.
inline const char* VocabDifficultyName(VocabDifficulty grade) {
  switch (grade) {
    case VocabDifficulty::Easy:
      return "Easy";
    case VocabDifficulty::Normal:
      return "Normal";
    case VocabDifficulty::Hard:
      return "Hard";
    case VocabDifficulty::VeryHard:
      return "VeryHard";
  }
  return "?";
}

struct VocabDB {
  struct Vocabulary {
    std::string vocab;
    // The clue; empty for a word without one.
    std::string description;
    VocabDifficulty vocabDifficulty = VocabDifficulty::Easy;

    bool operator==(const Vocabulary&) const = default;
  };

  std::vector<Vocabulary> vocabs;
};

KALVOR_JSON_RECORD(VocabDB::Vocabulary, Nulls::Keep, vocab, description, vocabDifficulty)
KALVOR_JSON_RECORD(VocabDB, Nulls::Keep, vocabs)

}  // namespace kalvor
