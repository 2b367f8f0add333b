#pragma once

// TutorialAndDialogManager: the chain of tutorial phases and the step counter
// inside the current phase. The phase and step are stored with the tutorial
// progress record, so a player who leaves mid-tutorial resumes where they
// were. Other parts advance the step at the moments a phase waits for.

#include <memory>
#include <vector>

#include "engine/loop/routine.h"
#include "game/shell/screen.h"

namespace kalvor {

class LevelManager;

// One phase's script; at most one is enabled at a time.
class TutorialPhaseScript {
 public:
  virtual ~TutorialPhaseScript() = default;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (on)
      OnEnable();
    else
      OnDisable();
  }

 protected:
  virtual void OnEnable() {}
  virtual void OnDisable() {}

 private:
  bool enabled_ = false;
};

class TutorialAndDialogManager : public Screen {
 public:
  explicit TutorialAndDialogManager(ShellContext context);

  // Entry i is the script of phase i + 1 (the phase scripts fill it).
  std::vector<std::unique_ptr<TutorialPhaseScript>> tutorials;
  int Step = 0;
  bool readyForNext = true;

  // Enables the script of the current phase.
  void CheckForTutorialLevel();
  // Waits for the main menu, then puts the screen back where the phase needs
  // it (phases 7 and 10) and offers the interrupted point again.
  void PrepareTutorialStep();
  void IncreaseTutorialStep();
  void SetTutorialStepTo(int step);
  void IncreaseAndSetActiveTutorial();
  // The script at list index tutorialPhase (the next phase's); null past the end.
  TutorialPhaseScript* GetActiveTutorial();

  // The tutorial backdrop and the touch-swallowing layer.
  void ShowBlackBackground();
  void DoNotShowBlackBackground();
  void BlockTouchBackground();
  void UnblockTouchBackground();
  bool blackBackgroundShown() const;
  bool touchesBlocked() const;

  // Stairs per tower while the tutorial is at phase 11 or lower.
  static constexpr int kTutorialStairsPerTower = 5;
  int totalStairsInCurrentTower() const;

 private:
  engine::Routine Prepare();
  void Save();

  engine::NodeRef blackBackground_;
  engine::NodeRef blockRaycast_;
};

}  // namespace kalvor
