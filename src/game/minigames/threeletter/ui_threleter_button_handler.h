#pragma once

// UI_ThreLeterButtonHandler: the ThreeLetter machine's button on the stairs
// screen. Each time the stairs screen comes on view it decides once whether
// the button shows: more than 25 stars, and not the machine's own tutorial
// phase (that tutorial shows the machine itself). Off the stairs it is hidden.

#include "engine/scene/layer.h"
#include "engine/scene/node.h"
#include "game/shell/screen.h"

namespace kalvor {

class LevelManager;
class UI_ThreeLetterPopup;

class UI_ThreLeterButtonHandler : public Screen {
 public:
  static constexpr int kStarsNeeded = 25;  // more than this many

  UI_ThreLeterButtonHandler(ShellContext context, LevelManager& levelManager,
                            UI_ThreeLetterPopup& popup);

  // Whether a player with these stars sees the button (never in the machine's tutorial phase).
  static bool ButtonAllowed(int stars, bool inMachineTutorial);
  engine::Node& threeLetterButton() const { return *button_.get(); }
  bool buttonShown() const { return button_->activeSelf(); }

 private:
  void Follow();

  LevelManager& levelManager_;
  UI_ThreeLetterPopup& popup_;
  engine::Layer* layer_ = nullptr;
  engine::NodeRef button_;
  bool onStairs_ = false;
};

}  // namespace kalvor
