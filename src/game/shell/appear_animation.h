// AppearAnimation: an element that plays its entrance every time it becomes
// visible (only the first time when isOneTime), and is back at its normal pose
// when hidden in the middle of it.
#pragma once

#include "engine/loop/tween.h"
#include "engine/loop/tweener.h"
#include "engine/scene/component.h"
#include "engine/scene/geometry.h"
#include "game/shell/ui_animations.h"

namespace kalvor {

class AppearAnimation : public engine::Component {
 public:
  // Added to an active node it plays at once: give the settings here.
  explicit AppearAnimation(engine::Tweener& tweens, AnimationParams params = {},
                           bool isOneTime = false);

  AnimationParams animationParams;
  bool isOneTime = false;
  bool active = true;  // cleared after the first play when isOneTime

  // The entrance is running (or waiting for its delay).
  bool animating() const { return running_.active(); }

  void onEnable() override;
  void onDisable() override;

 private:
  engine::Tweener& tweens_;
  engine::Tween running_;
  engine::Vec2 position_;
  engine::Vec2 scale_{1, 1};
};

}  // namespace kalvor
