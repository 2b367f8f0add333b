#pragma once

// EnterPuzzlePopup: lets the player into a map point's puzzle. Every puzzle
// but the door shows its logo, level and invitation with an enter button; the
// door opens only once the map's stars are collected, and a shut door tells
// how many stars are missing and sends the piece back to the start point when
// the popup closes.

#include <string>
#include <string_view>

#include "game/board/loaded_point.h"
#include "game/shell/back_keys.h"
#include "game/shell/popup_manager.h"

namespace kalvor {

class EnterPuzzlePopup : public Screen, public EnterPuzzlePopupView {
 public:
  static constexpr std::string_view kDoorText =
      "برای باز شدن درب \n به <sprite name=\"Star\"> {0} دیگر نیاز دارید";
  static constexpr double kScaleSeconds = 0.25;

  EnterPuzzlePopup(ShellContext context, PopupManager& popups, BackKeys& backKeys);

  void ShowEnterPuzzleMenu(LoadedPoint point) override;
  bool CheckDoorStatus(int mapID);
  void EnterPuzzle();
  void DoNotShowEnterPuzzleMenu();

  bool open() const;
  bool sendBack() const { return sendBack_; }
  int requireStars = 0;
  int claimedStars = 0;

  // The door text with the missing stars in it.
  static std::string DoorText(int missingStars);
  static std::string_view InvitationText(PuzzleType type);
  static std::string_view LogoOf(PuzzleType type);

 private:
  void HideContents();

  BackKeys& backKeys_;
  BackKeys::Registration back_;
  LoadedPoint point_;
  bool sendBack_ = false;
  bool closing_ = false;
  engine::NodeRef root_, panel_, logo_, level_, invitation_, doorText_, enter_;
};

}  // namespace kalvor
