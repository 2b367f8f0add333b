#pragma once

// DamagedStoreRecovery: the start on a store the game cannot read. It tells
// the player so and, while the game server answers, offers the recovery by
// e-mail: the damaged file is set aside (kept for good under a name of its
// own), a fresh store takes the recovery alone — the recovery panels of the
// first-entry popup, never its new game, so no second account is made — and
// giving the recovery up puts the damaged file back and the message again.

#include <memory>
#include <string>
#include <string_view>

#include "engine/loop/owner_token.h"
#include "engine/loop/routine.h"
#include "game/shell/screen.h"

namespace kalvor {

class FirstEntryPopup;
class ServiceManager;
class StartFaultScreen;

class DamagedStoreRecovery {
 public:
  // How often an unanswered server is asked again.
  static constexpr double kRetrySeconds = 5;
  static constexpr std::string_view kOfferText = "بازیابی با ایمیل";
  static constexpr std::string_view kCheckingNote = "در حال بررسی اتصال به سرور بازی…";
  static constexpr std::string_view kOfferNote =
      "اگر حسابت را با ایمیل ذخیره کرده بودی، "
      "بازی‌ات را با کدی که به ایمیلت می‌فرستیم "
      "برمی‌گردانیم.";
  static constexpr std::string_view kOfflineNote =
      "بازیابی با ایمیل به اینترنت نیاز دارد. "
      "اتصال را بررسی کن؛ بازی خودش دوباره امتحان "
      "می‌کند.";
  static constexpr std::string_view kSetAsideFailedNote =
      "پروندهٔ آسیب‌دیده کنار گذاشته نشد، "
      "پس بازیابی شروع نشد. دوباره امتحان کن.";

  enum class State { Checking, Offered, Offline, Recovering };

  DamagedStoreRecovery(ShellContext context, ServiceManager& online, FirstEntryPopup& popup,
                       std::string reason);
  ~DamagedStoreRecovery();
  DamagedStoreRecovery(const DamagedStoreRecovery&) = delete;
  DamagedStoreRecovery& operator=(const DamagedStoreRecovery&) = delete;

  // The message, then the server asked until it answers.
  void Show();

  State state() const { return state_; }
  // The message on screen; null while the recovery panels show.
  const StartFaultScreen* screen() const { return screen_.get(); }

 private:
  engine::Routine AskServer();
  void StartRecovery();
  void GiveUp();

  ShellContext context_;
  ServiceManager& online_;
  FirstEntryPopup& popup_;
  std::string reason_;
  std::unique_ptr<StartFaultScreen> screen_;
  State state_ = State::Checking;
  // The routines of the screen on show (a new token for each).
  std::unique_ptr<engine::OwnerToken> owner_;
};

}  // namespace kalvor
