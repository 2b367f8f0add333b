#pragma once

// One authored VocabDoor set. By position: [0] the category name, [1]..[4] its
// four words, then the unrelated words ([5], [6] in series 01; [5] in the others).

#include <string>
#include <vector>

#include "engine/json_record.h"

namespace kalvor {

struct VocabDoor {
  std::vector<std::string> vocabSeries_01;  // 7 entries
  std::vector<std::string> vocabSeries_02;  // 6 entries
  std::vector<std::string> vocabSeries_03;  // 6 entries
};

KALVOR_JSON_RECORD(VocabDoor, Nulls::Keep, vocabSeries_01, vocabSeries_02, vocabSeries_03)

}  // namespace kalvor
