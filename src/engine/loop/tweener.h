// Tweener: makes and advances tweens. The loop owns one and advances it once
// per frame, in its tween phase; a tween made during a frame first moves in
// that frame's tween phase (or the next frame's, when made after it).
//
// Node tweens read their start value when they start (after their delay) and
// end silently, without callbacks, when their node is destroyed. Durations
// are seconds; a duration of 0 jumps to the end at the first advance.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/loop/owner_token.h"
#include "engine/loop/time.h"
#include "engine/loop/tween.h"
#include "engine/scene/geometry.h"

namespace kalvor::engine {

class Node;
class Random;

namespace detail {
struct TweenCore;
}

class Tweener {
 public:
  // `random` serves the shakes; without one the tweener keeps its own seeded
  // source (seed 1), so runs stay repeatable.
  explicit Tweener(Random* random = nullptr);
  ~Tweener();
  Tweener(const Tweener&) = delete;
  Tweener& operator=(const Tweener&) = delete;

  void setRandom(Random* random);

  // Position in the node's layer space ("world" position) or local position.
  Tween move(Node& node, Vec2 to, double seconds);
  Tween moveLocal(Node& node, Vec2 to, double seconds);
  Tween moveX(Node& node, float to, double seconds);
  Tween moveY(Node& node, float to, double seconds);
  // One axis of the local position; the other axis is left to others.
  Tween moveLocalX(Node& node, float to, double seconds);
  Tween moveLocalY(Node& node, float to, double seconds);
  Tween scale(Node& node, Vec2 to, double seconds);
  Tween scale(Node& node, float to, double seconds) { return scale(node, Vec2{to, to}, seconds); }
  // Degrees, counter-clockwise; no wrapping (0 to 360 is a full turn).
  Tween rotate(Node& node, float toDegrees, double seconds);
  // The node's own alpha (children follow, since alpha multiplies down).
  Tween fade(Node& node, float toAlpha, double seconds);
  // The node's colour tint.
  Tween color(Node& node, Color to, double seconds);

  // A number handed to a setter every frame (counters, volume). With an owner,
  // the tween ends silently when the owner goes.
  Tween value(float from, float to, double seconds, std::function<void(float)> setter);
  Tween value(float from, float to, double seconds, std::function<void(float)> setter,
              const OwnerToken& owner);

  // Moves to `to` (layer space, or local position with jumpLocal) while
  // hopping `jumps` times with the given height; the ease drives the ground
  // movement, each hop is a parabola of the given height.
  Tween jump(Node& node, Vec2 to, float height, int jumps, double seconds);
  Tween jumpLocal(Node& node, Vec2 to, float height, int jumps, double seconds);

  // Punch: swings from the start value in the strength direction and back,
  // each swing smaller, ending exactly at the start value. vibrato is swings
  // per second; elasticity (0..1) is how far a swing goes past the start.
  Tween punchScale(Node& node, Vec2 strength, double seconds, int vibrato = 10,
                   float elasticity = 1);
  Tween punchPosition(Node& node, Vec2 strength, double seconds, int vibrato = 10,
                      float elasticity = 1);
  // Shake: jumps between random offsets of decreasing size around the start
  // value and ends exactly at it. vibrato is shakes per second; randomness
  // (0..180 degrees) is how far each new direction may turn from the opposite
  // of the last one. The offsets are drawn from the random source when made.
  Tween shakeScale(Node& node, double seconds, Vec2 strength, int vibrato = 10,
                   float randomness = 90);
  Tween shakePosition(Node& node, double seconds, Vec2 strength, int vibrato = 10,
                      float randomness = 90);

  // Does nothing for the given seconds: a timer with onComplete, or a gap.
  Tween delay(double seconds);
  // An empty sequence, playing from the next advance.
  Sequence sequence();

  // Kills the tweens aimed at this node (not its children). With complete,
  // they jump to their end values and run their completion callbacks first.
  // Returns how many were killed.
  int killTarget(const Node& node, bool complete = false);
  int killAll(bool complete = false);
  void pauseTarget(const Node& node);
  void resumeTarget(const Node& node);

  // Tweens in the Tweener's own list that are still active (sequences count
  // once; tweens inside them do not).
  int activeCount() const;

  // The loop's tween phase.
  void advance(Micros dt);

 private:
  Tween add(std::shared_ptr<detail::TweenCore> core);
  Tween nodeTween(Node& node, std::shared_ptr<detail::TweenCore> core);
  Tween jumpTween(Node& node, Vec2 to, float height, int jumps, double seconds, bool local);
  Random& random();

  std::vector<std::shared_ptr<detail::TweenCore>> tweens_;
  Random* random_ = nullptr;
  std::unique_ptr<Random> ownRandom_;
  int depth_ = 0;
};

}  // namespace kalvor::engine
