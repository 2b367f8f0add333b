// The magic machine's requests: its contents, the claim through the ledger
// post, and the machine granted or upgraded.

#include <string>
#include <utility>

#include "engine/json_record.h"
#include "game/core/handy_logger.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/magic_machine_data.h"
#include "game/online/service_manager.h"
#include "game/online/ui_magic_machine.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/play_step.h"
#include "game/records/player_inventory.h"
#include "game/rewards/reward_batch.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/popup_manager.h"

namespace kalvor {

namespace {

constexpr std::string_view kConnectionError =
    "اشکال در برقراری ارتباط با سرور\n لطفا از متصل بودن دستگاه به اینترنت اطمینان حاصل کنید";

void Log(std::string_view text) { HandyLogger::Reference().Log(text); }
void LogRed(std::string_view text) { HandyLogger::Reference().Log(text, "red"); }

UI_MagicMachine* Machine() { return registryReady() ? refs().magicMachine : nullptr; }
LoadingAndErrorPopups* Loading() {
  return registryReady() ? refs().loadingAndErrorPopups : nullptr;
}

// A refusal ({"error": …}) would read as an empty machine: only a reply that
// holds the list is contents.
bool HoldsContents(const std::string& reply) {
  const auto json = engine::parseJson(reply);
  if (!json || !json->is_object()) return false;
  const auto data = json->find("data");
  if (data == json->end() || !data->is_object()) return false;
  const auto list = data->find("asset_list");
  return list != data->end() && list->is_array();
}

}  // namespace

void ServiceManager::PostMachineLedger(std::function<void(const std::string&)> reply) {
  auto* inventory = PlayerInventory::refrence;
  if (inventory == nullptr) return;
  auto& ledger = inventory->LoadUnbalancedData();
  // Both the claim and a grant ask the server to close a finished round.
  ledger.next_service = std::vector<std::string>{"claim_timing_assets"};
  ledger.user_id = inventory->profileData.response.user_id;
  loop_.start(DoRequest("add_asset_to_user", engine::toJsonText(ledger), RequestMethod::POST,
                        std::move(reply), true),
              owner_);
}

void ServiceManager::GetMagicMachineContent(bool toShow, bool toClaim) {
  const int userId =
      PlayerInventory::refrence ? PlayerInventory::refrence->profileData.response.user_id : 0;
  Response reply = [this, toShow, toClaim](const std::string& text) {
    if (IsTransportFailure(text)) {
      if (LoadingAndErrorPopups* l = Loading()) {
        l->CloseLoadingScreen();
        l->ShowErrorMessage(kConnectionError);
      }
      Log("Get timing asset content failed");
      return;
    }
    auto read = engine::parseRecord<MagicMachineData::AvailableData>(text);
    if (!read || !HoldsContents(text)) {
      // A refusal or a damaged reply is no contents: nothing is shown or paid.
      LogRed("get_remain_timing_assets reply is not machine contents: " + text);
      if (LoadingAndErrorPopups* l = Loading()) {
        l->CloseLoadingScreen();
        l->ShowErrorMessage(kConnectionError);
      }
      return;
    }
    MagicMachineData::AvailableData contents = std::move(*read);
    if (toClaim) {
      PostMachineLedger([this, contents](const std::string& answer) {
        if (IsTransportFailure(answer)) {
          OnAddAssetListToUserError();
          Log("Claim timing asset failed");
          return;
        }
        if (!IsLedgerReply(answer)) {
          // The server refused the claim: nothing is paid that it did not close.
          LogRed("Claim timing asset refused: " + answer);
          OnAddAssetListToUserError();
          return;
        }
        RewardBatch payout;
        for (const auto& a : contents.data.asset_list) {
          if (a.cnt <= 0) continue;
          if (const auto* asset = AssetFinder::FindAssetByID(a.asset_id)) payout.Add(*asset, a.cnt);
        }
        // The server has closed the round: its balances and the payout are
        // one commit, and the popup only shows what was paid (a kill before
        // its collect would lose a round the server will not pay again).
        {
          PlayStep step("machine claim");
          OnAddAssetListToUserSuccess(answer);
          for (const auto& [asset, cnt] : payout.items)
            ItemManager::Increase(asset, cnt, UI_MagicMachine::kSource);
          payout.credited = step.Commit();
        }
        if (!payout.empty() && payout.credited && registryReady())
          refs().popupManager->ShowCollectItemPopup(std::move(payout), UI_MagicMachine::kSource);
        if (UI_MagicMachine* m = Machine()) m->Reset();
        GetMagicMachineContent(false, false);
      });
      return;
    }
    UI_MagicMachine* machine = Machine();
    if (machine == nullptr) return;
    if (toShow)
      machine->ShowAvailableContent(contents);
    else
      machine->SetTimer(contents);
  };
  loop_.start(DoRequest("get_remain_timing_assets", "user_id=" + std::to_string(userId),
                        RequestMethod::GET, std::move(reply), true),
              owner_);
}

void ServiceManager::GiveMagicMachineToUser(std::string_view machineName, std::string_view source) {
  Log("Give Magic machine to user : " + std::string(machineName));
  using namespace TagsAndPrefs;
  auto change = [source](std::string_view up, std::string_view down) {
    if (auto* item = AssetFinder::FindPlayerItemByName(up))
      ItemManager::Increase(item->PlayerAsset, 1, source);
    if (down.empty()) return;
    if (auto* item = AssetFinder::FindPlayerItemByName(down))
      ItemManager::Decrease(item->PlayerAsset, 1, source);
  };
  if (machineName == MagicMachine)
    change(MagicMachine, {});
  else if (machineName == MagicMachineLvl2)
    change(MagicMachineLvl2, MagicMachine);
  else if (machineName == MagicMachineLvl3)
    change(MagicMachineLvl3, MagicMachineLvl2);
  else if (machineName == MagicMachineLvl4)
    change(MagicMachineLvl4, MagicMachineLvl3);
  PostMachineLedger([this](const std::string& answer) {
    if (IsTransportFailure(answer)) {
      OnAddAssetListToUserError();
      return;
    }
    OnAddAssetListToUserSuccess(answer);
    GetMagicMachineContent(false, false);
  });
}

}  // namespace kalvor
