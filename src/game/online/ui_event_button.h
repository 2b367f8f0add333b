#pragma once

// UI_EventButton: one of the HUD's event badges set from the active events:
// the event's icon over the badge, for the weekly event the countdown to its
// end under it, and a tap that opens the event's leaderboard.

#include <cstdint>
#include <functional>

#include "game/shell/screen.h"

namespace kalvor {

class UI_EventButton : public Screen {
 public:
  // `badge`: the HUD badge's node; `timer`: its amount label.
  UI_EventButton(ShellContext context, engine::Node& badge, engine::Node& timer,
                 std::function<void(UI_EventButton&)> clicked);

  int eventID = 0;  // 0: not set
  int eventType = 0;
  int bannerImageID = 0;
  int assetID = 0;
  std::int64_t _endTime = 0;  // seconds left

  // The main event: no countdown.
  void SetMain(int id, int iconFileID, int bannerID, int assetId);
  // The weekly event: the countdown from the server's now to its end.
  void SetButton(std::int64_t currentTime, std::int64_t timeToEnd, int iconFileID, int iconPicID,
                 int id, int type, int assetId);
  void OnClicked();
  std::string timerText() const;

 private:
  engine::Routine Ticks();
  void LoadIcon(int fileID);

  engine::NodeRef badge_, timer_, icon_;
  std::function<void(UI_EventButton&)> clicked_;
  engine::RoutineHandle ticks_;
};

}  // namespace kalvor
