#pragma once

// A tutorial point's fixed roll: the first roll from the point walks
// NextDiceNumber, later ones the alternative when one is configured.

#include "engine/json_record.h"

namespace kalvor {

struct PreDefineDiceForTutorials {
  int NextDiceNumber = 0;
  int alternativeDiceNumber = 0;
  bool UseAlternative = false;
  bool Passed = false;

  void SetPointPassed() {
    if (Passed && UseAlternative) NextDiceNumber = alternativeDiceNumber;
    Passed = true;
  }
};
KALVOR_JSON_RECORD(PreDefineDiceForTutorials, Nulls::Keep, NextDiceNumber, alternativeDiceNumber,
                   UseAlternative, Passed)

}  // namespace kalvor
