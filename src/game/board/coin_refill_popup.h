#pragma once

// CoinRefillPopup: the notice an offer shows when the player's coins are too few.

#include "game/shell/popup_manager.h"
#include "game/shell/screen.h"

namespace kalvor {

class CoinRefillPopup : public Screen {
 public:
  CoinRefillPopup(ShellContext context, PopupManager& popups);
  void ShowRefillPopup();
  void CloseRefillPopup();
  bool shown() const { return popups_.IsOpen(*panel_); }

 private:
  PopupManager& popups_;
  PopupManager::Panel* panel_;
};

}  // namespace kalvor
