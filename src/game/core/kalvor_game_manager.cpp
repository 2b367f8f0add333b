/*
 * Decides at start-up whether this run plays online or offline, and takes the splash screen away
 * once that is settled. Start picks one of three ways: probe and log in, make an account for a
 * local profile, or show the first entry popup. The results of login and account creation come
 * back through the On... methods, which mostly end in EnableOnlineMode or EnableOfflineMode. The
 * first of these two calls fixes the mode, and later ones are ignored. The waiting is done in
 * routines on the game loop, tied to owner_.
 */
#include "game/core/kalvor_game_manager.h"

#include <chrono>
#include <memory>
#include <string>

#include "engine/analytics.h"
#include "engine/clock.h"
#include "engine/local_notifications.h"
#include "engine/prefs_store.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/enter_referral_popup.h"
#include "game/online/first_entry_popup.h"
#include "game/online/service_manager.h"
#include "game/records/player_inventory.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/main_menu_ui.h"

namespace kalvor {

namespace {

void Log(std::string_view text) { HandyLogger::Reference().Log(text); }
void LogRed(std::string_view text) { HandyLogger::Reference().Log(text, "red"); }

constexpr std::string_view kOfflineStartText =
    "سرور در دسترس نیست؛ بازی بدون اتصال "
    "شروع می‌شود و هرچه بازی کنی می‌ماند. "
    "حسابت در شروع بعدی که سرور پاسخ "
    "دهد ساخته می‌شود.";

// The account popups are made before this coordinator and go after it.
void ShowFirstEntryPopup() { refs().firstEntryPopup->Show(); }

}  // namespace

KalvorGameManager::KalvorGameManager(engine::Loop& loop, const engine::Services& services)
    : loop_(loop), services_(services) {}

KalvorGameManager::~KalvorGameManager() {
  // Routines hold `this`: they go before the coordinator does.
  loop_.routines().stopOwner(owner_);
  owner_.release();
}

void KalvorGameManager::Start() {
  services_.analytics->initialize();
  CheckVersion();
  SetNotifications();
  PlayerInventory* records = PlayerInventory::refrence;
  if (records) records->LoadPlayerProfile();
  // Only a referral code that is present and not empty counts as an account. The profile is loaded
  // just above because this test reads it.
  const bool hasAccount = records && records->profileData.response.ref_code &&
                          !records->profileData.response.ref_code->empty();
  if (!hasAccount && playsOnLocalProfile()) {
    loop_.start(MakeAccountOfLocalProfile(), owner_);
    return;
  }
  if (!hasAccount) {
    // No account yet: the account flow decides the mode, and nothing is probed.
    ShowFirstEntryPopup();
    return;
  }
  loop_.start(CheckInternetAndConnections(), owner_);
}

void KalvorGameManager::CheckVersion() {
  engine::PrefsStore& prefs = *services_.prefs;
  // A missing key also reads as 1, so a fresh store looks like version 1; the hasKey test below
  // keeps the deletion to stores that hold the record.
  const int saved = prefs.getInt(TagsAndPrefs::LastSavedVersion, 1);
  if (saved == 1 && currentVersion > saved && prefs.hasKey(TagsAndPrefs::VpUsedHintsData)) {
    Log("Deleting the used-hints record left by version 1");
    prefs.deleteKey(TagsAndPrefs::VpUsedHintsData);
  }
  // Written on every start. Once a version above 1 is saved, the deletion above does not run
  // again.
  prefs.setInt(TagsAndPrefs::LastSavedVersion, currentVersion);
  prefs.flush();
}

void KalvorGameManager::SetNotifications() { loop_.start(Reminders(), owner_); }

engine::Routine KalvorGameManager::Reminders() {
  engine::Wait beforeCancel{kCancelRemindersAfterSeconds};
  co_await beforeCancel;
  Log("=======================> Cancel all notifications");
  // The cancel has to come before the scheduling below, or it would take the new reminders away as
  // well. Because every run that lasts long enough does both, the reminders count from the latest
  // such start.
  services_.notifications->cancelAll();
  engine::Wait beforeSchedule{kScheduleRemindersAfterSeconds};
  co_await beforeSchedule;
  Log("=======================> Set Miss Notifications");
  using Days = std::chrono::duration<int, std::ratio<86400>>;
  const engine::WallTime now = services_.clock->now();
  // Both reminders are measured from the same moment, so they fall 24 and 48 hours after it.
  services_.notifications->schedule(kReminderChannel, kReminderTitle, kReminderOneDay,
                                    now + Days{1});
  services_.notifications->schedule(kReminderChannel, kReminderTitle, kReminderTwoDays,
                                    now + Days{2});
}

engine::Routine KalvorGameManager::CheckInternetAndConnections() {
  engine::Wait delay{kProbeDelaySeconds};
  co_await delay;
  ServiceManager* runner = ServiceManager::refrence;
  if (!runner) {
    LogRed("No request runner: the game plays offline");
    EnableOfflineMode();
    co_return;
  }
  // Shared between this routine and the callback, so the string stays alive for whichever of them
  // goes last.
  auto answer = std::make_shared<std::string>();
  engine::Routine probe =
      runner->CheckInternetConnection([answer](const std::string& text) { *answer = text; });
  co_await probe;
  if (ServiceManager::IsTransportFailure(*answer)) {
    Log("This is error : " + *answer);
    runner->connectedToInternet = false;
    EnableOfflineMode();
    // The mode stays offline for this run; the loop only finds out when the connection is back.
    // The test keeps a second loop from starting beside a running one.
    if (!retryLoop_.running()) retryLoop_ = loop_.start(ContinueCheckInternetConnection(), owner_);
    co_return;
  }
  runner->connectedToInternet = true;
  TryToLoginUser();
}

engine::Routine KalvorGameManager::ContinueCheckInternetConnection() {
  engine::Wait first{kRetryFirstWaitSeconds};
  co_await first;
  while (true) {
    // Looked up again on each pass, so no pointer to the runner is held across a wait.
    ServiceManager* runner = ServiceManager::refrence;
    // The flag is tested before a new probe goes out, so a good answer is usually passed on to the
    // runner one wait after it arrives, and the loop ends there.
    if (connectedToInternet) {
      if (runner) runner->connectedToInternet = true;
      co_return;
    }
    if (runner) {
      // Not awaited: its answer only moves the coordinator's own flag.
      engine::Routine probe = runner->CheckInternetConnection([this](const std::string& text) {
        connectedToInternet = !ServiceManager::IsTransportFailure(text);
      });
      // Started under owner_, so the destructor stops it with the others; its callback writes to
      // this object.
      loop_.start(std::move(probe), owner_);
    }
    engine::Wait next{kRetryWaitSeconds};
    co_await next;
  }
}

void KalvorGameManager::TryToLoginUser() {
  PlayerInventory* records = PlayerInventory::refrence;
  if (!records) {
    ShowFirstEntryPopup();
    return;
  }
  const auto& username = records->profileData.response.username;
  if (username && !username->empty()) {
    // No mode is set on this path. The splash stays until OnUserLoggedIn or OnUserFailedToLogin
    // settles it.
    if (ServiceManager::refrence) ServiceManager::refrence->Login(currentVersion);
    return;
  }
  // An account code without a user name cannot log in; waiting on the splash
  // would keep the player out of the game for good.
  LogRed("The profile has its own referral code but no user name: no login, offline mode");
  EnableOfflineMode();
}

void KalvorGameManager::OnUserLoggedIn() {
  // The server answered: that is the connection, also on a first start,
  // which makes its account without the probe (the tutorial's online
  // phases read this flag).
  if (ServiceManager::refrence) ServiceManager::refrence->connectedToInternet = true;
  const int phase = static_cast<int>(refs().levelManager->tutorialPhase);
  // Compares by the order of the enum, so moving a phase changes who plays online. A player at
  // Door or earlier plays offline although logged in, while the runner's connection flag stays
  // true.
  if (phase > static_cast<int>(TutorialPhase::Door)) {
    EnableOnlineMode();
    return;
  }
  refs().mainMenuUI->HideMachineButton();
  EnableOfflineMode();
}

void KalvorGameManager::OnUserFailedToLogin() { EnableOfflineMode(); }

bool KalvorGameManager::playsOnLocalProfile() const {
  return services_.prefs->getInt(TagsAndPrefs::LocalProfile, 0) == 1;
}

engine::Routine KalvorGameManager::MakeAccountOfLocalProfile() {
  engine::Wait delay{kProbeDelaySeconds};
  co_await delay;
  ServiceManager* runner = ServiceManager::refrence;
  auto answer = std::make_shared<std::string>();
  if (runner) {
    engine::Routine probe =
        runner->CheckInternetConnection([answer](const std::string& text) { *answer = text; });
    co_await probe;
  }
  // The null test comes first: without a runner no probe ran and the answer is still empty, and
  // the body checks the pointer again for the same reason.
  if (!runner || ServiceManager::IsTransportFailure(*answer)) {
    Log("Local profile: the server is still out of reach; offline again");
    if (runner) runner->connectedToInternet = false;
    EnableOfflineMode();
    if (!retryLoop_.running()) retryLoop_ = loop_.start(ContinueCheckInternetConnection(), owner_);
    co_return;
  }
  runner->connectedToInternet = true;
  // No popup: the player chose a new game at the first start already.
  Log("Local profile: making its account");
  // Set before the request goes out, so that OnCreateUserFailed can tell this attempt from one the
  // player made through the popups.
  makingLocalAccount_ = true;
  runner->CreateUser(false);
}

void KalvorGameManager::OnUserCreated() {
  // An account made without a local profile has no mark to clear. For the others, removing the
  // mark keeps the next start from making an account again.
  if (!playsOnLocalProfile()) return;
  // What was played offline stays: the ledger carries it to the new account
  // at the login that follows.
  services_.prefs->deleteKey(TagsAndPrefs::LocalProfile);
  Log("Local profile: the account is made");
}

void KalvorGameManager::OnCreateUserFailed(bool unreachable) {
  // The LocalProfile mark is left in place, so a later start that still finds no account tries
  // once more. No popup is touched, since this attempt opened none.
  if (makingLocalAccount_) {
    makingLocalAccount_ = false;
    Log("Local profile: the account could not be made; offline again");
    EnableOfflineMode();
    return;
  }
  if (unreachable) {
    // A first start without the server still plays, on a local profile.
    LogRed("The server cannot be reached: the game plays offline on a local profile");
    // This mark sends the next start without an account to MakeAccountOfLocalProfile instead of
    // the first entry popup.
    services_.prefs->setInt(TagsAndPrefs::LocalProfile, 1);
    if (refs().enterReferralPopup->shown()) refs().enterReferralPopup->Hide();
    if (refs().firstEntryPopup->shown()) refs().firstEntryPopup->Hide();
    refs().loadingAndErrorPopups->CloseLoadingScreen();
    refs().loadingAndErrorPopups->ShowErrorMessage(kOfflineStartText);
    EnableOfflineMode();
    return;
  }
  // The server was reached but made no account. The mode is still open, so the popup shows the
  // error and a later attempt can settle it.
  refs().enterReferralPopup->ShowErrorBox();
}

// Only tests the mode; the caller sets mode_ itself after a true. If a failed probe has already
// made the run offline, a login that succeeds later calls EnableOnlineMode in vain, and the run
// stays offline.
bool KalvorGameManager::FirstMode(std::string_view asked) {
  if (mode_ == Mode::Starting) return true;
  Log(std::string(asked) + " ignored: the mode of this run is already " +
      (mode_ == Mode::Online ? "online" : "offline"));
  return false;
}

void KalvorGameManager::HideSplash() { refs().loadingAndErrorPopups->HideSplashScreen(); }

void KalvorGameManager::EnableOnlineMode() {
  if (!FirstMode("EnableOnlineMode")) return;
  Log("Enabling Online mode ...");
  mode_ = Mode::Online;
  // The main menu has nothing to change for online features yet.
  HideSplash();
}

void KalvorGameManager::EnableOfflineMode() {
  if (!FirstMode("EnableOfflineMode")) return;
  Log("Offline mode enabled ....");
  mode_ = Mode::Offline;
  // The records and the catalogue are asked for before the splash goes. Either owner may be
  // missing, and the mode is still offline then.
  if (PlayerInventory::refrence) PlayerInventory::refrence->LoadUnbalancedData();
  // The runner's catalogue load: it also lets go of an earlier load's late pictures.
  if (ServiceManager::refrence) ServiceManager::refrence->LoadGameAssetData("");
  HideSplash();
}

void KalvorGameManager::LoginToRecoveredAccount() {
  // The profile is loaded before the probe starts, because the probe ends in TryToLoginUser, which
  // takes the user name from these records.
  if (PlayerInventory::refrence) PlayerInventory::refrence->LoadPlayerProfile();
  loop_.start(CheckInternetAndConnections(), owner_);
}

}  // namespace kalvor
