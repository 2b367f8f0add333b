#include "game/shell/appear_animation.h"

namespace kalvor {

AppearAnimation::AppearAnimation(engine::Tweener& tweens, AnimationParams params, bool oneTime)
    : animationParams(params), isOneTime(oneTime), tweens_(tweens) {}

void AppearAnimation::onEnable() {
  if (!active) return;
  position_ = node().position();
  scale_ = node().scale();
  running_ = AnimateIn(tweens_, node(), animationParams);
  if (isOneTime) active = false;
}

void AppearAnimation::onDisable() {
  // Only an entrance cut short is undone: a finished one is already at its
  // pose, and whatever moved the element since keeps its say.
  if (!running_.active()) return;
  running_.kill();
  tweens_.killTarget(node());
  node().setPosition(position_);
  node().setScale(scale_);
  node().setAlpha(1);
}

}  // namespace kalvor
