#pragma once

// The tutorial progress record, stored under "TutorialProgressData".

#include "engine/json_record.h"

namespace kalvor {

inline constexpr int kFirstTutorialPhase = 1;
inline constexpr int kLastTutorialPhase = 15;
// Up to this phase the tutorial leads the player: the back key is ignored,
// the game stays offline, the normal dice show "∞" and towers hold 5 stairs.
inline constexpr int kLastGuidedTutorialPhase = 11;
inline bool IsGuidedTutorialPhase(int phase) { return phase <= kLastGuidedTutorialPhase; }
inline bool IsTutorialPhase(int phase) {
  return phase >= kFirstTutorialPhase && phase <= kLastTutorialPhase;
}

struct TutorialProgress {
  int is_complete = 0;
  int tutorial_level = 1;  // a TutorialPhase value
  int tutorial_step = 0;
};
KALVOR_JSON_RECORD(TutorialProgress, Nulls::Keep, is_complete, tutorial_level, tutorial_step)

}  // namespace kalvor
