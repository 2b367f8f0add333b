#pragma once

// EnterNamePopup: the display name shown on the leaderboards. Confirm stores
// it in the profile and asks the server to update the account.

#include <functional>
#include <memory>

#include "game/shell/screen.h"

namespace kalvor {

class PopupManager;

class EnterNamePopup : public Screen {
 public:
  struct Actions {
    std::function<void()> updateProfile;  // UpdatePlayerProfile
  };

  EnterNamePopup(ShellContext context, PopupManager& popups, Actions actions);
  ~EnterNamePopup() override;

  // `closable`: opened by the player (from the profile), it has a close
  // button and the back key closes it; the tutorial's asks for a name.
  void Show(bool closable = false);
  void Hide();
  bool shown() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kalvor
