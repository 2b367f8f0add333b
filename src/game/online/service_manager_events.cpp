// Events, their rank rewards and the two leaderboards.

#include <string>
#include <utility>

#include "game/core/handy_logger.h"
#include "game/core/notification_center.h"
#include "game/core/references_manager.h"
#include "game/online/service_manager.h"
#include "game/online/ui_leader_board.h"
#include "game/records/item_manager.h"
#include "game/records/player_inventory.h"
#include "game/shell/loading_and_error_popups.h"

namespace kalvor {

namespace {

constexpr std::string_view kEventsFailed = " لیست ایونت ها دریافت نشد";
constexpr std::string_view kStarBoardFailed = "Cant get Star leader board right now";
constexpr std::string_view kWeeklyBoardFailed = "Cant get weekly leaderboard right now";

// Does nothing until the registry is ready, so a reply that fails that early shows no popup.
void ShowError(std::string_view text) {
  if (registryReady()) refs().loadingAndErrorPopups->ShowErrorMessage(text);
}
// Null before the registry is ready, which is why each caller tests the pointer before using it.
UI_LeaderBoard* Board() { return registryReady() ? refs().leaderBoard : nullptr; }
// With no inventory the id is 0, and the leaderboard requests below still go out, with
// "user_id=0".
int OwnUserId() {
  return PlayerInventory::refrence ? PlayerInventory::refrence->profileData.response.user_id : 0;
}

}  // namespace

void ServiceManager::GetEventInformation() {
  Response reply = [this](const std::string& text) {
    if (IsTransportFailure(text)) {
      ShowError(kEventsFailed);
      return;
    }
    // The reply is read twice: the typed read supplies the events, the plain JSON shows whether
    // "data" was there at all. For example {"error": "x"} has no "data" and ends in the error
    // popup, while {"data": []} passes the key test and may replace the events with an empty list.
    auto read = engine::parseRecord<EventInfoData::RootObject>(text);
    const auto json = engine::parseJson(text);
    // A refusal reads as no events at all: the buttons stay as they were.
    if (!read || !json || !json->is_object() || !json->contains("data")) {
      HandyLogger::Reference().Log("get_active_event_info reply holds no events: " + text, "red");
      ShowError(kEventsFailed);
      return;
    }
    // Stored before anything is told of it: the board and the item reset below both work from the
    // member, since the read result has been moved from.
    eventsInformation = std::move(*read);
    if (UI_LeaderBoard* board = Board()) board->SetEventInfo(eventsInformation);
    // Runs with or without a board, so the event items follow the new list even when no screen
    // shows it.
    ItemManager::ResetEventItems(eventsInformation);
  };
  loop_.start(DoRequest("get_active_event_info", "", RequestMethod::GET, std::move(reply), true),
              owner_);
}

// The event's id travels in the reply's capture, because the board needs it beside the unparsed
// text to know which event the rewards belong to. A failed request is only logged, and a reply
// that finds no board is dropped.
void ServiceManager::GetEventRewardsInfo(int eventID) {
  Response reply = [eventID](const std::string& text) {
    if (IsTransportFailure(text)) {
      HandyLogger::Reference().Log("getEventRewardInfo_err => Get Event Reward Info Failed");
      return;
    }
    if (UI_LeaderBoard* board = Board()) board->AddEventRewardsToList(text, eventID);
  };
  loop_.start(DoRequest("event_reward", "event_id=" + std::to_string(eventID), RequestMethod::GET,
                        std::move(reply), true),
              owner_);
}

// A reply goes out unparsed as a notification, so its observers do the reading. Only a transport
// failure is handled here: the board is told first that its request has ended, then the popup is
// shown.
void ServiceManager::GetTopsLeaderBoard() {
  Response reply = [this](const std::string& text) {
    if (IsTransportFailure(text)) {
      // The flag names the board that was asked for: true for this one, false in
      // GetWeeklyLeaderBoard.
      if (UI_LeaderBoard* board = Board()) board->BoardAnswered(true);
      ShowError(kStarBoardFailed);
      return;
    }
    NotificationCenter::DefaultCenter().PostNotification(
        this, NotificationsName::SetStarLeaderBoard, std::string(text));
  };
  loop_.start(DoRequest("get_total_winner_leader_board", "user_id=" + std::to_string(OwnUserId()),
                        RequestMethod::GET, std::move(reply), true),
              owner_);
}

// Same path as GetTopsLeaderBoard, but with its own notification and false passed to
// BoardAnswered; swapping either would send the answer to the wrong board.
void ServiceManager::GetWeeklyLeaderBoard() {
  Response reply = [this](const std::string& text) {
    if (IsTransportFailure(text)) {
      if (UI_LeaderBoard* board = Board()) board->BoardAnswered(false);
      ShowError(kWeeklyBoardFailed);
      return;
    }
    NotificationCenter::DefaultCenter().PostNotification(
        this, NotificationsName::SetOtherLeaderBoards, std::string(text));
  };
  loop_.start(DoRequest("get_weekly_leader_board", "user_id=" + std::to_string(OwnUserId()),
                        RequestMethod::GET, std::move(reply), true),
              owner_);
}

}  // namespace kalvor
