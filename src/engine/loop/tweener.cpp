/*
 * Builds tweens and drives them through time. A property maker fills a TweenCore with two
 * closures: begin stores the start value in a shared slot, and apply writes a value worked out
 * from that slot and the eased progress, so begin has to run before apply. The core goes into
 * tweens_, and the caller gets a handle to the same core. advance() adds the frame time to each
 * playing core and seeks it, then sweeps out the ended ones. The kill methods just set flags and
 * leave removal to that sweep, so callbacks may call them in the middle of a frame.
 */
#include "engine/loop/tweener.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "engine/loop/tween_core.h"
#include "engine/random.h"
#include "engine/scene/node.h"

namespace kalvor::engine {

using detail::TweenCore;

namespace {

std::shared_ptr<TweenCore> makeCore(double seconds) {
  auto core = std::make_shared<TweenCore>();
  core->duration = toMicros(seconds);
  return core;
}

// t is not clamped: lerp(10, 20, 1.1) gives 21, so an eased progress above 1 carries the value
// past its target.
float lerp(float a, float b, float t) { return a + (b - a) * t; }

// A tween of one property of a node: `get` reads the start value when the
// tween starts (after its delay), `set` writes the eased value toward `to`.
template <class T, class Get, class Set>
std::shared_ptr<TweenCore> propertyCore(Node& node, T to, double seconds, Get get, Set set) {
  auto core = makeCore(seconds);
  // Both closures copy this pointer, so they share one start value. A T captured by value would
  // give apply its own copy, which begin could not fill.
  auto from = std::make_shared<T>();
  // A raw pointer does not keep the node alive. The core has to go through nodeTween, which
  // attaches the node's life, so that a destroyed node ends the tween.
  Node* n = &node;
  core->begin = [n, from, get] { *from = std::invoke(get, *n); };
  core->apply = [n, from, to, set](float e, float) { set(*n, lerp(*from, to, e)); };
  return core;
}

// A move along one axis (0 = x, 1 = y) of a position, leaving the other axis
// where it is at each frame.
template <class Get, class Set>
std::shared_ptr<TweenCore> axisCore(Node& node, int axis, float to, double seconds, Get get,
                                    Set set) {
  return propertyCore(
      node, to, seconds,
      [get, axis](const Node& n) {
        Vec2 p = std::invoke(get, n);
        return axis == 0 ? p.x : p.y;
      },
      [get, set, axis](Node& n, float v) {
        // The position is read again each frame and one axis replaced, so an x tween and a y tween
        // can run on the same node together. Writing back a stored start position would undo the
        // other one's work.
        Vec2 p = std::invoke(get, n);
        (axis == 0 ? p.x : p.y) = v;
        set(n, p);
      });
}

// Punches and shakes: the property's start value plus an offset that depends
// on progress (and ends at zero).
template <class Get, class Set, class Offset>
std::shared_ptr<TweenCore> offsetCore(Node& node, double seconds, Get get, Set set, Offset offset) {
  auto core = makeCore(seconds);
  auto from = std::make_shared<Vec2>();
  Node* n = &node;
  core->begin = [n, from, get] { *from = std::invoke(get, *n); };
  // The offset is added to the stored start value, not to the current one, so offsets do not pile
  // up from frame to frame. Whatever else writes this property meanwhile is overwritten.
  core->apply = [n, from, set, offset](float e, float) { std::invoke(set, *n, *from + offset(e)); };
  return core;
}

// The hop of a jump at eased progress e: `jumps` parabolas of the given height.
float hopOffset(float e, float height, int jumps) {
  // t counts hops and f is the progress within the current one. With 2 jumps of height 10, e =
  // 0.25 gives t = 0.5, f = 0.5 and 4 * 10 * 0.25 = 10, the top of the first hop; e = 0.5 gives f
  // = 0, the landing between the two.
  const float t = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(jumps);
  const float f = t - std::floor(t);
  if (t >= static_cast<float>(jumps)) return 0;
  return 4 * height * f * (1 - f);
}

// Punch curve: decaying swings, positive first, ending at 0.
float punchWave(float e, int halfSwings, float elasticity) {
  // With 10 half swings, e = 0.05 is the first peak: sine 1 times 0.95 gives 0.95. At e = 0.15 the
  // sine is -1, which gives -0.85 at elasticity 1 and 0 at elasticity 0, since elasticity scales
  // just the negative swings. The factor 1 - e brings the end to 0.
  float w = std::sin(std::numbers::pi_v<float> * static_cast<float>(halfSwings) * e);
  if (w < 0) w *= std::clamp(elasticity, 0.0f, 1.0f);
  return (1 - e) * w;
}

int halfSwingsFor(int vibrato, double seconds) {
  // A vibrato of 10 over 0.5 seconds gives 5. A negative vibrato counts as 0, and the minimum of 1
  // keeps one swing in very short punches.
  return std::max(1, static_cast<int>(std::lround(std::max(0, vibrato) * seconds)));
}

// Precomputed shake offsets: starts and ends at 0, decaying in between.
std::vector<Vec2> shakePoints(Random& random, double seconds, Vec2 strength, int vibrato,
                              float randomness) {
  // At least two segments, so there is one or more random points between the zero at the start and
  // the zero at the end.
  const int segments = std::max(2, static_cast<int>(std::lround(std::max(0, vibrato) * seconds)));
  randomness = std::clamp(randomness, 0.0f, 180.0f);
  std::vector<Vec2> points;
  points.reserve(segments + 1);
  points.push_back({});
  double angle = random.unit() * 360.0;
  for (int k = 1; k < segments; ++k) {
    // Each step turns to the opposite side, give or take randomness. With randomness 90, a draw of
    // 0.75 adds 180 + 0.5 * 90 = 225 degrees; with 0 the shake runs to and fro along one line.
    if (k > 1) angle += 180.0 + (random.unit() * 2 - 1) * randomness;
    // The first random point has full strength and the last 2 / segments of it. Five segments give
    // 1, 0.8, 0.6 and 0.4 before the closing zero.
    const float decay = static_cast<float>(segments - k + 1) / static_cast<float>(segments);
    const double r = angle * std::numbers::pi / 180.0;
    points.push_back({static_cast<float>(std::cos(r)) * strength.x * decay,
                      static_cast<float>(std::sin(r)) * strength.y * decay});
  }
  points.push_back({});
  return points;
}

Vec2 shakeAt(const std::vector<Vec2>& points, float e) {
  const int segments = static_cast<int>(points.size()) - 1;
  const float s = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(segments);
  // At e = 1, s equals segments, and without the min points[k + 1] would read past the end. With k
  // held at segments - 1 the fraction becomes 1, which lands on the final zero. For five segments,
  // e = 0.5 gives s = 2.5, halfway between points 2 and 3.
  const int k = std::min(segments - 1, static_cast<int>(s));
  return lerp(points[k], points[k + 1], s - static_cast<float>(k));
}

}  // namespace

Tweener::Tweener(Random* random) : random_(random) {}
Tweener::~Tweener() {
  // Handles kept elsewhere report the tweens ended; the callbacks go now, so a
  // callback holding its own handle does not keep its tween alive.
  for (auto& core : tweens_) {
    core->killed = true;
    core->release();
  }
}

// The source is borrowed, so it must outlive its use here. Passing null goes back to the Tweener's
// own source, which carries on from where it stopped instead of starting over.
void Tweener::setRandom(Random* random) { random_ = random; }

Random& Tweener::random() {
  if (random_) return *random_;
  if (!ownRandom_) ownRandom_ = std::make_unique<SeededRandom>(1);
  return *ownRandom_;
}

Tween Tweener::add(std::shared_ptr<TweenCore> core) {
  // The list takes its own share before the handle takes the rest, so the tween plays on even when
  // the caller drops the handle.
  tweens_.push_back(core);
  return Tween(std::move(core));
}

Tween Tweener::nodeTween(Node& node, std::shared_ptr<TweenCore> core) {
  // target is the identity that killTarget and pauseTarget compare with; life is what tells that
  // the node is gone. Both are set before the tween enters the list.
  core->target = &node;
  core->life = node.life();
  core->hasLife = true;
  return add(std::move(core));
}

Tween Tweener::move(Node& node, Vec2 to, double seconds) {
  return nodeTween(node, propertyCore(node, to, seconds, &Node::worldPosition,
                                      [](Node& n, Vec2 p) { n.setWorldPosition(p); }));
}

Tween Tweener::moveLocal(Node& node, Vec2 to, double seconds) {
  return nodeTween(node, propertyCore(node, to, seconds, &Node::position,
                                      [](Node& n, Vec2 p) { n.setPosition(p); }));
}

Tween Tweener::moveX(Node& node, float to, double seconds) {
  return nodeTween(node, axisCore(node, 0, to, seconds, &Node::worldPosition,
                                  [](Node& n, Vec2 p) { n.setWorldPosition(p); }));
}

Tween Tweener::moveY(Node& node, float to, double seconds) {
  return nodeTween(node, axisCore(node, 1, to, seconds, &Node::worldPosition,
                                  [](Node& n, Vec2 p) { n.setWorldPosition(p); }));
}

Tween Tweener::moveLocalX(Node& node, float to, double seconds) {
  return nodeTween(node, axisCore(node, 0, to, seconds, &Node::position,
                                  [](Node& n, Vec2 p) { n.setPosition(p); }));
}

Tween Tweener::moveLocalY(Node& node, float to, double seconds) {
  return nodeTween(node, axisCore(node, 1, to, seconds, &Node::position,
                                  [](Node& n, Vec2 p) { n.setPosition(p); }));
}

Tween Tweener::scale(Node& node, Vec2 to, double seconds) {
  return nodeTween(
      node, propertyCore(node, to, seconds, &Node::scale, [](Node& n, Vec2 s) { n.setScale(s); }));
}

Tween Tweener::rotate(Node& node, float toDegrees, double seconds) {
  // The angle follows the plain numbers: a start of 350 and a target of 10 turns back through 340
  // degrees, not forward through 20.
  return nodeTween(node, propertyCore(node, toDegrees, seconds, &Node::rotation,
                                      [](Node& n, float r) { n.setRotation(r); }));
}

Tween Tweener::fade(Node& node, float toAlpha, double seconds) {
  return nodeTween(node, propertyCore(node, toAlpha, seconds, &Node::alpha,
                                      [](Node& n, float a) { n.setAlpha(a); }));
}

Tween Tweener::color(Node& node, Color to, double seconds) {
  return nodeTween(
      node, propertyCore(node, to, seconds, &Node::color, [](Node& n, Color c) { n.setColor(c); }));
}

Tween Tweener::value(float from, float to, double seconds, std::function<void(float)> setter) {
  auto core = makeCore(seconds);
  // No begin is needed, because the start value is given by the caller. An empty setter is
  // allowed; the tween then just passes the time.
  core->apply = [from, to, setter = std::move(setter)](float e, float) {
    if (setter) setter(lerp(from, to, e));
  };
  return add(std::move(core));
}

Tween Tweener::value(float from, float to, double seconds, std::function<void(float)> setter,
                     const OwnerToken& owner) {
  Tween t = value(from, to, seconds, std::move(setter));
  t.core_->life = owner.watch();
  t.core_->hasLife = true;
  return t;
}

Tween Tweener::jumpTween(Node& node, Vec2 to, float height, int jumps, double seconds, bool local) {
  auto core = makeCore(seconds);
  auto from = std::make_shared<Vec2>();
  Node* n = &node;
  // With zero jumps hopOffset would return 0 throughout and the node would slide flat, so at least
  // one hop is made.
  jumps = std::max(1, jumps);
  core->begin = [n, from, local] { *from = local ? n->position() : n->worldPosition(); };
  core->apply = [n, from, to, height, jumps, local](float e, float) {
    Vec2 p = lerp(*from, to, e);
    // The hop is added after the straight move. Going from (0, 0) to (100, 0) with height 20 and 2
    // jumps, e = 0.25 puts the node at (25, 20).
    p.y += hopOffset(e, height, jumps);
    if (local)
      n->setPosition(p);
    else
      n->setWorldPosition(p);
  };
  return nodeTween(node, std::move(core));
}

Tween Tweener::jump(Node& node, Vec2 to, float height, int jumps, double seconds) {
  return jumpTween(node, to, height, jumps, seconds, false);
}

Tween Tweener::jumpLocal(Node& node, Vec2 to, float height, int jumps, double seconds) {
  return jumpTween(node, to, height, jumps, seconds, true);
}

Tween Tweener::punchScale(Node& node, Vec2 strength, double seconds, int vibrato,
                          float elasticity) {
  // The count is fixed here from the duration passed in, and the closure keeps it for the life of
  // the tween.
  const int halfSwings = halfSwingsFor(vibrato, seconds);
  return nodeTween(node, offsetCore(
                             node, seconds, &Node::scale, [](Node& n, Vec2 v) { n.setScale(v); },
                             [strength, halfSwings, elasticity](float e) {
                               return strength * punchWave(e, halfSwings, elasticity);
                             }));
}

Tween Tweener::punchPosition(Node& node, Vec2 strength, double seconds, int vibrato,
                             float elasticity) {
  const int halfSwings = halfSwingsFor(vibrato, seconds);
  return nodeTween(node,
                   offsetCore(
                       node, seconds, &Node::position, [](Node& n, Vec2 v) { n.setPosition(v); },
                       [strength, halfSwings, elasticity](float e) {
                         return strength * punchWave(e, halfSwings, elasticity);
                       }));
}

Tween Tweener::shakeScale(Node& node, double seconds, Vec2 strength, int vibrato,
                          float randomness) {
  // The offsets are drawn once, at the call, so the order of shake calls decides which numbers
  // each one gets from the random source. Copies of the closure share this one table.
  auto points = std::make_shared<std::vector<Vec2>>(
      shakePoints(random(), seconds, strength, vibrato, randomness));
  return nodeTween(node, offsetCore(
                             node, seconds, &Node::scale, [](Node& n, Vec2 v) { n.setScale(v); },
                             [points](float e) { return shakeAt(*points, e); }));
}

Tween Tweener::shakePosition(Node& node, double seconds, Vec2 strength, int vibrato,
                             float randomness) {
  auto points = std::make_shared<std::vector<Vec2>>(
      shakePoints(random(), seconds, strength, vibrato, randomness));
  return nodeTween(node,
                   offsetCore(
                       node, seconds, &Node::position, [](Node& n, Vec2 v) { n.setPosition(v); },
                       [points](float e) { return shakeAt(*points, e); }));
}

Tween Tweener::delay(double seconds) { return add(makeCore(seconds)); }

Sequence Tweener::sequence() {
  auto core = std::make_shared<TweenCore>();
  core->isSequence = true;
  return Sequence(add(std::move(core)));
}

namespace {

// Node tweens aimed at the target, in the list and inside its sequences.
template <class F>
void forTarget(const std::vector<std::shared_ptr<TweenCore>>& list, const void* target, F&& f) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    // This copy keeps the core alive while f runs, since f may complete the tween and so run
    // callbacks.
    auto core = list[i];
    if (core->target == target && core->active()) f(*core);
    if (core->isSequence) {
      // The children are gathered before any of them is visited, so a callback that changes items
      // does not disturb this walk. The recursion reaches sequences nested in sequences.
      std::vector<std::shared_ptr<TweenCore>> children;
      for (const auto& item : core->items)
        if (item.tween) children.push_back(item.tween);
      forTarget(children, target, f);
    }
  }
}

}  // namespace

int Tweener::killTarget(const Node& node, bool complete) {
  int killed = 0;
  auto list = tweens_;  // callbacks of completing tweens may add tweens
  forTarget(list, &node, [&](TweenCore& core) {
    // Completion comes before the killed flag, so its callbacks run while the tween is not yet
    // marked as killed.
    if (complete) core.complete();
    core.killed = true;
    ++killed;
  });
  return killed;
}

int Tweener::killAll(bool complete) {
  int killed = 0;
  // The copy keeps the loop steady when a completion callback adds tweens. Those new tweens are
  // not in the copy and outlive this call.
  auto list = tweens_;
  for (auto& core : list) {
    // A tween inside a sequence is driven by that sequence, so ending the sequence is enough and
    // it counts once.
    if (core->inSequence || !core->active()) continue;
    if (complete) core->complete();
    core->killed = true;
    ++killed;
  }
  return killed;
}

void Tweener::pauseTarget(const Node& node) {
  // Tweens inside a sequence are left as they are, unlike in killTarget; they follow their
  // sequence's own time.
  for (auto& core : tweens_)
    if (core->target == &node && !core->inSequence) core->paused = true;
}

void Tweener::resumeTarget(const Node& node) {
  for (auto& core : tweens_)
    if (core->target == &node && !core->inSequence) core->paused = false;
}

int Tweener::activeCount() const {
  // A tween moved into a sequence stays in tweens_ until the next sweep, hence the inSequence test
  // here.
  return static_cast<int>(std::count_if(
      tweens_.begin(), tweens_.end(), [](const auto& c) { return !c->inSequence && c->active(); }));
}

void Tweener::advance(Micros dt) {
  // A callback may call advance() again. The inner call returns before the sweep, so the outer
  // loop's indexes and pointers stay good.
  ++depth_;
  // Tweens made by callbacks during this phase first move next frame.
  const std::size_t count = tweens_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // The raw pointer survives growth of the vector: a push_back moves the shared pointers, not
    // the cores, and nothing is erased until the loop ends.
    TweenCore* core = tweens_[i].get();
    if (core->inSequence || core->paused) continue;
    if (!core->active()) {
      // A vanished target is recorded as a kill, so the tween stays ended from now on; the sweep
      // below then drops it.
      core->killed = core->killed || core->targetGone();
      continue;
    }
    // seek takes the total time, not the step: two frames of 16000 microseconds seek to 16000 and
    // then 32000.
    core->elapsed += dt;
    core->seek(core->elapsed);
  }
  --depth_;
  if (depth_ > 0) return;
  std::erase_if(tweens_, [](const std::shared_ptr<TweenCore>& c) {
    if (c->inSequence) return true;  // its sequence drives it now
    if (c->active()) return false;
    // A handle may still hold the core after it leaves the list, so its callbacks are let go
    // explicitly.
    c->release();
    return true;
  });
}

}  // namespace kalvor::engine
