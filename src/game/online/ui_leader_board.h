#pragma once

// UI_LeaderBoard: the events after a login and their leaderboards. It sets
// the HUD's event badges from the active events, keeps every event's rank
// rewards, and shows a board: the event's banner and title, the ranked rows
// (the player's own one green), on the weekly board each row's reward with
// its information box. A board is asked for at most once per cool-down.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/notification_center.h"
#include "game/online/event_info_data.h"
#include "game/online/ui_event_button.h"
#include "game/shell/screen.h"

namespace kalvor {

class PopupManager;

class UI_LeaderBoard : public Screen, public NotificationObserver {
 public:
  static constexpr std::string_view kNotRegistered = "Not Registered";

  UI_LeaderBoard(ShellContext context, PopupManager& popups);
  ~UI_LeaderBoard() override;

  // The HUD's badges become the event buttons (the HUD is built first).
  void AttachButtons();
  void SetEventInfo(const EventInfoData::RootObject& eventData);
  void AddEventRewardsToList(const std::string& data, int id);
  void GetLeaderBoardsData(int id, int _eventType, int bannerID, int assetID);
  void SetStarLeaderBoard(const Notification& notification);
  void SetOtherLeaderBoards(const Notification& notification);
  void OnInfoClicked(int row);
  void CloseLeaderBoard();
  // A board's request has ended (filled, failed or refused): its waiting
  // line goes.
  void BoardAnswered(bool star);
  // Whether the popup says it is waiting for its board.
  bool waiting() const;

  std::map<int, std::vector<EventRewardsData::Rewards>> eventsRewards;
  LeaderBoardData::RootObject _starLeaderBoard, _otherLeaderBoards;
  int starLeaderBoardTimer = 0;
  int otherLeaderBoardsTimer = 0;
  int leaderBoardsCooldown = 30;
  int eventIDToShow = 0;

  std::unique_ptr<UI_EventButton> mainEventButton, weeklyEventButton, sideEventButton_01,
      sideEventButton_02;

  // What the player sees, for scripts and tests.
  struct RowView {
    std::string rank, name, score;
    bool own = false;
    int rewardItemId = 0;
    int rewardItemAmount = 0;
  };
  // Every row of the board, on view or scrolled away.
  std::vector<RowView> rows() const;
  // How far the rows are dragged up, canvas units (0: the first row on top).
  float scrollOffset() const;
  bool open() const;
  std::string title() const;
  // The information box's entries ("25%\n3"), empty when none is open.
  std::vector<std::string> infoEntries() const;

 private:
  struct Impl;
  engine::Routine Cooldown(bool star);
  void FillBoard(const LeaderBoardData::RootObject& board, bool weekly);
  // A drag moves the rows within the window (clamped at both ends).
  void ScrollBy(float dy);
  void PlaceRows();
  static float RowY(int index);
  void ClearRows();

  std::unique_ptr<Impl> impl_;
};

}  // namespace kalvor
