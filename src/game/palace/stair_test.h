#pragma once

// StairTest: the developers' stair jump, shown only with the --debug flag. A
// small panel on the main menu picks a stair and puts the player on it, with
// the tutorial moved on to its Wakpad phase.

#include "game/shell/screen.h"

namespace kalvor {

class TowerAndStairHandler;

class StairTest : public Screen {
 public:
  StairTest(ShellContext context, engine::Node& parent, const TowerAndStairHandler& stairs);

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
