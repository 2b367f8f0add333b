#pragma once

// The listeners of the tutorial phases: what each phase does with what
// feature code tells it. Each phase has one; the phase scripts of the later
// phases replace or extend theirs (TutorialAndDialogManager::SetPhaseListener).

#include <functional>

#include "game/tutorial/tutorial_hooks.h"

namespace kalvor {

class TutorialAndDialogManager;

// `running` is the level manager's isTutorialPhase: most phases listen only
// while the tutorial runs.
struct TutorialMoment {
  const TutorialEvent& event;
  TutorialAndDialogManager& tutorial;
  bool running;
};
using TutorialPhaseListener = std::function<void(const TutorialMoment&)>;

// The listener phase `phase` starts with (one that ignores everything for a
// phase that listens to nothing yet).
TutorialPhaseListener DefaultPhaseListener(TutorialPhase phase);

}  // namespace kalvor
