#include "engine/loop/loop.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/loop/guarded.h"
#include "engine/scene/scene.h"

namespace kalvor::engine {

Loop::Loop(Scene* scene, Random* random) : scene_(scene), routines_(time_), tweens_(random) {}

Loop::~Loop() = default;

void Loop::step(double seconds) {
  // A frame stepped from inside a frame (a hook or a callback running the
  // loop) would free nodes and reuse lists the outer frame still walks.
  if (stepping_) {
    log::write("Loop::step called during a frame; ignored");
    return;
  }
  stepping_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{stepping_};

  // The running time is summed in seconds and rounded once, so frames of
  // 1/30 s add up to 0.7 s on frame 21 although each is not a whole microsecond.
  if (std::isfinite(seconds) && seconds > 0) elapsedSeconds_ += seconds;
  const Micros now = toMicros(elapsedSeconds_);
  const Micros dt = now - time_.elapsedMicros;
  time_.deltaMicros = dt;
  time_.elapsedMicros = now;
  time_.frame += 1;

  if (scene_) scene_->input().process();
  updateComponents(false);
  runHooks(updates_);
  routines_.resumeDue();
  tweens_.advance(dt);
  if (scene_) scene_->applyLayouts();
  updateComponents(true);
  runHooks(lateUpdates_);
  // Frames of routines whose owner went are freed before the owner's nodes
  // are, so no frame's locals outlive what they point into.
  routines_.freeOrphans();
  if (scene_) scene_->endFrame();
}

int Loop::runFor(double seconds, double frameSeconds) {
  const Micros end = time_.elapsedMicros + toMicros(seconds);
  if (!(frameSeconds > 0) || !std::isfinite(frameSeconds)) frameSeconds = kFrame60;
  if (stepping_) {
    step(frameSeconds);  // logs and does nothing; time would never move
    return 0;
  }
  int frames = 0;
  while (time_.elapsedMicros < end) {
    step(frameSeconds);
    ++frames;
  }
  return frames;
}

void Loop::runFrames(int frames, double frameSeconds) {
  if (stepping_) {
    step(frameSeconds);  // logs the nested call
    return;
  }
  for (int i = 0; i < frames; ++i) step(frameSeconds);
}

bool Loop::runUntil(const std::function<bool()>& done, int maxFrames, double frameSeconds) {
  if (stepping_) {
    step(frameSeconds);  // logs the nested call
    return done && done();
  }
  for (int i = 0; i < maxFrames; ++i) {
    if (done && done()) return true;
    step(frameSeconds);
  }
  return done && done();
}

void Loop::addUpdate(const OwnerToken& owner, Hook hook) {
  if (owner.alive() && hook) updates_.push_back({owner.watch(), std::move(hook)});
}

void Loop::addLateUpdate(const OwnerToken& owner, Hook hook) {
  if (owner.alive() && hook) lateUpdates_.push_back({owner.watch(), std::move(hook)});
}

void Loop::runHooks(std::vector<HookEntry>& hooks) {
  // Hooks added while running wait for the next frame.
  const std::size_t count = hooks.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (hooks[i].owner.expired()) continue;
    Hook hook = hooks[i].hook;  // the vector may grow meanwhile
    guarded("Frame hook", [&] { hook(time_); });
  }
  std::erase_if(hooks, [](const HookEntry& h) { return h.owner.expired(); });
}

void Loop::updateComponents(bool late) {
  if (!scene_) return;
  // Nodes made during the phase wait for the next frame; nodes destroyed
  // during it are skipped (their memory lives until the end of the frame).
  walk_.clear();
  scene_->forEachActiveNode([&](Node& n) {
    if (!n.components_.empty()) walk_.push_back(&n);
  });
  for (Node* n : walk_) {
    for (std::size_t k = 0; k < n->components_.size(); ++k) {
      if (n->destroyed() || !n->activeInHierarchy()) break;
      Component* c = n->components_[k].get();
      if (!c->enabled_) continue;
      if (!c->started_) {
        c->started_ = true;
        guarded("Component start", [&] { c->start(); });
        if (n->destroyed() || !c->enabled_) continue;
      }
      if (late)
        guarded("Component lateUpdate", [&] { c->lateUpdate(time_); });
      else
        guarded("Component update", [&] { c->update(time_); });
    }
  }
}

}  // namespace kalvor::engine
