#pragma once

// GoldenPinPopup: makes the current point a checkpoint, paid with a golden
// pin or with coins (the advert button is never switched on by the popup).

#include "engine/scene/node.h"
#include "game/shell/popup_manager.h"
#include "game/shell/screen.h"

namespace kalvor {

class MapController;

class GoldenPinPopup : public Screen {
 public:
  static constexpr int kCoinPrice = 200;

  GoldenPinPopup(ShellContext context, PopupManager& popups, MapController& map);

  void ShowGoldenPinPopup();
  void HideGoldenPinPopup();
  void Show();
  void Hide();
  void UseButton();
  void UseByTicket();
  void UseByAdv();

  bool shown() const { return popups_.IsOpen(*panel_); }
  engine::NodeRef useButton;
  engine::NodeRef useByTicketButton;
  engine::NodeRef useByAdvButton;

 private:
  void SendEvent();
  PopupManager& popups_;
  MapController& map_;
  PopupManager::Panel* panel_;
};

}  // namespace kalvor
