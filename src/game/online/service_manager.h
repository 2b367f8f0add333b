#pragma once

// ServiceManager: the request runner of the game server and its pictures.
// Every request is a routine: the caller starts it on the loop under its own
// owner, and stopping the routine (or releasing the owner) cancels the transfer
// so that no callback reaches a screen that has gone. The transfers themselves
// are moved on once per frame by a loop hook; nothing runs on another thread.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/http_client.h"
#include "engine/image.h"
#include "engine/json_record.h"
#include "engine/loop/loop.h"
#include "engine/services.h"
#include "game/online/event_info_data.h"

namespace kalvor {

class MessageHandler;

namespace RecoveryCodeConfirm {
struct Data;
}

// DELETE is a macro in old resolver headers (arpa/nameser.h): a file that
// includes those undefines it before naming RequestMethod::DELETE.
enum class RequestMethod { GET = 0, POST = 1, PUT = 2, DELETE = 3 };

struct Token {
  std::string refresh;
  std::string access;
};
KALVOR_JSON_RECORD(Token, Nulls::Keep, refresh, access)

// The cache folders of server pictures, under the data directory.
enum class PictureFolder { EventsPic, AssetsPic };

class ServiceManager {
 public:
  struct Settings {
    // Scheme and host of the game server, e.g. "http://127.0.0.1"; empty: that default.
    std::string baseAPI_URL;
    // The connectivity probe; empty: the game server's own port.
    std::string probeUrl;
    // The app's private folder: the picture caches live under it.
    std::filesystem::path dataDir;
    // No request leaves the device (--offline): each fails like a network
    // that is down, one frame after it starts.
    bool offline = false;
    // The game's services: the account answers use its device, push and
    // store. A runner driven alone (tests, fuzz targets) sends no account requests.
    engine::Services services{};
  };

  static constexpr const char* kDefaultBaseUrl = "http://127.0.0.1";
  static constexpr const char* kPort = ":7000/api/";
  static constexpr double kTimeoutSeconds = 10;
  // The transport error of every request while offline.
  static constexpr const char* kOfflineError = "Network is off (--offline)";

  // Becomes `refrence`; pumps its transfers from a loop hook. Destroy it after
  // the loop: request routines still held by the loop refer to it.
  ServiceManager(engine::Loop& loop, Settings settings);
  ~ServiceManager();
  ServiceManager(const ServiceManager&) = delete;
  ServiceManager& operator=(const ServiceManager&) = delete;

  static ServiceManager* refrence;

  // A --server value made into a base address: http(s), a host and an
  // optional port, no path; a trailing slash goes. Nothing when it is not one.
  static std::optional<std::string> NormalizeBaseUrl(std::string_view text);

  std::string baseAPI_URL;
  std::optional<Token> _token;
  bool connectedToInternet = false;
  int attemptToClaimVoucher = 0;

  using Response = std::function<void(const std::string&)>;

  // Every outcome text of a request that never got a reply starts with this.
  static constexpr std::string_view kErrorRaised = "Error Raised";
  static bool IsTransportFailure(std::string_view reply) {
    return reply.find(kErrorRaised) != std::string_view::npos;
  }

  engine::Routine DoRequest(std::string serviceName, std::string parametersToPost,
                            RequestMethod requestMethod, Response response, bool tokenRequire,
                            std::string port = kPort);
  // The decoded picture of a server file, or no call at all.
  engine::Routine LoadImage(int fileID, std::function<void(const engine::Image&)> loaded);
  // The cached fetch: the stored file when there is one, else LoadImage and
  // the picture stored as PNG for every later showing.
  engine::Routine ShowServerPicture(PictureFolder folder, int fileID,
                                    std::function<void(const engine::Image&)> show);
  engine::Routine CheckInternetConnection(Response response);
  engine::Routine CheckServerConnection(std::function<void(bool)> action);

  // ---- accounts, login and recovery (service_manager_accounts.cpp)
  void CreateUser(bool referralCodeIncluded);
  void Login(int version);
  // Sends the profile; `newEmail`, when given, is sent in place of the stored
  // e-mail and kept in the profile only once the server has accepted it.
  void UpdatePlayerProfile(std::optional<std::string> newEmail = std::nullopt);
  void SetUserProgressData(bool showSavedDialogBox);
  // The snapshot a recovery restores, kept fresh: after a login, a stair won,
  // the game going to the background or quitting. Only with an account
  // (a token); never two uploads in flight, and at most one every
  // kSnapshotGapSeconds (a request in between is sent once the gap is over).
  // `urgent` (the quit) skips the gap, not the one-in-flight rule.
  void UploadSnapshot(std::string_view why, bool urgent = false);
  static constexpr double kSnapshotGapSeconds = 20;
  bool snapshotInFlight() const { return snapshotInFlight_; }
  void SendEmailToRecoverUserProgress(std::string email);
  void SendCodeToGetUserId(std::string email, std::string code);
  void GetTokenForRecovery(RecoveryCodeConfirm::Data confirmed);
  void GetUserProgressData(int userID, std::string confirmCode);

  // ---- the catalogue, its pictures and composites, the ledger sync
  // (service_manager_assets.cpp)
  void GetGameAssetInfo();
  // Builds the catalogue from the reply (empty: from the inventory), then
  // fetches the pictures and asks for every enabled composite.
  void LoadGameAssetData(std::string data);
  void GetCompositeInformation(int compID, bool isSecretItem);
  void SyncServerAndClientData();
  void OnAddAssetListToUserSuccess(const std::string& serverData);
  void OnAddAssetListToUserError();
  // The reply holds balances (what OnAddAssetListToUserSuccess applies), not a refusal.
  static bool IsLedgerReply(const std::string& serverData);
  // The asset picture table: filled as pictures arrive, rebuilt per catalogue.
  std::map<int, engine::Image> gameAssetSprites;

  // ---- events and leaderboards (service_manager_events.cpp)
  void GetEventInformation();
  void GetEventRewardsInfo(int eventID);
  // The replies go out on the named-event bus ("SetStarLeaderBoard", "SetOtherLeaderBoards").
  void GetTopsLeaderBoard();
  void GetWeeklyLeaderBoard();
  EventInfoData::RootObject eventsInformation;

  // ---- messages and vouchers (service_manager_messages.cpp)
  void GetUserMessages();
  // Both answer the card, and only while it lives (its owner holds the request).
  void GetRewardDetails(std::string evnt_usr_reward_his_id, MessageHandler& messageHandler);
  void AllocateEventReward(std::string evnt_usr_reward_his_id, MessageHandler& messageHandler);
  void ClaimVoucher(std::string voucherCode);

  // ---- the magic machine (service_manager_machine.cpp): the contents for
  // the countdown, for the panel, or for a claim through the ledger post.
  void GetMagicMachineContent(bool toShow, bool toClaim);
  // "Magic Machine" or an upgrade to "Magic Machine LV2".."LV4"; the change
  // goes through the ledger post at once.
  void GiveMagicMachineToUser(std::string_view machineName, std::string_view source);

  // The host's focus and quit events.
  void OnApplicationFocus(bool hasFocus);
  void OnApplicationQuit();

  // Where a cached picture lies; nothing for an id that is not a positive number.
  std::optional<std::filesystem::path> PicturePath(PictureFolder folder, int fileID) const;
  const std::string& probeUrl() const { return probeUrl_; }
  engine::HttpClient& http() { return http_; }

 private:
  struct Outcome;
  engine::Routine Transfer(engine::HttpRequest request, std::shared_ptr<Outcome> outcome);
  void PostMachineLedger(std::function<void(const std::string&)> reply);

  engine::Loop& loop_;
  std::filesystem::path dataDir_;
  engine::Services services_;
  std::string probeUrl_;
  bool offline_ = false;
  engine::HttpClient http_;
  engine::OwnerToken owner_;
  // Counts catalogue loads: pictures and composites of a replaced catalogue are dropped.
  int catalogueLoad_ = 0;
  // Pictures fetched (or on their way) in this run, by folder and file id:
  // assets sharing a picture, and a catalogue loaded again, fetch it once.
  struct PictureFetch {
    bool done = false;
    std::optional<engine::Image> image;
  };
  std::map<std::pair<int, int>, std::shared_ptr<PictureFetch>> pictureFetches_;
  // The snapshot uploads (see UploadSnapshot).
  engine::Routine SnapshotAfterGap();
  bool snapshotInFlight_ = false;
  bool snapshotWanted_ = false;
  bool snapshotWaiting_ = false;
  double lastSnapshotAt_ = -1e9;
};

}  // namespace kalvor
