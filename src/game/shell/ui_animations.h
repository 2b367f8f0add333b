// The shared interface animations: the pop-in and pop-out of popups and the
// entrance (and exit) of panel elements. Each is a set of tweens on the node
// itself, so they end with the node and nothing outlives it.
#pragma once

#include "engine/loop/ease.h"
#include "engine/loop/tween.h"
#include "engine/loop/tweener.h"
#include "engine/scene/node.h"
#include "game/core/shared_enums.h"

namespace kalvor {

// Entrance settings of one element.
struct AnimationParams {
  float initialAlpha = 0;  // alpha it starts from (and leaves to)
  float duration = 1;      // seconds of the fade and of the move or scale
  float delay = 0;         // seconds before it starts
  float distance = 20;     // local units, or scale factor for the depth directions
  AnimationDirection animationDirection = AnimationDirection::UpToBottom;
  engine::Ease fadeEase = engine::Ease::Linear;
  engine::Ease moveEase = engine::Ease::Linear;
};

// The pop-in: shows the node, grows to 1.5, back to 1, then a short shake of
// the scale; ends at scale 1 exactly.
inline constexpr float kPopScale = 1.5f;
inline constexpr double kPopGrowSeconds = 0.2;
inline constexpr double kPopSettleSeconds = 0.1;
inline constexpr double kPopShakeSeconds = 0.3;
inline constexpr float kPopShakeStrength = 0.15f;
inline constexpr int kPopShakeVibrato = 40;
inline constexpr float kPopShakeRandomness = 90;
// The pop-out: shrinks to 0.
inline constexpr double kPopOutSeconds = 0.3;

// The pop animations first end any tween already on the node, so a popup
// closed and opened again quickly is not hidden by the old pop-out.
engine::Tween ScaleUp(engine::Tweener& tweens, engine::Node& node);
// Shrinks to 0, then hides the node (setActive(false)).
engine::Tween ScaleDownAndDisable(engine::Tweener& tweens, engine::Node& node);
// Shrinks to 0, then destroys the node.
engine::Tween ScaleDownAndDestroy(engine::Tweener& tweens, engine::Node& node);

// From the start pose of the direction (offset by |distance|, or scaled by
// 1/distance or distance) and initialAlpha back to the node's pose and alpha 1.
// The alpha is the node's own, which multiplies down its subtree. The returned
// tween is the whole animation (delay included).
engine::Tween AnimateIn(engine::Tweener& tweens, engine::Node& node, const AnimationParams& params);
// The reverse, for panels that leave: to initialAlpha and away in the same
// direction (depth directions: to the local origin, scaled).
engine::Tween AnimateOut(engine::Tweener& tweens, engine::Node& node,
                         const AnimationParams& params);

}  // namespace kalvor
