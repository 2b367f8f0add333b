#pragma once

// GoldenDicePopup: the player picks the value of the next roll and pays for
// it with a golden die or with coins (the advert button grants it free and
// is never switched on by the popup itself).

#include <vector>

#include "engine/scene/node.h"
#include "game/shell/popup_manager.h"
#include "game/shell/screen.h"

namespace kalvor {

class MapController;

class GoldenDicePopup : public Screen {
 public:
  static constexpr int kCoinPrice = 300;
  static constexpr float kDeselectedTint = 0.5f;

  GoldenDicePopup(ShellContext context, PopupManager& popups, MapController& map);

  // The popup layer's operations.
  void ShowGoldenDicePopup();
  void HideGoldenDicePopup();

  void Show();
  void Hide();
  void SelectDice(int face);
  void RollButton();
  void RollByTicket();
  void RollByAdv();

  bool shown() const { return popups_.IsOpen(*panel_); }
  // The selected faces (at most one) and their values.
  std::vector<engine::Node*> dices;
  std::vector<int> selectedNumbers;
  engine::NodeRef rollButton;
  engine::NodeRef rollByTicketButton;
  engine::NodeRef rollByAdvButton;
  // Set by the tutorial's die of phase Map_05.
  bool tutorialDieChosen = false;

 private:
  void Tint(engine::Node& face, float brightness);
  bool Tutorial8() const;
  void StartRoll();

  PopupManager& popups_;
  MapController& map_;
  PopupManager::Panel* panel_;
  std::vector<engine::NodeRef> faces_;
};

}  // namespace kalvor
