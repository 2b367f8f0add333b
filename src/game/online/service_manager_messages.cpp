// Server messages, their rewards, and vouchers.

#include <optional>
#include <string>
#include <utility>

#include "engine/json_record.h"
#include "game/core/handy_logger.h"
#include "game/core/references_manager.h"
#include "game/online/message_handler.h"
#include "game/online/messages_panel.h"
#include "game/online/reward_allocation_key.h"
#include "game/online/reward_details_data.h"
#include "game/online/service_manager.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/play_step.h"
#include "game/records/player_inventory.h"
#include "game/rewards/reward_batch.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/main_menu_ui.h"
#include "game/shell/popup_manager.h"

namespace kalvor {

namespace {

// The count is raised before it is compared with this limit, so attempts 1 to 5 are sent and the
// sixth is turned away.
constexpr int kVoucherAttempts = 5;
constexpr std::string_view kVoucherSource = "Voucher";
constexpr std::string_view kTooManyAttempts =
    "کد را بیشتر از پنج مرتبه \n اشتباه وارد کرده اید \n ساعتی دیگر تلاش نمایید.";
constexpr std::string_view kExpired = "تاریخ استفاده از کد وارد شده \n گذشته است";
constexpr std::string_view kUsedUp = "تعداد دفعات استفاده از این کد \n به پایان رسیده";
constexpr std::string_view kClaimedBefore = "این کد قبلا توسط شما\n استفاده شده";

void Log(std::string_view text) { HandyLogger::Reference().Log(text); }
void LogRed(std::string_view text) { HandyLogger::Reference().Log(text, "red"); }

int OwnUserId() {
  return PlayerInventory::refrence ? PlayerInventory::refrence->profileData.response.user_id : 0;
}
// Case-sensitive, and matches anywhere in the text, inside values as well as keys.
bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}
// A server refusal is an object with "error"; the allocation's own answer is not.
bool IsRefusal(const std::string& reply) {
  const auto json = engine::parseJson(reply);
  return !json || !json->is_object() || json->contains("error");
}
void CloseShopAndShow(std::string_view text) {
  if (!registryReady()) return;
  refs().mainMenuUI->CloseShopPanel();
  refs().loadingAndErrorPopups->ShowErrorMessage(text);
}

}  // namespace

void ServiceManager::GetUserMessages() {
  Response reply = [](const std::string& text) {
    // Looked up when the reply arrives rather than captured, so an inventory that has gone by then
    // just ends the handler.
    PlayerInventory* inv = PlayerInventory::refrence;
    if (!inv) return;
    if (IsTransportFailure(text)) {
      if (text == kErrorRaised) LogRed("get_user_msg_info_by_user_id: no token held; nothing sent");
      inv->playerHasMessage = false;
      return;
    }
    Log("Message coming from server : " + text);
    if (IsRefusal(text)) {
      // A refusal is no list: the stored messages stay, nothing new is shown.
      LogRed("get_user_msg_info_by_user_id refused: " + text);
    } else {
      inv->SaveServerMessages(text);
    }
    // Reached after a refusal as well as after a save; only a transport failure sets this to
    // false.
    inv->playerHasMessage = true;
    if (registryReady())
      if (MessagesPanel* panel = refs().messagesPanel) panel->CreateNewsMessages();
  };
  loop_.start(DoRequest("get_user_msg_info_by_user_id", "user_id=" + std::to_string(OwnUserId()),
                        RequestMethod::GET, std::move(reply), true),
              owner_);
}

// Each reply ends in exactly one call on the card, either RewardDetailsFailed or SetRewardDetails,
// so the card always learns how its request came out.
void ServiceManager::GetRewardDetails(std::string id, MessageHandler& messageHandler) {
  HandyLogger::Reference().Log("<color=green>Reward ID : " + id + "</color>");
  MessageHandler* card = &messageHandler;
  Response reply = [card](const std::string& text) {
    if (IsTransportFailure(text)) {
      Log("getting reward list details failed");
      card->RewardDetailsFailed();
      return;
    }
    auto read = engine::parseRecord<RewardDetailsData::RootObject>(text);
    // Both tests are needed: a refusal may still read as a record with nothing filled in, and
    // would then be handed to the card as details.
    if (!read || IsRefusal(text)) {
      LogRed("Reward details do not read: " + text);
      card->RewardDetailsFailed();
      return;
    }
    card->SetRewardDetails(std::move(*read));
  };
  // Under the card: a card that goes takes its request with it.
  loop_.start(DoRequest("get_event_user_reward_history_info_by_id", "evnt_usr_reward_his_id=" + id,
                        RequestMethod::GET, std::move(reply), true),
              messageHandler.owner());
}

// The outcome is left as a flag on the card: failedToAllocateReward or rewardAllocated. The failed
// flag may already be set when this returns, if the id is empty or no key could be had; otherwise
// it waits for the reply. Neither flag is cleared here.
void ServiceManager::AllocateEventReward(std::string id, MessageHandler& messageHandler) {
  if (id.empty()) {
    messageHandler.failedToAllocateReward = true;
    return;
  }
  const auto& details = messageHandler._rewardDetailsData.response;
  Log("Allocating reward to user : " +
      (details.empty() ? std::string() : details.front().id.value_or("")));
  // Three results are told apart: no value stops the request, an empty key sends it without
  // "allocation_key", and any other key is sent along.
  const std::optional<std::string> key = RewardAllocationKey::ForReward(services_, id);
  if (!key) {
    // Not asked: the card closes unread and the reward is offered again.
    messageHandler.failedToAllocateReward = true;
    return;
  }
  // The braces build nested objects: id "17" for user 5 gives {"data": {"evnt_usr_reward_his_id":
  // "17", "user_id": 5}}. The id stays a string, the user id is a number.
  engine::Json body = {{"data", {{"evnt_usr_reward_his_id", id}, {"user_id", OwnUserId()}}}};
  if (key->empty())
    LogRed(
        "No device identifier: the reward goes without its allocation key, so an answer "
        "lost on the way cannot be asked for again");
  else
    body["data"]["allocation_key"] = *key;
  // The reply writes through this bare pointer, which is sound only because the request runs under
  // the card's own owner.
  MessageHandler* card = &messageHandler;
  Response reply = [card](const std::string& text) {
    // A refusal (the reward allocated before, on another device or by a run
    // without the key) is no allocation: paying it would pay twice. A retry
    // with this device's key is answered as the first allocation was.
    if (IsTransportFailure(text) || IsRefusal(text)) {
      card->failedToAllocateReward = true;
      HandyLogger::Reference().Log("<color=red>Reward ID : " + text + "</color>");
      return;
    }
    card->rewardAllocated = true;
    HandyLogger::Reference().Log("<color=green>Reward ID : " + text + "</color>");
  };
  loop_.start(DoRequest("allocate_event_reward_to_user_by_evnt_usr_his", body.dump(),
                        RequestMethod::POST, std::move(reply), true),
              messageHandler.owner());
}

// Every call counts as an attempt, whatever comes of it, and only a claim that runs to the end of
// the reply handler sets the count back to 0.
void ServiceManager::ClaimVoucher(std::string voucherCode) {
  ++attemptToClaimVoucher;
  if (attemptToClaimVoucher > kVoucherAttempts) {
    CloseShopAndShow(kTooManyAttempts);
    return;
  }
  engine::Json body = {{"data", {{"user_id", OwnUserId()}, {"tikcet_name", voucherCode}}}};
  // The bazaar waits on the server: the player sees it waits.
  if (registryReady()) refs().loadingAndErrorPopups->ShowLoadingMessage("");
  Response reply = [this](const std::string& text) {
    // Done before any branch, so the waiting message raised above is taken down whatever the
    // answer was.
    if (registryReady()) refs().loadingAndErrorPopups->CloseLoadingScreen();
    // A wider test than IsRefusal: the word "error" anywhere in the reply sends it down the
    // failure path, so no prizes are read from it.
    if (Contains(text, "error") || IsTransportFailure(text)) {
      Log("Failed : " + text);
      // These match the server's wording exactly. A failure that fits none of the three, such as a
      // lost connection, is only logged and leaves the shop panel open.
      if (Contains(text, "ticket_name is expire")) CloseShopAndShow(kExpired);
      if (Contains(text, "The number of tickets has been completed")) CloseShopAndShow(kUsedUp);
      if (Contains(text, "voucher claimed before")) CloseShopAndShow(kClaimedBefore);
      return;
    }
    Log("Success : " + text);
    auto read = engine::parseRecord<VoucherData::RootObject>(text);
    if (!read) {
      LogRed("Voucher prizes do not read: " + read.error);
      return;
    }
    // Prizes whose asset has no player item are skipped. If none remain, nothing is credited and
    // no popup appears, but the code is still cleared, the shop closed and the count reset.
    RewardBatch prizes;
    for (const auto& p : read->data)
      if (const auto* item = AssetFinder::FindPlayerItemByID(p.asset_id))
        prizes.Add(item->PlayerAsset, p.qty);
    // The server has spent the code: the prizes are credited now, in one
    // commit, and the popup only shows them (a kill before its collect
    // would lose them, the code being gone).
    if (!prizes.empty()) {
      // Opened before the first Increase so that all the prizes fall inside the one commit. The
      // loop credits the batch, not the raw reply, so what is paid is what the popup shows.
      PlayStep step("voucher");
      for (const auto& [asset, qty] : prizes.items)
        ItemManager::Increase(asset, qty, kVoucherSource);
      // A failed commit leaves before the popup, so no prize is shown that was not saved; the
      // attempt count also stays as it is.
      if (!step.Commit()) {
        LogRed("The voucher's prizes were not saved");
        return;
      }
      // Must be set before the batch is handed to the popup, which is how the popup can tell that
      // these prizes are already paid.
      prizes.credited = true;
    }
    if (registryReady()) {
      if (!prizes.empty()) refs().popupManager->ShowCollectItemPopup(prizes, kVoucherSource);
      refs().mainMenuUI->ClearVoucherCode();
      refs().mainMenuUI->CloseShopPanel();
    }
    attemptToClaimVoucher = 0;
  };
  loop_.start(
      DoRequest("assign_ticket_reward", body.dump(), RequestMethod::POST, std::move(reply), true),
      owner_);
}

}  // namespace kalvor
