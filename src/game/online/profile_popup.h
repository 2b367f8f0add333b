#pragma once

// ProfilePopup: the account saved under an e-mail, so that the game can be
// restored on another device. Four panels; while the save-account panel or
// the e-mail error is open the popup layer is raised over the others.

#include <functional>
#include <memory>
#include <optional>

#include "game/shell/screen.h"

namespace kalvor {

class PopupManager;

class ProfilePopup : public Screen {
 public:
  enum class Panel { SaveAccount, EmailValidationError, SaveError, SaveComplete };

  struct Actions {
    std::function<void(std::string email)> updateProfile;  // UpdatePlayerProfile(email)
    // The name popup, for the leaderboards' name (closable, not the tutorial's).
    std::function<void()> openName;
  };

  ProfilePopup(ShellContext context, PopupManager& popups, Actions actions);
  ~ProfilePopup() override;

  // The save-account panel with the account's id, the layer raised.
  void Show();
  // The runner's answers: the e-mail refused as duplicated (layer raised),
  // the save failed, the save complete.
  void ShowPanel(Panel panel);
  void Hide();
  bool shown() const;
  std::optional<Panel> openPanel() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kalvor
