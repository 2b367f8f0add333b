/*
 * Builds the tweens that bring interface elements in and out, and hands them back to the caller.
 * The pop functions clear earlier tweens from the node, then drive its scale from whatever it is
 * at that moment. AnimateIn and AnimateOut read the node's pose at the call, work out the far pose
 * from direction and distance, and run fade and motion side by side in one sequence.
 */
#include "game/shell/ui_animations.h"

#include <cmath>

namespace kalvor {

namespace {

using engine::Vec2;

// Direction offset of the moving directions: where the element comes from
// when it enters (it leaves the opposite way).
Vec2 EntryOffset(AnimationDirection direction, float distance) {
  // The sign of distance is dropped, so only the direction picks the side: RightToLeft with -20
  // still starts 20 units to the right.
  const float d = std::fabs(distance);
  switch (direction) {
    case AnimationDirection::RightToLeft:
      return {d, 0};
    case AnimationDirection::LeftToRight:
      return {-d, 0};
    case AnimationDirection::UpToBottom:
      return {0, d};
    case AnimationDirection::BottomToUp:
      return {0, -d};
    default:
      return {};
  }
}

bool IsDepth(AnimationDirection direction) {
  return direction == AnimationDirection::BackToFront ||
         direction == AnimationDirection::FrontToBack;
}

// BackToFront grows from 1/distance, FrontToBack shrinks from distance. A
// distance of 0 would make the element infinite (or vanish for good): no
// scaling then.
float DepthFactor(AnimationDirection direction, float distance) {
  // With distance 20, BackToFront gives 0.05 and FrontToBack gives 20. NaN and infinity fall back
  // to 1, as zero does.
  if (distance == 0 || !std::isfinite(distance)) return 1;
  return direction == AnimationDirection::BackToFront ? 1 / distance : distance;
}

}  // namespace

engine::Tween ScaleUp(engine::Tweener& tweens, engine::Node& node) {
  tweens.killTarget(node);
  node.setActive(true);
  engine::Sequence pop = tweens.sequence();
  // Appended steps run one after another, 0.2 + 0.1 + 0.3 = 0.6 seconds in all.
  pop.append(tweens.scale(node, kPopScale, kPopGrowSeconds))
      .append(tweens.scale(node, 1.0f, kPopSettleSeconds))
      .append(tweens.shakeScale(node, kPopShakeSeconds, {kPopShakeStrength, kPopShakeStrength},
                                kPopShakeVibrato, kPopShakeRandomness));
  pop.tween().setOwner(node);
  return pop;
}

engine::Tween ScaleDownAndDisable(engine::Tweener& tweens, engine::Node& node) {
  tweens.killTarget(node);
  // A node tween: its callback never runs once the node is destroyed.
  return tweens.scale(node, 0.0f, kPopOutSeconds).onComplete([&node] { node.setActive(false); });
}

engine::Tween ScaleDownAndDestroy(engine::Tweener& tweens, engine::Node& node) {
  tweens.killTarget(node);
  return tweens.scale(node, 0.0f, kPopOutSeconds).onComplete([&node] { node.destroy(); });
}

engine::Tween AnimateIn(engine::Tweener& tweens, engine::Node& node,
                        const AnimationParams& params) {
  // Read before the node is moved or scaled below: the tweens return to these values, so the node
  // has to stand at its resting pose when this is called.
  const Vec2 position = node.position();
  const Vec2 scale = node.scale();
  // The start pose is applied at once, not after the delay; otherwise the element would show at
  // its final place while waiting and then jump.
  node.setAlpha(params.initialAlpha);
  engine::Tween pose;
  if (IsDepth(params.animationDirection)) {
    node.setScale(scale * DepthFactor(params.animationDirection, params.distance));
    pose = tweens.scale(node, scale, params.duration);
  } else {
    node.setPosition(position + EntryOffset(params.animationDirection, params.distance));
    pose = tweens.moveLocal(node, position, params.duration);
  }
  pose.setEase(params.moveEase);
  engine::Sequence in = tweens.sequence();
  in.join(tweens.fade(node, 1, params.duration).setEase(params.fadeEase)).join(pose);
  // The delay sits on the outer sequence, so fade and motion wait together and stay in step.
  in.tween().setDelay(params.delay).setOwner(node);
  return in;
}

engine::Tween AnimateOut(engine::Tweener& tweens, engine::Node& node,
                         const AnimationParams& params) {
  const Vec2 position = node.position();
  const Vec2 scale = node.scale();
  engine::Sequence out = tweens.sequence();
  out.join(tweens.fade(node, params.initialAlpha, params.duration).setEase(params.fadeEase));
  if (IsDepth(params.animationDirection)) {
    // The reverse of the entrance factor: BackToFront leaves shrinking.
    const float factor = DepthFactor(params.animationDirection, params.distance);
    out.join(tweens.moveLocal(node, {0, 0}, params.duration).setEase(params.moveEase))
        .join(tweens.scale(node, scale * factor, params.duration).setEase(params.moveEase));
  } else {
    // Subtracting the offset carries the element on past its place: RightToLeft with distance 20
    // enters from x + 20 and leaves to x - 20.
    out.join(tweens
                 .moveLocal(node,
                            position - EntryOffset(params.animationDirection, params.distance),
                            params.duration)
                 .setEase(params.moveEase))
        .join(tweens.scale(node, 1.0f, params.duration).setEase(params.moveEase));
  }
  out.tween().setDelay(params.delay).setOwner(node);
  return out;
}

}  // namespace kalvor
