#pragma once

// NormalDiceRefillPopup: a roll with no normal dice offers five for 300 coins.

#include "game/shell/popup_manager.h"
#include "game/shell/screen.h"

namespace kalvor {

class MapController;

class NormalDiceRefillPopup : public Screen {
 public:
  static constexpr int kCoinPrice = 300;
  static constexpr int kDice = 5;

  NormalDiceRefillPopup(ShellContext context, PopupManager& popups, MapController& map);
  void ShowRefillPopup();
  void CloseRefillPopup();
  void ChargeDiceWithCoin();
  bool shown() const { return popups_.IsOpen(*panel_); }

 private:
  PopupManager& popups_;
  MapController& map_;
  PopupManager::Panel* panel_;
};

}  // namespace kalvor
