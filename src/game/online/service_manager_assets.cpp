// The catalogue, its pictures and composites, the ledger sync, and the other
// follow-up requests of a login.

#include <algorithm>
#include <string>
#include <utility>

#include "engine/json_record.h"
#include "game/core/handy_logger.h"
#include "game/core/references_manager.h"
#include "game/online/service_manager.h"
#include "game/records/asset_finder.h"
#include "game/records/player_inventory.h"
#include "game/shell/loading_and_error_popups.h"

namespace kalvor {

namespace {

constexpr const char* kSyncFailed =
    "Sync Data failed, check your internet connection first\nif you are connected to internet "
    "please send us a ticket";

void Log(std::string_view text) { HandyLogger::Reference().Log(text); }
void LogRed(std::string_view text) { HandyLogger::Reference().Log(text, "red"); }
void LogGreen(std::string_view text) { HandyLogger::Reference().Log(text, "green"); }

// A server refusal ({"error": …}) parses as a record with an empty list: only
// a reply that holds the list is one, or it would empty what the game has.
bool HoldsList(const std::string& reply, const char* key) {
  const auto json = engine::parseJson(reply);
  if (!json || !json->is_object()) return false;
  const auto it = json->find(key);
  return it != json->end() && it->is_array();
}

// The balances of a sync reply, or nothing when it is not a ledger: every
// entry must name its asset and quantity, so a missing "qty" never reads as 0.
std::optional<UnbalancedData::RootObject> ReadLedgerReply(const std::string& reply,
                                                          std::string& why) {
  const auto json = engine::parseJson(reply);
  if (!json) {
    why = json.error;
    return std::nullopt;
  }
  const auto data = json->is_object() ? json->find("data") : json->end();
  if (!json->is_object() || data == json->end() || !data->is_array()) {
    why = "no \"data\" list";
    return std::nullopt;
  }
  for (const auto& entry : *data) {
    const bool whole = entry.is_object() && entry.contains("asset_id") &&
                       entry["asset_id"].is_number_integer() && entry.contains("qty") &&
                       entry["qty"].is_number_integer();
    if (!whole) {
      why = "an entry without a whole \"asset_id\" and \"qty\": " + entry.dump();
      return std::nullopt;
    }
  }
  auto ledger = engine::fromJson<UnbalancedData::RootObject>(*json);
  if (!ledger) {
    why = ledger.error;
    return std::nullopt;
  }
  return std::move(*ledger);
}

int OwnUserId() {
  return PlayerInventory::refrence ? PlayerInventory::refrence->profileData.response.user_id : 0;
}

}  // namespace

void ServiceManager::GetGameAssetInfo() {
  Response reply = [this](const std::string& text) {
    if (IsTransportFailure(text)) {
      LogRed(text);  // the catalogue stays as it was
      return;
    }
    LoadGameAssetData(text);
  };
  loop_.start(DoRequest("get_all_asset_info", "", RequestMethod::GET, std::move(reply), true),
              owner_);
}

void ServiceManager::LoadGameAssetData(std::string data) {
  auto* inventory = PlayerInventory::refrence;
  if (inventory == nullptr) {
    LogRed("LoadGameAssetData: no records store; the catalogue is not loaded");
    return;
  }
  if (!data.empty() && !HoldsList(data, "response")) {
    Log("Loading Game Asset Data : " + data);
    LogRed("The catalogue reply has no \"response\" list; the catalogue stays as it was");
    return;
  }
  // The inventory logs a catalogue that does not read and keeps the old one:
  // then the old one's pictures and composites stay too.
  if (!inventory->LoadGameAssetData(data)) return;
  // Pictures and composites still on their way belong to the catalogue replaced here.
  ++catalogueLoad_;
  if (data.empty()) return;
  const int load = catalogueLoad_;
  gameAssetSprites.clear();
  // A copy: a later load replaces the inventory's list while this one's
  // pictures and composites are still on their way.
  const auto catalogue = inventory->gameAssetData.response;
  for (const auto& asset : catalogue) {
    const int id = asset.id;
    std::function<void(const engine::Image&)> show = [this, id, load](const engine::Image& pic) {
      if (load != catalogueLoad_) return;
      gameAssetSprites.emplace(id, pic);  // the first picture of an id stays
    };
    loop_.start(ShowServerPicture(PictureFolder::AssetsPic, asset.file_id, std::move(show)),
                owner_);
  }
  for (const auto& asset : catalogue) {
    if (asset.enable == 0 || asset.is_composite != 1) continue;
    GetCompositeInformation(asset.id, asset.main_type == GameAssetData::kSecretItemMainType);
  }
}

void ServiceManager::GetCompositeInformation(int compID, bool isSecretItem) {
  const int load = catalogueLoad_;
  Response reply = [this, compID, isSecretItem, load](const std::string& text) {
    if (IsTransportFailure(text)) {
      LogRed(text);
      return;
    }
    if (load != catalogueLoad_) {
      Log("Composite " + std::to_string(compID) + " belongs to a replaced catalogue; dropped");
      return;
    }
    if (!HoldsList(text, "response")) {
      LogRed("Composite " + std::to_string(compID) + " reply has no \"response\" list: " + text);
      return;
    }
    if (auto* inventory = PlayerInventory::refrence)
      inventory->LoadCompositeData(compID, text, isSecretItem);
  };
  loop_.start(DoRequest("get_composite_asset_rel_by_id_without_chance",
                        "cmp_asset_id=" + std::to_string(compID), RequestMethod::GET,
                        std::move(reply), true),
              owner_);
}

void ServiceManager::SyncServerAndClientData() {
  auto* inventory = PlayerInventory::refrence;
  if (inventory == nullptr) {
    LogRed("SyncServerAndClientData: no records store; nothing sent");
    return;
  }
  auto& ledger = inventory->LoadUnbalancedData();
  if (ledger.data.empty()) return;
  ledger.next_service = std::vector<std::string>{};
  ledger.user_id = inventory->profileData.response.user_id;
  // Entries booked on a local profile, before the account existed, are its own.
  for (auto& entry : ledger.data)
    if (entry.user_id == 0) entry.user_id = ledger.user_id;
  Response reply = [this](const std::string& text) {
    if (IsTransportFailure(text)) {
      OnAddAssetListToUserError();
      return;
    }
    OnAddAssetListToUserSuccess(text);
  };
  loop_.start(DoRequest("add_asset_to_user", engine::toJsonText(ledger), RequestMethod::POST,
                        std::move(reply), true),
              owner_);
}

void ServiceManager::OnAddAssetListToUserSuccess(const std::string& serverData) {
  auto* inventory = PlayerInventory::refrence;
  if (inventory == nullptr) {
    LogRed("OnAddAssetListToUserSuccess: no records store; nothing applied");
    return;
  }
  std::string why;
  const auto ledger = ReadLedgerReply(serverData, why);
  if (!ledger) {
    // A refusal or a damaged reply is a failed sync, not a set of balances.
    LogRed("add_asset_to_user reply is not a ledger (" + why + "); the balances stay as they are");
    OnAddAssetListToUserError();
    return;
  }
  for (const auto& entry : ledger->data) {
    auto* item = AssetFinder::FindPlayerItemByID(entry.asset_id);
    if (item == nullptr) continue;  // no entry is created for it
    if (entry.qty < 0) {
      LogRed("Asset " + std::to_string(entry.asset_id) + " came back at " +
             std::to_string(entry.qty) + "; its balance is 0");
    }
    item->Quantity = std::max(0, entry.qty);
  }
  inventory->SavePlayerInventory();
}

void ServiceManager::OnAddAssetListToUserError() {
  if (registryReady()) refs().loadingAndErrorPopups->CloseLoadingScreen();
  LogGreen(kSyncFailed);
}

void ServiceManager::LoggedRequest(std::string serviceName, std::string query) {
  // The runner logs every reply and transport failure; only the missing token is silent there.
  Response reply = [serviceName](const std::string& text) {
    if (text == kErrorRaised) LogRed(serviceName + ": no token held; nothing sent");
  };
  loop_.start(DoRequest(serviceName, std::move(query), RequestMethod::GET, std::move(reply), true),
              owner_);
}

void ServiceManager::GetEventInformation() { LoggedRequest("get_active_event_info", ""); }

void ServiceManager::GetMagicMachineContent(bool toShow, bool toClaim) {
  // Showing and claiming belong to the machine screen; the reply is only logged for now.
  Log("GetMagicMachineContent(" + std::string(toShow ? "true" : "false") + ", " +
      (toClaim ? "true" : "false") + ")");
  LoggedRequest("get_remain_timing_assets", "user_id=" + std::to_string(OwnUserId()));
}

void ServiceManager::GetUserMessages() {
  LoggedRequest("get_user_msg_info_by_user_id", "user_id=" + std::to_string(OwnUserId()));
}

}  // namespace kalvor
