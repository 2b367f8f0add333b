#pragma once

// UI_ThreeLetterPopup: the ThreeLetter machine's entry on the stairs screen.
// With a Ticket it invites the player and offers the enter button, which
// spends one Ticket and loads the machine for the popup's own point; with
// none it says a Ticket is needed and offers no way in.

#include <string>
#include <string_view>

#include "game/board/point_model.h"
#include "game/shell/popup_manager.h"
#include "game/shell/screen.h"

namespace kalvor {

class LevelManager;

class UI_ThreeLetterPopup : public Screen {
 public:
  static constexpr std::string_view kEnterText = "ورود";
  // The two lines with a Ticket (the second starts with a no-break space and
  // ends with a space, as written) and without one.
  static constexpr std::string_view kTicketLine1 = "با یک بلیط شانس!";
  static constexpr std::string_view kTicketLine2 = "\u00A0کلی جایزه بگیر ";
  static constexpr std::string_view kNoTicketLine1 = "برای ورود";
  static constexpr std::string_view kNoTicketLine2 = "به یک بلیط شانس نیاز داری";

  UI_ThreeLetterPopup(ShellContext context, PopupManager& popups, LevelManager& levelManager);

  void ShowPopUp();
  void HidePopup();
  // The enter button: one Ticket for the machine.
  void LoadThreeLetter();

  bool open() const { return popups_.IsOpen(*panel_); }
  std::string dialogText() const;
  bool enterShown() const;

  // The machine's point: an easy point of twelve words, as the maps' machines.
  PointDetails _pointDetails;
  PointInformation _pointInformation;

 private:
  static int Tickets();
  void ShowText(bool hasTicket);

  PopupManager& popups_;
  LevelManager& levelManager_;
  PopupManager::Panel* panel_;
  engine::NodeRef dialog_, enter_;
};

}  // namespace kalvor
