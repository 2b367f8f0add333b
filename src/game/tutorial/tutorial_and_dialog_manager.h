#pragma once

// TutorialAndDialogManager: the chain of tutorial phases and the step counter
// inside the current phase. The phase and step are stored with the tutorial
// progress record, so a player who leaves mid-tutorial resumes where they
// were. Feature code tells it what happened (Tell, or TellTutorial in
// tutorial_hooks.h); the listener of the phase in force moves the step.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/routine.h"
#include "game/shell/screen.h"
#include "game/tutorial/action_circle_handler.h"
#include "game/tutorial/dialog_animation_handler.h"
#include "game/tutorial/pointer_finger_animations.h"
#include "game/tutorial/speakers.h"
#include "game/tutorial/tutorial_dialogs.h"
#include "game/tutorial/tutorial_hooks.h"
#include "game/tutorial/tutorial_phase_listeners.h"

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
  ~TutorialAndDialogManager() override;

  // Entry i is the script of phase i + 1 (the phase scripts fill it).
  std::vector<std::unique_ptr<TutorialPhaseScript>> tutorials;
  int Step = 0;
  bool readyForNext = true;
  bool isEndingDialog = false;
  int dialogNumberThatClicked = 0;
  bool dialogIsNotForTutorials = false;
  // The phase scripts' words (empty without content: the scripts then wait
  // quietly and the player plays on).
  TutorialDialogs dialogs;
  void LoadDialogs(const std::filesystem::path& contentDir);
  // A phase script's routine, bound to the tutorial.
  engine::RoutineHandle RunScript(engine::Routine routine) { return start(std::move(routine)); }

  // Enables the script of the current phase.
  void CheckForTutorialLevel();
  // Waits for the main menu, then puts the screen back where the phase needs
  // it (phases 7 and 10) and offers the interrupted point again.
  void PrepareTutorialStep();
  // What happened, for the listener of the phase in force.
  void Tell(const TutorialEvent& event);
  // True while the tutorial runs and `phase` is the one in force.
  bool IsPhase(TutorialPhase phase) const;
  // A phase script takes over (or adds to) what its phase listens to.
  void SetPhaseListener(TutorialPhase phase, TutorialPhaseListener listener);
  // The step and phase counters: for the phase listeners and scripts only.
  void IncreaseTutorialStep();
  void SetTutorialStepTo(int step);
  void IncreaseAndSetActiveTutorial();
  // The script at list index tutorialPhase (the next phase's); null past the end.
  TutorialPhaseScript* GetActiveTutorial();

  // A tutorial dialog (its number goes to analytics when it is answered).
  void ShowDialog(int dialogNumber, Speakers speaker, std::string text, bool lastDialog,
                  bool showBlackBackground, bool standPositionIsRight);
  // A story dialog: no number, nothing sent.
  void ShowDialog(Speakers speaker, std::string text, bool lastDialog, bool showBlackBackground,
                  bool standPositionIsRight);
  // The dialog box's continue button.
  void OnContinueButtonClicked();
  // The box on screen was answered (its continue button counts once).
  bool dialogAnswered() const { return answered_; }

  DialogAnimationHandler& dialogBox() { return *dialog_; }
  // The root of the tutorial's layer (over every screen).
  engine::Node& layerRoot() { return *layerRoot_.get(); }
  ActionCircleHandler& actionCircle() { return *circle_; }
  PointerFingerAnimations& pointerFinger() { return *finger_; }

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

  void OpenDialog(Speakers speaker, std::string text, bool lastDialog, bool showBlackBackground,
                  bool standPositionIsRight);

  std::array<TutorialPhaseListener, static_cast<std::size_t>(TutorialPhase::Last) + 1> listeners_;
  engine::NodeRef layerRoot_;
  engine::NodeRef blackBackground_;
  engine::NodeRef blockRaycast_;
  bool answered_ = false;  // the box on screen was answered (taps count once)
  std::unique_ptr<ActionCircleHandler> circle_;
  std::unique_ptr<PointerFingerAnimations> finger_;
  std::unique_ptr<DialogAnimationHandler> dialog_;
};

}  // namespace kalvor
