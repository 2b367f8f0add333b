#pragma once

// FirstEntryPopup: what a player without an account sees at the first start:
// a new game, or the recovery of a game by the code the server mails out.
// Seven panels, one open at a time; each pops in with ScaleUp and out with
// ScaleDownAndDisable. The requests themselves are the runner's (Actions).

#include <functional>
#include <optional>
#include <string>

#include "game/shell/screen.h"

namespace kalvor {

class PopupManager;

class FirstEntryPopup : public Screen {
 public:
  enum class Panel {
    NewGame,
    Recovery,  // the e-mail input
    EmailNotFound,
    EnterCode,
    ServerError,
    ConfirmCodeError,
    RecoveryComplete,
  };

  struct Actions {
    std::function<void()> openReferral;                       // new game: the referral popup
    std::function<void(const std::string& email)> sendEmail;  // SendEmailToRecoverUserProgress
    std::function<void(const std::string& email, const std::string& code)>
        sendCode;                // SendCodeToGetUserId
    std::function<void()> quit;  // the recovery-complete panel closed
  };

  FirstEntryPopup(ShellContext context, PopupManager& popups, Actions actions);
  ~FirstEntryPopup() override;

  // The new-game panel pops in.
  void Show();
  // The recovery alone (a store that cannot be read): the e-mail panel pops
  // in, and every road back to the new-game panel ends the popup and calls
  // `givenUp` instead, so no new account is made from here.
  void ShowRecoveryOnly(std::function<void()> givenUp);
  bool recoveryOnly() const;
  // Pops the open panel out and `panel` in.
  void ShowPanel(Panel panel);
  void Hide();
  bool shown() const;
  std::optional<Panel> openPanel() const;

  // The e-mail typed in the recovery panel.
  std::string userEmail;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kalvor
