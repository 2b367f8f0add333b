#pragma once

// EnterReferralPopup: the referral code of a new account, or skip. Confirm
// and skip store the code in the profile, raise the loading overlay and ask
// for the account; a failed creation switches to the error box, whose close
// brings the input box back.

#include <functional>
#include <memory>

#include "game/shell/screen.h"

namespace kalvor {

class PopupManager;

class EnterReferralPopup : public Screen {
 public:
  struct Actions {
    std::function<void(bool referralCodeIncluded)> createUser;  // CreateUser
  };

  EnterReferralPopup(ShellContext context, PopupManager& popups, Actions actions);
  ~EnterReferralPopup() override;

  // The input box pops in.
  void Show();
  // OnCreateUserFailed: the input box pops out, the error box in.
  void ShowErrorBox();
  void Hide();
  bool shown() const;
  bool errorBoxShown() const;

  // The input box's close control and the back key: back to where the
  // player came from (the first-entry popup). Unset: no close control, and
  // the back key waits for confirm or skip.
  std::function<void()> back;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kalvor
