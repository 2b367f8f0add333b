#pragma once

// KalvorGameManager: the start-up coordinator. Once, when the game starts, it
// migrates what older builds stored, re-arms the two reminders, sends a
// player without an account to the first-entry popup, probes the network,
// logs the player in and puts the game into online or offline mode. Entering
// a mode hides the splash, which lets the main menu appear. The mode is
// decided once per run: a later call to enter a mode is logged and ignored.

#include <string_view>

#include "engine/loop/loop.h"
#include "engine/loop/routine.h"
#include "engine/services.h"
#include "game/core/shared_enums.h"

namespace kalvor {

class KalvorGameManager {
 public:
  static constexpr int kCurrentVersion = 15;
  static constexpr double kProbeDelaySeconds = 2;
  static constexpr double kRetryFirstWaitSeconds = 2;
  static constexpr double kRetryWaitSeconds = 5;
  static constexpr double kCancelRemindersAfterSeconds = 8;
  static constexpr double kScheduleRemindersAfterSeconds = 6;
  static constexpr std::string_view kReminderChannel = "reminder_channel1";
  static constexpr std::string_view kReminderTitle = "کالور";
  static constexpr std::string_view kReminderOneDay =
      "کالور داخل طبقات قصر به کمکت احتیاج داره بیا تو بازی و کمکش کن";
  static constexpr std::string_view kReminderTwoDays =
      "کجایی! کالور دلش برات تنگ شده آخه فقط تو میتونی بهش کمک کنی. بیا تو بازی";

  enum class Mode { Starting, Online, Offline };

  // The routines run under the coordinator's own owner: they stop when it goes.
  KalvorGameManager(engine::Loop& loop, const engine::Services& services);
  ~KalvorGameManager();
  KalvorGameManager(const KalvorGameManager&) = delete;
  KalvorGameManager& operator=(const KalvorGameManager&) = delete;

  // The start-up step: analytics, migration, reminders, profile, then the
  // first-entry popup or the network probe.
  void Start();
  void CheckVersion();
  // Starts the reminder routine.
  void SetNotifications();
  // The first probe, then the login or offline mode.
  engine::Routine CheckInternetAndConnections();
  // The retry loop after a failed first probe: it only sets the runner's flag.
  engine::Routine ContinueCheckInternetConnection();
  void TryToLoginUser();
  void OnUserLoggedIn();
  void OnUserFailedToLogin();
  // `unreachable`: the server did not answer (not a refusal).
  void OnCreateUserFailed(bool unreachable = false);
  void OnUserCreated();
  bool playsOnLocalProfile() const;
  void EnableOnlineMode();
  void EnableOfflineMode();
  // After a recovery: the profile again, then the probe and the login.
  void LoginToRecoveredAccount();

  Mode mode() const { return mode_; }
  bool retryLoopRunning() const { return retryLoop_.running(); }

  // The coordinator's own probe result; the rest of the game reads the runner's.
  bool connectedToInternet = false;
  int currentVersion = kCurrentVersion;
  ::kalvor::BuildStoreTarget BuildStoreTarget = kBuildStoreTarget;

 private:
  engine::Routine Reminders();
  // A start on a local profile: the account is made when the server answers.
  engine::Routine MakeAccountOfLocalProfile();
  // False (with a log line) when a mode was already entered in this run.
  bool FirstMode(std::string_view asked);
  void HideSplash();

  engine::Loop& loop_;
  engine::Services services_;
  engine::OwnerToken owner_;
  engine::RoutineHandle retryLoop_;
  Mode mode_ = Mode::Starting;
  bool makingLocalAccount_ = false;
};

}  // namespace kalvor
