#pragma once

// ActivateMachinePopup: an inactive machine under the piece asks for one
// ticket; the confirm button pays it and starts the puzzle (the flow's
// ActivateMachine). With no ticket the confirm button does nothing.

#include <functional>

#include "game/shell/popup_manager.h"
#include "game/shell/screen.h"

namespace kalvor {

class ActivateMachinePopup : public Screen {
 public:
  ActivateMachinePopup(ShellContext context, PopupManager& popups);
  void Show();
  void Hide();
  void Confirm();
  bool shown() const { return popups_.IsOpen(*panel_); }
  // Whether the machine's board is built (no ticket is taken for a game that cannot start).
  std::function<bool()> puzzleCanStart;

 private:
  PopupManager& popups_;
  PopupManager::Panel* panel_;
};

}  // namespace kalvor
