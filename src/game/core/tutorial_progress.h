#pragma once

// The tutorial progress record, stored under "TutorialProgressData".

#include "engine/json_record.h"

namespace kalvor {

struct TutorialProgress {
  int is_complete = 0;
  int tutorial_level = 1;  // a TutorialPhase value
  int tutorial_step = 0;
};
KALVOR_JSON_RECORD(TutorialProgress, Nulls::Keep, is_complete, tutorial_level, tutorial_step)

}  // namespace kalvor
