#pragma once

// StairJumpPanel: the developers' stair jump, shown only with the --debug
// flag. A small panel on the main menu picks a stair and puts the player on
// it, with the tutorial moved on to its Wakpad phase. Its nodes keep the
// names scripts know (StairTestButton, StairTestPanel, ...).

#include "game/shell/screen.h"

namespace kalvor {

class TowerAndStairHandler;

class StairJumpPanel : public Screen {
 public:
  StairJumpPanel(ShellContext context, engine::Node& parent, const TowerAndStairHandler& stairs);

  void SetupLevel(int stair);
  static void ShowSampleRewards();
  int typedStair = 1;
  bool panelShown() const;

 private:
  void ShowTyped();
  int MaxStair() const;

  const TowerAndStairHandler& stairs_;
  engine::NodeRef panel_, number_;
};

}  // namespace kalvor
