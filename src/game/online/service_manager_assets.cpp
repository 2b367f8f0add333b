// The catalogue, its pictures and composites, the ledger sync, and the other
// follow-up requests of a login.

#include <algorithm>
#include <string>

#include "engine/json_record.h"
#include "game/core/handy_logger.h"
#include "game/core/references_manager.h"
#include "game/online/service_manager.h"
#include "game/records/player_inventory.h"
#include "game/shell/loading_and_error_popups.h"

namespace kalvor {

namespace {

constexpr const char* kErrorRaised = "Error Raised";
constexpr const char* kSyncFailed =
    "Sync Data failed, check your internet connection first\nif you are connected to internet "
    "please send us a ticket";

void Log(std::string_view text) { HandyLogger::Reference().Log(text); }
void LogRed(std::string_view text) { HandyLogger::Reference().Log(text, "red"); }
void LogGreen(std::string_view text) { HandyLogger::Reference().Log(text, "green"); }

bool IsTransportFailure(const std::string& reply) {
  return reply.find(kErrorRaised) != std::string::npos;
}

std::string OwnUserQuery() {
  const int id = PlayerInventory::refrence ? PlayerInventory::refrence->profileData.response.user_id
                                           : 0;
  return "user_id=" + std::to_string(id);
}

}  // namespace

void ServiceManager::GetGameAssetInfo() {
  Response reply = [this](const std::string& text) {
    if (IsTransportFailure(text)) {
      LogRed(text);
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
  inventory->LoadGameAssetData(data);
  if (data.empty()) return;

  gameAssetSprites.clear();
  // A copy: a later catalogue load replaces the inventory's list while
  // pictures and composites of this one are still on their way.
  const auto catalogue = inventory->gameAssetData.response;
  for (const auto& asset : catalogue) {
    const int id = asset.id;
    std::function<void(const engine::Image&)> show = [this, id](const engine::Image& picture) {
      gameAssetSprites.emplace(id, picture);  // the first picture per id stays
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
  Response reply = [compID, isSecretItem](const std::string& text) {
    if (IsTransportFailure(text)) {
      LogRed(text);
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
  if (inventory == nullptr) return;
  auto& ledger = inventory->LoadUnbalancedData();
  if (ledger.data.empty()) return;
  ledger.next_service = std::vector<std::string>{};
  ledger.user_id = inventory->profileData.response.user_id;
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
  if (inventory == nullptr) return;
  auto parsed = engine::parseRecord<UnbalancedData::RootObject>(serverData);
  if (!parsed) {
    LogRed("add_asset_to_user reply is not a ledger: " + parsed.error +
           "; the balances stay as they are");
    return;
  }
  for (const auto& entry : parsed->data) {
    auto& items = inventory->inventoryData.data;
    const auto it = std::find_if(items.begin(), items.end(), [&](const auto& e) {
      return e.PlayerAsset.id == entry.asset_id;
    });
    if (it == items.end()) continue;
    it->Quantity = std::max(0, entry.qty);
  }
  inventory->SavePlayerInventory();
}

void ServiceManager::OnAddAssetListToUserError() {
  if (ReferencesManager::Reference && refs().loadingAndErrorPopups)
    refs().loadingAndErrorPopups->CloseLoadingScreen();
  LogGreen(kSyncFailed);
}

void ServiceManager::GetEventInformation() {
  loop_.start(DoRequest("get_active_event_info", "", RequestMethod::GET, Response{}, true),
              owner_);
}

void ServiceManager::GetMagicMachineContent(bool toShow, bool toClaim) {
  Log("GetMagicMachineContent toShow " + std::to_string(toShow) + " toClaim " +
      std::to_string(toClaim));
  loop_.start(
      DoRequest("get_remain_timing_assets", OwnUserQuery(), RequestMethod::GET, Response{}, true),
      owner_);
}

void ServiceManager::GetUserMessages() {
  loop_.start(DoRequest("get_user_msg_info_by_user_id", OwnUserQuery(), RequestMethod::GET,
                        Response{}, true),
              owner_);
}

}  // namespace kalvor
