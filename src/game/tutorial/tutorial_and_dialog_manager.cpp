/*
 * Runs the tutorial's layer, its dialogs and its progress. Events reach Tell, which passes them to
 * the listener stored for the current phase; listeners and scripts answer by moving the step or
 * the phase. The phase itself lives in LevelManager and the step here, and advancing either one
 * saves the progress through LevelManager. A dialog resets the answer flags when it opens, and
 * readyForNext turns true again only some time after the continue button was tapped.
 */
#include "game/tutorial/tutorial_and_dialog_manager.h"

#include "engine/analytics.h"
#include "game/core/analytics_ids.h"
#include "game/core/flow_interfaces.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tutorial_progress.h"
#include "game/records/progress_data.h"
#include "game/shell/widgets.h"
#include "game/tutorial/tutorial_phase_scripts.h"

namespace kalvor {

namespace {

constexpr float kBackdropAlpha = 0.75f;

int phaseOf(const LevelManager& lm) { return static_cast<int>(lm.tutorialPhase); }

}  // namespace

TutorialAndDialogManager::TutorialAndDialogManager(ShellContext context) : Screen(context) {
  // The array has Last + 1 entries, so a phase value is its own index, without the minus one that
  // the tutorials list needs. Every slot starts with a default, which scripts may replace.
  for (std::size_t p = 0; p < listeners_.size(); ++p)
    listeners_[p] = DefaultPhaseListener(static_cast<TutorialPhase>(p));
  engine::Layer& layer = addLayer("Tutorial", engine::Space::Canvas, LayerOrder::Tutorial);
  layerRoot_ = &layer.root();
  engine::Node& backdrop =
      ui::screenFill(layer.root(), "TutorialBackdrop", {0, 0, 0, kBackdropAlpha}, true);
  backdrop.setActive(false);
  blackBackground_ = &backdrop;
  // Fully transparent: it is there for touches, not for looks, and is switched separately from the
  // backdrop.
  engine::Node& block = ui::screenFill(layer.root(), "TutorialBlock", {0, 0, 0, 0}, true);
  block.setActive(false);
  blockRaycast_ = &block;
  // Over the block: the ring and the finger take no touches, the dialog's
  // continue button must.
  circle_ = std::make_unique<ActionCircleHandler>(context, layer.root());
  finger_ = std::make_unique<PointerFingerAnimations>(context, layer.root());
  dialog_ = std::make_unique<DialogAnimationHandler>(context, layer.root(),
                                                     [this] { OnContinueButtonClicked(); });
}

void TutorialAndDialogManager::LoadDialogs(const std::filesystem::path& contentDir) {
  // A content error is logged and the rest goes on. Without any dialogs no scripts are installed,
  // which is why each access to tutorials below checks its range.
  for (const std::string& e : dialogs.Load(contentDir))
    HandyLogger::Reference().Log("Content error: " + e, "red");
  if (!dialogs.empty()) InstallPhaseScripts(*this);
}

void TutorialAndDialogManager::Tell(const TutorialEvent& event) {
  const LevelManager& lm = *refs().levelManager;
  // Done before the listener runs, so that a ring or finger the listener puts up in answer to the
  // roll is not removed again.
  if (std::holds_alternative<tutorial::DiceRolled>(event)) {
    // A roll is what the ring and the finger asked for.
    circle_->StopShowCircleAction();
    finger_->StopShowClickOn();
  }
  const auto phase = static_cast<std::size_t>(lm.tutorialPhase);
  // A negative phase becomes a huge unsigned number, so this one comparison catches both ends of
  // the range.
  if (phase >= listeners_.size() || !listeners_[phase]) return;
  // Listeners are called even when the tutorial is not running; they get isTutorialPhase to decide
  // for themselves.
  listeners_[phase](TutorialMoment{event, *this, lm.isTutorialPhase});
}

bool TutorialAndDialogManager::IsPhase(TutorialPhase phase) const {
  const LevelManager& lm = *refs().levelManager;
  return lm.isTutorialPhase && lm.tutorialPhase == phase;
}

// A slot holds one listener, so the new one replaces the old. A phase outside the array is
// ignored.
void TutorialAndDialogManager::SetPhaseListener(TutorialPhase phase,
                                                TutorialPhaseListener listener) {
  const auto p = static_cast<std::size_t>(phase);
  if (p < listeners_.size()) listeners_[p] = std::move(listener);
}

void TellTutorial(const TutorialEvent& event) {
  // The request runner tells too, and tests and the fuzz targets run it alone.
  if (registryReady()) refs().tutorialAndDialogManager->Tell(event);
}

// Answers false before the registry is ready, so callers need no check of their own.
bool TutorialPhaseIs(TutorialPhase phase) {
  return registryReady() && refs().tutorialAndDialogManager->IsPhase(phase);
}

// The children go in the reverse order of their creation, while the manager, which the dialog's
// callback points to, still has all its other members.
TutorialAndDialogManager::~TutorialAndDialogManager() {
  dialog_.reset();
  finger_.reset();
  circle_.reset();
}

void TutorialAndDialogManager::ShowDialog(int dialogNumber, Speakers speaker, std::string text,
                                          bool lastDialog, bool showBlackBackground,
                                          bool standPositionIsRight) {
  dialogIsNotForTutorials = false;
  dialogNumberThatClicked = dialogNumber;
  OpenDialog(speaker, std::move(text), lastDialog, showBlackBackground, standPositionIsRight);
}

void TutorialAndDialogManager::ShowDialog(Speakers speaker, std::string text, bool lastDialog,
                                          bool showBlackBackground, bool standPositionIsRight) {
  // The stored dialog number keeps its old value; this flag stops the continue button from
  // reporting it.
  dialogIsNotForTutorials = true;
  OpenDialog(speaker, std::move(text), lastDialog, showBlackBackground, standPositionIsRight);
}

void TutorialAndDialogManager::OpenDialog(Speakers speaker, std::string text, bool lastDialog,
                                          bool showBlackBackground, bool standPositionIsRight) {
  // Set both ways, so a backdrop left by the previous dialog does not carry over.
  if (showBlackBackground)
    ShowBlackBackground();
  else
    DoNotShowBlackBackground();
  isEndingDialog = lastDialog;
  readyForNext = false;
  answered_ = false;
  dialog_->ShowDialogBox(speaker, std::move(text), standPositionIsRight);
}

void TutorialAndDialogManager::OnContinueButtonClicked() {
  // Taps on a box that is already going count once.
  if (answered_ || !dialog_->open()) return;
  answered_ = true;
  // Sent at the tap rather than when the box has closed, and only for numbered tutorial dialogs.
  if (!dialogIsNotForTutorials)
    services().analytics->designEvent(
        "Clicked_Tutorial_DialogBox:" + AnalyticsIds::Number(dialogNumberThatClicked),
        std::nullopt);
  auto ready = [this] { readyForNext = true; };
  if (isEndingDialog) {
    // The backdrop goes before readyForNext is set, so a script waiting for that flag finds the
    // screen already clear. This path takes 1 s, the other one 0.5 s.
    dialog_->EndDialog([this, ready] {
      DoNotShowBlackBackground();
      ready();
    });
  } else {
    dialog_->HideDialog(ready);
  }
}

void TutorialAndDialogManager::CheckForTutorialLevel() {
  LevelManager& lm = *refs().levelManager;
  // Phase 1 uses entry 0. Phase 0 gives -1, which the range check turns away.
  const int index = phaseOf(lm) - 1;
  if (index >= 0 && index < static_cast<int>(tutorials.size()) && tutorials[index])
    tutorials[index]->SetEnabled(true);
}

void TutorialAndDialogManager::Save() { refs().levelManager->SaveTutorialProgress(Step, false); }

void TutorialAndDialogManager::IncreaseTutorialStep() {
  ++Step;
  Save();
}

void TutorialAndDialogManager::SetTutorialStepTo(int step) {
  Step = step;
  Save();
}

// Moves from phase p to p + 1: from phase 3 it disables entry 2, enables entry 3 and then stores
// phase 4. Both scripts are switched while LevelManager still holds the old phase, so code in
// OnEnable or OnDisable reads 3 in this example.
void TutorialAndDialogManager::IncreaseAndSetActiveTutorial() {
  LevelManager& lm = *refs().levelManager;
  Step = 0;
  const int phase = phaseOf(lm);
  const int current = phase - 1;
  if (current >= 0 && current < static_cast<int>(tutorials.size()) && tutorials[current])
    tutorials[current]->SetEnabled(false);
  // Nothing follows the last phase: its script, if there is one, has been disabled, and the phase
  // is neither changed nor saved.
  if (phase >= static_cast<int>(TutorialPhase::Last)) return;
  if (phase >= 0 && phase < static_cast<int>(tutorials.size()) && tutorials[phase])
    tutorials[phase]->SetEnabled(true);
  lm.tutorialPhase = static_cast<TutorialPhase>(phase + 1);
  // Reaching the last phase ends the chain in the same save (no record of
  // phase 15 left incomplete by a kill between two writes).
  if (lm.tutorialPhase == TutorialPhase::Last)
    lm.EndTutorial();
  else
    lm.SaveTutorialProgress(0, false);
}

TutorialPhaseScript* TutorialAndDialogManager::GetActiveTutorial() {
  LevelManager& lm = *refs().levelManager;
  const int index = phaseOf(lm);
  return index >= 0 && index < static_cast<int>(tutorials.size()) ? tutorials[index].get()
                                                                  : nullptr;
}

int TutorialAndDialogManager::totalStairsInCurrentTower() const {
  LevelManager& lm = *refs().levelManager;
  return IsGuidedTutorialPhase(phaseOf(lm)) ? kTutorialStairsPerTower : 0;
}

void TutorialAndDialogManager::PrepareTutorialStep() { start(Prepare()); }

engine::Routine TutorialAndDialogManager::Prepare() {
  // The condition fetches LevelManager through the registry at each check instead of holding a
  // reference across the wait.
  co_await engine::Until{[] {
    LevelManager& lm = *refs().levelManager;
    return lm.loadingState() == LoadingState::MainMenuLoaded;
  }};
  LevelManager& lm = *refs().levelManager;
  ProgressData& progress = *refs().progressManager;
  bool offerPoint = false;
  switch (lm.tutorialPhase) {
    case TutorialPhase::Map_02:
      // Only step 0 is moved on, so resuming at a later step keeps the player's place.
      if (Step == 0) IncreaseTutorialStep();
      break;
    case TutorialPhase::VP_01:
    case TutorialPhase::VP_02:
      // Assigned directly, so unlike SetTutorialStepTo this does not write the progress record.
      Step = 0;
      offerPoint = true;
      break;
    case TutorialPhase::Map_04:
      // Up to step 1 the position and scene are left alone; the point is offered in either case.
      if (Step > 1) {
        progress.SetTowerAndStairIndex(0, 1, 2);
        lm.LoadMapScene();
      }
      offerPoint = true;
      break;
    case TutorialPhase::Door:
      // This phase goes back to the map scene but offers no point, so the routine ends after the
      // switch.
      DoNotShowBlackBackground();
      progress.SetTowerAndStairIndex(0, 3, 4);
      refs().mapController->HideMap();
      lm.LoadMapScene();
      break;
    default:
      break;
  }
  if (!offerPoint) co_return;
  // The point action has to wait for a loaded map. Where the switch did not load the map scene
  // itself, as in VP_01 and VP_02, this lasts until something else brings it up.
  co_await engine::Until{[] {
    LevelManager& l = *refs().levelManager;
    return l.loadingState() == LoadingState::MapLoaded;
  }};
  refs().mapController->RunCurrentPointAction();
}

// These switches do nothing when the node no longer exists, and the queries below then answer
// false.
void TutorialAndDialogManager::ShowBlackBackground() {
  if (engine::Node* n = blackBackground_.get()) n->setActive(true);
}
void TutorialAndDialogManager::DoNotShowBlackBackground() {
  if (engine::Node* n = blackBackground_.get()) n->setActive(false);
}
void TutorialAndDialogManager::BlockTouchBackground() {
  if (engine::Node* n = blockRaycast_.get()) n->setActive(true);
}
void TutorialAndDialogManager::UnblockTouchBackground() {
  if (engine::Node* n = blockRaycast_.get()) n->setActive(false);
}
bool TutorialAndDialogManager::blackBackgroundShown() const {
  const engine::Node* n = blackBackground_.get();
  return n && n->activeSelf();
}
bool TutorialAndDialogManager::touchesBlocked() const {
  const engine::Node* n = blockRaycast_.get();
  return n && n->activeSelf();
}

}  // namespace kalvor
