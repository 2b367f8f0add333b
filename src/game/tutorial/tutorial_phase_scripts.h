#pragma once

// The phase scripts: one small routine per tutorial phase that waits for its
// screen, blocks touches, shows its dialogs in order, puts the ring and the
// finger on the control to use and waits for the step the feature code moves
// through the phase listeners. A script resumes from the stored step.

#include <string_view>

#include "engine/loop/routine.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {

class TutorialScript : public TutorialPhaseScript {
 public:
  explicit TutorialScript(TutorialAndDialogManager& tutorial) : tutorial_(tutorial) {}
  ~TutorialScript() override { routine_.stop(); }

 protected:
  void OnEnable() override;
  void OnDisable() override { routine_.stop(); }
  virtual engine::Routine Run() = 0;

  // The dialog of `number` from the content, waiting until it is answered. A
  // number missing from the content is logged and skipped.
  engine::Routine Dialog(int number, bool last, bool backdrop = true);
  // Ring and tapping finger on a node found by name (logged when missing).
  void RingOn(std::string_view node, float scale);
  void ClickOn(std::string_view node, ShowDirection direction, float fixX = 0, float fixY = 0);
  void StopPointing();
  // A picture on the tutorial's layer, under the dialog box (a sample the
  // lesson shows); the script removes it.
  engine::Node& Picture(std::string name, std::string sprite, engine::Vec2 size,
                        engine::Vec2 position);
  // Credits `amount` of `itemName` with the tutorial's source label.
  static void Grant(std::string_view itemName, int amount);
  static int Balance(std::string_view itemName);
  static bool ScreenIs(LoadingState state);
  // No popup is open: a lesson that speaks waits for the player to close one
  // (a dialog over a popup would block the touches that close it).
  static bool NoPopupOpen();
  static engine::Node* Find(std::string_view name);

  TutorialAndDialogManager& tutorial_;

 private:
  engine::RoutineHandle routine_;
};

// Fills the manager's list with the scripts that are written; a phase with
// none keeps only its listener, and the player plays on.
void InstallPhaseScripts(TutorialAndDialogManager& tutorial);
void InstallPinsDiceAndDoorScripts(TutorialAndDialogManager& tutorial);
void InstallMiniGameScripts(TutorialAndDialogManager& tutorial);
void InstallMachineAndBoardsScripts(TutorialAndDialogManager& tutorial);

}  // namespace kalvor
