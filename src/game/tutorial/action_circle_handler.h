#pragma once

// ActionCircleHandler: the ring highlighter of the tutorial. A dark backdrop
// with a pulsing ring placed on the control the player should use; the ring
// follows its target (a canvas node, or a world node through the camera).

#include "game/shell/screen.h"

namespace kalvor {

class ActionCircleHandler : public Screen {
 public:
  static constexpr float kBackdropAlpha = 0.6f;

  ActionCircleHandler(ShellContext context, engine::Node& parent);

  void ShowBlackBackground();
  void ShowCircleActionOn(engine::Node& target, float scale);
  void StopShowCircleAction();

  bool circleShown() const;
  bool backgroundShown() const;
  engine::Node* target() const { return target_.get(); }
  float scale() const { return scale_; }
  engine::Node& ring() const { return *ring_.get(); }

 private:
  void Follow();

  engine::NodeRef background_, ring_, target_;
  engine::Tween pulse_;
  float scale_ = 1;
};

}  // namespace kalvor
