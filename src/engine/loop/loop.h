// Loop: one frame of the game, in a fixed order:
//   1. queued input is dispatched (Scene::input)
//   2. component updates, then update hooks
//   3. routines whose wait is over are resumed
//   4. tweens advance
//   5. layouts are applied, then component late updates and late hooks
//      (cameras, followers)
//   6. end of frame: the frames of routines whose owner went are freed, then
//      the destroyed nodes
// step() called while a frame runs (from a hook, handler or routine) is
// ignored and logged.
// Tests step fixed frames (1/60 s) or runFor(seconds); the app steps by the
// measured frame time. Nothing here reads the wall clock.
#pragma once

#include <functional>
#include <vector>

#include "engine/loop/owner_token.h"
#include "engine/loop/routine_runner.h"
#include "engine/loop/time.h"
#include "engine/loop/tweener.h"

namespace kalvor::engine {

class Random;
class Scene;

class Loop {
 public:
  // Both optional and not owned. Destroy the loop before the scene: routine
  // frames still held then are freed with the loop, while their nodes live.
  explicit Loop(Scene* scene = nullptr, Random* random = nullptr);
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  // One frame of `seconds` (negative, NaN or infinite counts as 0).
  void step(double seconds);
  // Whole frames of frameSeconds (0 or less: 1/60 s) until at least `seconds`
  // more have passed (1 s at 60 fps is exactly 60 frames). Returns the frames
  // stepped.
  int runFor(double seconds, double frameSeconds = kFrame60);
  void runFrames(int frames, double frameSeconds = kFrame60);
  // Steps frames until the predicate holds, at most maxFrames; whether it held.
  bool runUntil(const std::function<bool()>& done, int maxFrames = 6000,
                double frameSeconds = kFrame60);

  const Time& time() const { return time_; }
  Scene* scene() const { return scene_; }
  void setScene(Scene* scene) { scene_ = scene; }
  RoutineRunner& routines() { return routines_; }
  Tweener& tweens() { return tweens_; }

  // Shortcuts to routines().
  RoutineHandle start(Routine routine) { return routines_.start(std::move(routine)); }
  RoutineHandle start(Routine routine, const OwnerToken& owner) {
    return routines_.start(std::move(routine), owner);
  }
  RoutineHandle start(Routine routine, Node& owner) {
    return routines_.start(std::move(routine), owner);
  }

  // Hooks for objects that are not components: run every frame after the
  // component updates (or late updates) until their owner goes.
  using Hook = std::function<void(const Time&)>;
  void addUpdate(const OwnerToken& owner, Hook hook);
  void addLateUpdate(const OwnerToken& owner, Hook hook);

 private:
  struct HookEntry {
    std::weak_ptr<const void> owner;
    Hook hook;
  };
  void runHooks(std::vector<HookEntry>& hooks);
  void updateComponents(bool late);

  Scene* scene_;
  Time time_;
  double elapsedSeconds_ = 0;
  RoutineRunner routines_;
  Tweener tweens_;
  std::vector<HookEntry> updates_;
  std::vector<HookEntry> lateUpdates_;
  std::vector<Node*> walk_;  // reused node list of the component phases
  bool stepping_ = false;
};

}  // namespace kalvor::engine
