// The account endpoints of the request runner: account creation, login and
// its follow-ups, the profile update, the progress snapshot upload, and the
// recovery by an e-mailed code that writes the downloaded snapshot back.

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device_bridge.h"
#include "engine/json_record.h"
#include "engine/prefs_store.h"
#include "engine/push_service.h"
#include "game/board/map_record.h"
#include "game/core/handy_logger.h"
#include "game/core/kalvor_game_manager.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/core/tutorial_progress.h"
#include "game/online/first_entry_popup.h"
#include "game/online/profile_popup.h"
#include "game/online/recovery_code_confirm.h"
#include "game/online/service_manager.h"
#include "game/online/user_progress_for_recovery.h"
#include "game/records/inventory_data.h"
#include "game/records/player_inventory.h"
#include "game/records/progress_data.h"
#include "game/records/progress_records.h"
#include "game/records/stored_record.h"
#include "game/records/unbalanced_data.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/main_menu_ui.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {

namespace {

// A refused login with the device's own credentials: the account's password
// changed, which a recovery on another device does.
constexpr std::string_view kGameMovedText =
    "این بازی روی دستگاه دیگری بازیابی شده و از این پس آنجا ادامه دارد. "
    "این دستگاه بدون سرور بازی می‌کند.";

// ---- request bodies, keys in the order the server is sent them

struct NewAccount {
  std::string password;
  std::string name;
  std::string email;
  std::string mobile;
  std::string birth_date;
  int gender = -1;
  int is_login = 0;
  std::string ref_code;
  std::string agent_ref_code;
  int status = 1;
};
KALVOR_JSON_RECORD(NewAccount, Nulls::Keep, password, name, email, mobile, birth_date, gender,
                   is_login, ref_code, agent_ref_code, status)
struct NewAccountBody {
  NewAccount data;
};
KALVOR_JSON_RECORD(NewAccountBody, Nulls::Keep, data)

struct LoginBody {
  std::string username;
  std::string password;
  std::string version;  // decimal text: the server reads a JSON string
};
KALVOR_JSON_RECORD(LoginBody, Nulls::Keep, username, password, version)

struct RecoveryLoginBody {
  std::string username;
  std::string password;
};
KALVOR_JSON_RECORD(RecoveryLoginBody, Nulls::Keep, username, password)

struct ProfileUpdate {
  int user_id = 0;
  std::string name;
  std::string email;
  std::string mobile;
  std::string birth_date;
};
KALVOR_JSON_RECORD(ProfileUpdate, Nulls::Keep, user_id, name, email, mobile, birth_date)
struct ProfileUpdateBody {
  ProfileUpdate data;
};
KALVOR_JSON_RECORD(ProfileUpdateBody, Nulls::Keep, data)

struct RecoveryRequest {
  std::string user_email;
};
KALVOR_JSON_RECORD(RecoveryRequest, Nulls::Keep, user_email)
struct RecoveryRequestBody {
  RecoveryRequest data;
};
KALVOR_JSON_RECORD(RecoveryRequestBody, Nulls::Keep, data)

struct RecoveryConfirm {
  std::string user_email;
  std::string confirm_code;
};
KALVOR_JSON_RECORD(RecoveryConfirm, Nulls::Keep, user_email, confirm_code)
struct RecoveryConfirmBody {
  RecoveryConfirm data;
};
KALVOR_JSON_RECORD(RecoveryConfirmBody, Nulls::Keep, data)

// ---- helpers

void Log(std::string_view text) { HandyLogger::Reference().Log(text); }
void LogRed(std::string_view text) { HandyLogger::Reference().Log(text, "red"); }

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The server's refusal form ({"error": ...}, with a 4xx status): never a success.
bool Refused(std::string_view reply) {
  auto json = engine::parseJson(reply);
  return json && json->is_object() && json->contains("error");
}

// The runner also runs alone (tests, fuzz targets): no game, no registry.
KalvorGameManager* Coordinator() { return registryReady() ? refs().gameManager : nullptr; }

int TutorialPhaseNumber() {
  return registryReady() ? static_cast<int>(refs().levelManager->tutorialPhase) : 0;
}

// Replies arrive on the loop's steps, while the game's account popups exist.
void ShowFirstEntryPanel(FirstEntryPopup::Panel panel) {
  if (registryReady()) refs().firstEntryPopup->ShowPanel(panel);
}

void ShowProfilePanel(ProfilePopup::Panel panel) {
  if (registryReady()) refs().profilePopup->ShowPanel(panel);
}

void EnterOfflineMode() {
  if (KalvorGameManager* coordinator = Coordinator()) coordinator->EnableOfflineMode();
}

std::string Text(const std::optional<std::string>& text) { return text.value_or(std::string()); }

// A stored text inside a snapshot must be the record the game reads from its
// key; empty text (or null) stands for a key that was not stored.
template <class T>
bool HoldsRecord(const std::optional<std::string>& text) {
  if (!text || stored::isAbsentText(*text)) return true;
  return static_cast<bool>(engine::parseRecord<T>(*text));
}

// The seven stored texts a snapshot carries: its member, the key it comes
// from and goes back to, and the record the game reads from that key.
struct SnapshotText {
  std::string_view key;
  std::optional<std::string> UserProgressForRecovery::AllProcessData::*member;
  bool (*holdsRecord)(const std::optional<std::string>&);
};
using State = UserProgressForRecovery::AllProcessData;
const SnapshotText kSnapshotTexts[] = {
    {TagsAndPrefs::inventoryData, &State::inventory, &HoldsRecord<InventoryData::RootObject>},
    {TagsAndPrefs::UnbalancedData, &State::unbalancedData,
     &HoldsRecord<UnbalancedData::RootObject>},
    {TagsAndPrefs::MapData, &State::map, &HoldsRecord<MapsAndTowersData>},
    {TagsAndPrefs::ProgressData, &State::progress, &HoldsRecord<PlayerProgress>},
    {TagsAndPrefs::VpUsedHintsData, &State::vocabPass, &HoldsRecord<VpUsedHintsList>},
    {TagsAndPrefs::WakpadProgressData, &State::wakpad, &HoldsRecord<WakpadProgressList>},
    {TagsAndPrefs::TutorialProgressData, &State::tutorial, &HoldsRecord<TutorialProgress>},
};

}  // namespace

void ServiceManager::CreateUser(bool referralCodeIncluded) {
  PlayerInventory* records = PlayerInventory::refrence;
  NewAccountBody body;
  body.data.password = services_.device->deviceId();
  if (records) {
    const auto& profile = records->profileData.response;
    body.data.name = Text(profile.name);
    if (referralCodeIncluded) body.data.agent_ref_code = Text(profile.agent_ref_code);
  }
  Response answer = [this](const std::string& reply) {
    std::optional<ProfileData::RootObject> created;
    if (!IsTransportFailure(reply)) {
      auto parsed = engine::parseRecord<ProfileData::RootObject>(reply);
      if (parsed && parsed->response.user_id > 0) created = std::move(*parsed);
      if (!parsed) Log("create_user reply is not a profile: " + parsed.error);
    }
    if (!created) {
      if (KalvorGameManager* coordinator = Coordinator())
        coordinator->OnCreateUserFailed(IsTransportFailure(reply));
      return;
    }
    PlayerInventory* store = PlayerInventory::refrence;
    if (!store) {
      LogRed("No player records to keep the new account in");
      return;
    }
    store->SavePlayerProfile(*created);
    if (registryReady()) {
      refs().mainMenuUI->SetUserName(Text(created->response.username));
      refs().loadingAndErrorPopups->CloseLoadingScreen();
      if (refs().firstEntryPopup->shown()) refs().firstEntryPopup->Hide();
    }
    KalvorGameManager* coordinator = Coordinator();
    if (coordinator) coordinator->OnUserCreated();
    Login(coordinator ? coordinator->currentVersion : KalvorGameManager::kCurrentVersion);
  };
  engine::Routine request = DoRequest("create_user", engine::toJsonText(body), RequestMethod::POST,
                                      std::move(answer), false);
  loop_.start(std::move(request), owner_);
}

void ServiceManager::Login(int version) {
  PlayerInventory* records = PlayerInventory::refrence;
  LoginBody body;
  if (records) {
    body.username = Text(records->profileData.response.username);
    body.password = Text(records->profileData.response.password);
  }
  body.version = std::to_string(version);
  Response answer = [this](const std::string& reply) {
    if (Contains(reply, "No active account found with the given credentials")) {
      Log("Login refused: offline mode");
      if (registryReady()) refs().loadingAndErrorPopups->ShowErrorMessage(kGameMovedText);
      EnterOfflineMode();
      return;
    }
    if (IsTransportFailure(reply)) {
      EnterOfflineMode();
      return;
    }
    // Only a reply that holds an access token is a login; anything else (a
    // refusal, a damaged body) would leave every later request without one.
    auto token = engine::parseRecord<Token>(reply);
    if (!token || token->access.empty()) {
      LogRed("Login reply holds no access token: offline mode");
      EnterOfflineMode();
      return;
    }
    _token = std::move(*token);
    const int userId =
        PlayerInventory::refrence ? PlayerInventory::refrence->profileData.response.user_id : 0;
    services_.push->login("Kalvor_" + std::to_string(userId));
    services_.push->addTag("Kalvor", "");
    if (KalvorGameManager* coordinator = Coordinator()) coordinator->OnUserLoggedIn();
    if (TutorialPhaseNumber() < static_cast<int>(TutorialPhase::LeaderBoardsAndEvents)) {
      GetGameAssetInfo();
      SyncServerAndClientData();
      UploadSnapshot("login");
      return;
    }
    GetEventInformation();
    GetGameAssetInfo();
    GetMagicMachineContent(false, false);
    GetUserMessages();
    SyncServerAndClientData();
    UploadSnapshot("login");
  };
  engine::Routine request =
      DoRequest("token", engine::toJsonText(body), RequestMethod::POST, std::move(answer), false);
  loop_.start(std::move(request), owner_);
}

void ServiceManager::UpdatePlayerProfile(std::optional<std::string> newEmail) {
  Log("Updating player profile ...");
  ProfileUpdateBody body;
  if (PlayerInventory* records = PlayerInventory::refrence) {
    const auto& profile = records->profileData.response;
    body.data.user_id = profile.user_id;
    body.data.name = Text(profile.name);
    body.data.email = newEmail ? *newEmail : Text(profile.email);
  }
  Response answer = [this, newEmail](const std::string& reply) {
    if (IsTransportFailure(reply)) {
      ShowProfilePanel(ProfilePopup::Panel::SaveError);
      return;
    }
    if (Contains(reply, "user email is duplicated")) {
      ShowProfilePanel(ProfilePopup::Panel::EmailValidationError);
      return;
    }
    if (Refused(reply)) {
      // Saying "saved" here would leave the player believing the e-mail can restore the game.
      LogRed("Profile not updated: the server refused it");
      ShowProfilePanel(ProfilePopup::Panel::SaveError);
      return;
    }
    TellTutorial(tutorial::ProfileUpdated{});
    PlayerInventory* records = PlayerInventory::refrence;
    if (records && newEmail) {
      // Accepted: from now on the profile carries it (a refused one is never kept).
      records->profileData.response.email = *newEmail;
      records->SavePlayerProfile();
    }
    if (records && !Text(records->profileData.response.email).empty()) SetUserProgressData(true);
  };
  engine::Routine request =
      DoRequest("upd_user", engine::toJsonText(body), RequestMethod::PUT, std::move(answer), true);
  loop_.start(std::move(request), owner_);
}

void ServiceManager::UploadSnapshot(std::string_view why, bool urgent) {
  const PlayerInventory* records = PlayerInventory::refrence;
  if (!_token || !records || records->profileData.response.user_id <= 0) return;
  Log("Snapshot upload wanted: " + std::string(why));
  snapshotWanted_ = true;
  if (snapshotInFlight_) return;  // one more is sent when that one ends
  if (urgent) {
    SetUserProgressData(false);
    return;
  }
  if (snapshotWaiting_) return;
  snapshotWaiting_ = true;
  loop_.start(SnapshotAfterGap(), owner_);
}

engine::Routine ServiceManager::SnapshotAfterGap() {
  // A frame later: what the same frame still books (a win's map and stars) goes too.
  co_await engine::NextFrame{};
  co_await engine::Until{[this] {
    return !snapshotInFlight_ && loop_.time().elapsed() - lastSnapshotAt_ >= kSnapshotGapSeconds;
  }};
  snapshotWaiting_ = false;
  if (snapshotWanted_ && _token) SetUserProgressData(false);
}

void ServiceManager::SetUserProgressData(bool showSavedDialogBox) {
  UserProgressForRecovery::Response snapshot;
  PlayerInventory* records = PlayerInventory::refrence;
  if (records) snapshot.user_id = records->profileData.response.user_id;
  UserProgressForRecovery::AllProcessData& state = snapshot.other_settings;
  engine::PrefsStore& prefs = *services_.prefs;
  auto profile =
      engine::parseRecord<ProfileData::RootObject>(prefs.getString(TagsAndPrefs::profileData));
  if (profile) {
    state.profile = std::move(*profile);
  } else if (records) {
    // An unreadable stored profile: the one in play is the account's.
    state.profile = records->profileData;
  }
  for (const SnapshotText& t : kSnapshotTexts) state.*t.member = prefs.getString(t.key);
  state.thePlayerVoted = prefs.getInt(TagsAndPrefs::ThePlayerVoted, 0);
  snapshotWanted_ = false;
  snapshotInFlight_ = true;
  lastSnapshotAt_ = loop_.time().elapsed();
  Response answer = [this, showSavedDialogBox](const std::string& reply) {
    snapshotInFlight_ = false;
    // Wanted again while this one was on its way: one more, after the gap.
    if (snapshotWanted_) UploadSnapshot("changed during the last upload");
    if (!showSavedDialogBox) return;
    if (IsTransportFailure(reply)) {
      Log("Not Saved");
      // The player waits under the loading overlay for an answer.
      ShowProfilePanel(ProfilePopup::Panel::SaveError);
      return;
    }
    if (Contains(reply, "user email is duplicated")) {
      ShowProfilePanel(ProfilePopup::Panel::EmailValidationError);
      return;
    }
    if (Refused(reply)) {
      Log("Not Saved");
      ShowProfilePanel(ProfilePopup::Panel::SaveError);
      return;
    }
    ShowProfilePanel(ProfilePopup::Panel::SaveComplete);
  };
  engine::Routine request = DoRequest("user_game_progress", engine::toJsonText(snapshot),
                                      RequestMethod::POST, std::move(answer), true);
  loop_.start(std::move(request), owner_);
}

void ServiceManager::SendEmailToRecoverUserProgress(std::string email) {
  RecoveryRequestBody body;
  body.data.user_email = std::move(email);
  Response answer = [](const std::string& reply) {
    if (IsTransportFailure(reply) || Contains(reply, "error")) {
      ShowFirstEntryPanel(Contains(reply, "email not found") ? FirstEntryPopup::Panel::EmailNotFound
                                                             : FirstEntryPopup::Panel::ServerError);
      return;
    }
    ShowFirstEntryPanel(FirstEntryPopup::Panel::EnterCode);
  };
  engine::Routine request = DoRequest("recover_user_req", engine::toJsonText(body),
                                      RequestMethod::POST, std::move(answer), false);
  loop_.start(std::move(request), owner_);
}

void ServiceManager::SendCodeToGetUserId(std::string email, std::string code) {
  RecoveryConfirmBody body;
  body.data.user_email = std::move(email);
  body.data.confirm_code = std::move(code);
  Response answer = [this](const std::string& reply) {
    if (IsTransportFailure(reply) || Contains(reply, "error")) {
      Log("Error is : " + reply);
      ShowFirstEntryPanel(Contains(reply, "confirm code not valid")
                              ? FirstEntryPopup::Panel::ConfirmCodeError
                              : FirstEntryPopup::Panel::ServerError);
      return;
    }
    auto found = engine::parseRecord<RecoveryCodeConfirm::Root>(reply);
    if (!found || found->data.user_id <= 0 || Text(found->data.name).empty() ||
        Text(found->data.confirm_code).empty()) {
      LogRed("recover_user_confirm reply names no account" +
             (found ? std::string() : ": " + found.error));
      ShowFirstEntryPanel(FirstEntryPopup::Panel::ServerError);
      return;
    }
    GetTokenForRecovery(std::move(found->data));
  };
  engine::Routine request = DoRequest("recover_user_confirm", engine::toJsonText(body),
                                      RequestMethod::POST, std::move(answer), false);
  loop_.start(std::move(request), owner_);
}

void ServiceManager::GetTokenForRecovery(RecoveryCodeConfirm::Data confirmed) {
  RecoveryLoginBody body;
  body.username = Text(confirmed.name);
  body.password = Text(confirmed.confirm_code);
  const int userId = confirmed.user_id;
  const std::string code = Text(confirmed.confirm_code);
  Response answer = [this, userId, code](const std::string& reply) {
    auto token =
        IsTransportFailure(reply) ? engine::Parsed<Token>{} : engine::parseRecord<Token>(reply);
    if (!token || token->access.empty()) {
      LogRed("The recovery login gave no access token");
      ShowFirstEntryPanel(FirstEntryPopup::Panel::ServerError);
      return;
    }
    _token = std::move(*token);
    GetUserProgressData(userId, code);
  };
  engine::Routine request =
      DoRequest("token", engine::toJsonText(body), RequestMethod::POST, std::move(answer), false);
  loop_.start(std::move(request), owner_);
}

void ServiceManager::GetUserProgressData(int userID, std::string confirmCode) {
  Response answer = [userID, confirmCode, prefs = services_.prefs](const std::string& reply) {
    if (IsTransportFailure(reply)) {
      Log("Error Raised  : " + reply);
      ShowFirstEntryPanel(FirstEntryPopup::Panel::ServerError);
      return;
    }
    Log(" Response => " + reply);  // the profile's password is masked by the log
    // Nothing is stored unless the whole snapshot reads: a half-restored game
    // would be neither the old one nor the recovered one.
    auto parsed = engine::parseRecord<UserProgressForRecovery::Root>(reply);
    std::string problem;
    if (Refused(reply)) {
      problem = "the server refused it";
    } else if (!parsed) {
      problem = parsed.error;
    } else {
      const UserProgressForRecovery::AllProcessData& s = parsed->response.other_settings;
      if (!s.profile) {
        problem = "it holds no profile";
      } else if (s.profile->response.user_id != userID ||
                 Text(s.profile->response.username).empty() ||
                 Text(s.profile->response.ref_code).empty()) {
        // Stored, it would send the next start to the first-entry popup, or
        // log in as someone else: neither is the account just recovered.
        problem = "its profile is not the account's";
      } else if (!std::all_of(std::begin(kSnapshotTexts), std::end(kSnapshotTexts),
                              [&](const SnapshotText& t) { return t.holdsRecord(s.*t.member); })) {
        problem = "a stored text in it is not its record";
      }
    }
    if (!problem.empty()) {
      LogRed("The recovered progress is not stored: " + problem);
      ShowFirstEntryPanel(FirstEntryPopup::Panel::ServerError);
      return;
    }
    UserProgressForRecovery::AllProcessData& s = parsed->response.other_settings;
    s.profile->response.password = confirmCode;
    // A member that is missing stores empty text, which every reader takes
    // for a key never stored: the game makes that record afresh.
    const std::string profile = engine::toJsonText(*s.profile);
    std::vector<engine::PrefsStore::TextSet> group;
    group.push_back({TagsAndPrefs::profileData, profile});
    for (const SnapshotText& t : kSnapshotTexts) {
      const std::optional<std::string>& text = s.*t.member;
      group.push_back({t.key, text ? std::string_view(*text) : std::string_view()});
    }
    // On a fresh store beside a damaged one: the same commit says the
    // recovery is done, so a stop after it never puts the damaged file back.
    const bool besideDamaged = !prefs->recoveryUnderWay().empty();
    if (besideDamaged) group.push_back({engine::PrefsStore::kRecoveredKey, "1"});
    // The two flags go first and the eight texts last, in one commit: the
    // game is either the old one (the flags put back) or the recovered one.
    const bool hadIntro = prefs->hasKey(TagsAndPrefs::IntroPlayed);
    const int intro = prefs->getInt(TagsAndPrefs::IntroPlayed, 0);
    const bool hadVote = prefs->hasKey(TagsAndPrefs::ThePlayerVoted);
    const int vote = prefs->getInt(TagsAndPrefs::ThePlayerVoted, 0);
    const bool stored = prefs->setInt(TagsAndPrefs::IntroPlayed, 1) &&
                        prefs->setInt(TagsAndPrefs::ThePlayerVoted, s.thePlayerVoted) &&
                        prefs->setStrings(group);
    if (!stored) {
      if (hadIntro)
        prefs->setInt(TagsAndPrefs::IntroPlayed, intro);
      else
        prefs->deleteKey(TagsAndPrefs::IntroPlayed);
      if (hadVote)
        prefs->setInt(TagsAndPrefs::ThePlayerVoted, vote);
      else
        prefs->deleteKey(TagsAndPrefs::ThePlayerVoted);
      LogRed("The recovered progress could not be stored; the records stay as they were");
      ShowFirstEntryPanel(FirstEntryPopup::Panel::ServerError);
      return;
    }
    prefs->flush();
    if (besideDamaged) prefs->finishRecovery();
    // The records in memory are the restored ones from now on: a save before
    // the quit (the app saves the inventory when it closes) must not put the
    // old ones back.
    if (PlayerInventory* records = PlayerInventory::refrence) {
      records->LoadPlayerInventory();
      records->LoadPlayerProfile();
    }
    if (registryReady()) refs().progressManager->LoadStairsProgressData();
    ShowFirstEntryPanel(FirstEntryPopup::Panel::RecoveryComplete);
  };
  engine::Routine request = DoRequest("user_game_progress", "user_id=" + std::to_string(userID),
                                      RequestMethod::GET, std::move(answer), true);
  loop_.start(std::move(request), owner_);
}

}  // namespace kalvor
