/*
 * Plays tweens and timelines from a single playing time. seek takes off the delay, works out the
 * loop and how far into it the time falls, and passes that fraction to the setter or, for a
 * sequence, turns it into a timeline time from which drive seeks the placed tweens. Callbacks may
 * kill a tween or destroy its target, so active() is checked again after they run. Tween and
 * Sequence are handles that configure a shared core, and their settings do nothing when there is
 * none.
 */
#include "engine/loop/tween.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/loop/guarded.h"
#include "engine/loop/tween_core.h"
#include "engine/scene/node.h"

namespace kalvor::engine {

namespace detail {

namespace {

void guardedCall(const std::function<void()>& f) {
  if (f) guarded("Tween callback", f);
}

}  // namespace

// A delay of 0.5 s, a duration of 1 s and 3 loops give 3500000. Negative loops with no duration
// count as a single run, as they do in seek.
Micros TweenCore::span() const {
  if (loops < 0 && duration > 0) return -1;
  return delay + duration * std::max(1, loops);
}

bool TweenCore::ensureStarted() {
  if (started) return true;
  // Set before the callbacks, so a start callback that calls kill(true) passes straight through
  // here instead of starting the tween again. The result then tells the caller to stop.
  started = true;
  if (begin) begin();
  guardedCall(startCallback);
  return active();
}

void TweenCore::applyEased(float raw) {
  if (!apply) return;
  // A value setter is game code: a throw ends the tween, not the frame.
  if (!guarded("Tween setter", [&] { apply(easeValue(ease, raw), raw); })) killed = true;
}

void TweenCore::applyRun(float raw) {
  if (isSequence) {
    const float eased = easeValue(ease, raw);
    // The ease bends the timeline itself: an eased value of 0.25 on a 2 s sequence drives its
    // items to 500000.
    drive(static_cast<Micros>(static_cast<double>(eased) * static_cast<double>(duration)));
  } else {
    applyEased(raw);
  }
}

// Readies the items for another loop, nested sequences included. Clearing started makes begin read
// the start values again and clearing finished lets completion callbacks fire again; killed is
// left alone, so a killed tween stays out of later loops.
void TweenCore::resetTimeline() {
  for (Item& item : items) {
    item.fired = false;
    if (item.tween) {
      item.tween->started = false;
      item.tween->finished = false;
      item.tween->currentLoop = 0;
      item.tween->resetTimeline();
    }
  }
}

void TweenCore::drive(Micros timelineTime) {
  // Items run in the order they were placed, not by time. The size is read on each pass because a
  // callback may append more, and a callback that ends the sequence stops the walk.
  for (std::size_t i = 0; i < items.size() && active(); ++i) {
    Item& item = items[i];
    if (item.tween) {
      if (timelineTime >= item.at || item.tween->started) item.tween->seek(timelineTime - item.at);
    } else if (!item.fired && timelineTime >= item.at) {
      item.fired = true;
      auto callback = item.callback;  // the callback may change the sequence
      guardedCall(callback);
    }
  }
}

void TweenCore::finishRun() {
  // Set before the callback, so a kill(true) made inside it finds the tween inactive and cannot
  // complete it twice.
  finished = true;
  guardedCall(completeCallback);
}

void TweenCore::seek(Micros t) {
  if (!active()) {
    if (targetGone()) killed = true;  // ends silently
    return;
  }
  if (t < delay) return;
  if (!ensureStarted()) return;
  const Micros e = t - delay;
  // A sequence replays its timeline forward on every loop.
  const bool yoyo = loopMode == LoopMode::Yoyo && !isSequence;
  const bool endless = loops < 0 && duration > 0;
  const int runs = std::max(1, loops);
  // With no duration there is no fraction to compute, and the divisions below would divide by
  // zero; the tween jumps to its end in one call.
  if (duration <= 0) {
    applyRun(1);
    if (active()) finishRun();
    return;
  }
  if (!endless && e >= duration * runs) {
    // The step reached the end from an earlier loop: close that run and reset, so that the last
    // run fires its callbacks too.
    if (runs - 1 > currentLoop && isSequence) {
      drive(duration);
      resetTimeline();
    }
    currentLoop = runs - 1;
    // A yoyo of 2 loops ends on its backward run, at raw 0, which is the start value; one of 3
    // loops ends at raw 1.
    const bool backwards = yoyo && currentLoop % 2 == 1;
    applyRun(backwards ? 0.0f : 1.0f);
    if (active()) finishRun();
    return;
  }
  // With a duration of 1000000 and e at 1250000, loop is 1 and raw is 0.25, which a yoyo turns
  // into 0.75.
  const int loop = static_cast<int>(e / duration);
  if (loop > currentLoop) {
    // Close the run that ended so its callbacks fire, then start afresh.
    if (isSequence) {
      drive(duration);
      resetTimeline();
    } else if (!yoyo) {
      // A yoyo needs no closing value, since its next run begins where this one ended.
      applyRun(1);
    }
    currentLoop = loop;
    if (!active()) return;
  }
  float raw = static_cast<float>(static_cast<double>(e % duration) / static_cast<double>(duration));
  if (yoyo && loop % 2 == 1) raw = 1 - raw;
  applyRun(raw);
}

void TweenCore::complete() {
  if (!active()) return;
  if (!ensureStarted()) return;
  // Picks the same final value as seek does for a full play. An endless yoyo has no last loop and
  // ends at raw 1.
  const bool backwards =
      loopMode == LoopMode::Yoyo && !isSequence && loops > 0 && (loops - 1) % 2 == 1;
  if (isSequence)
    drive(backwards ? 0 : duration);
  else
    applyEased(backwards ? 0.0f : 1.0f);
  if (active()) finishRun();
}

void TweenCore::release() {
  begin = nullptr;
  apply = nullptr;
  startCallback = nullptr;
  completeCallback = nullptr;
  for (Item& item : items) {
    if (!item.tween) continue;
    item.tween->killed = true;  // a killed sequence ends what it was driving
    item.tween->release();
  }
  items.clear();
}

}  // namespace detail

Tween& Tween::setEase(Ease ease) {
  if (core_) core_->ease = ease;
  return *this;
}

Tween& Tween::setDelay(double seconds) {
  if (core_) core_->delay = toMicros(seconds);
  return *this;
}

Tween& Tween::setLoops(int count, LoopMode mode) {
  if (core_) {
    core_->loops = count == 0 ? 1 : count;
    core_->loopMode = mode;
  }
  return *this;
}

Tween& Tween::onComplete(std::function<void()> callback) {
  if (core_) core_->completeCallback = std::move(callback);
  return *this;
}

Tween& Tween::onStart(std::function<void()> callback) {
  if (core_) core_->startCallback = std::move(callback);
  return *this;
}

Tween& Tween::setOwner(const OwnerToken& owner) {
  if (core_) {
    // The watch of a token already released is expired from the start, so the tween becomes
    // inactive at once.
    core_->owner = owner.watch();
    core_->hasOwner = true;
  }
  return *this;
}

Tween& Tween::setOwner(Node& node) { return setOwner(node.owner()); }

bool Tween::active() const { return core_ && core_->active(); }
bool Tween::paused() const { return core_ && core_->paused; }
double Tween::elapsed() const { return core_ ? toSeconds(core_->elapsed) : 0; }

double Tween::totalDuration() const {
  if (!core_) return 0;
  const Micros span = core_->span();
  return span < 0 ? -1 : toSeconds(span);
}

void Tween::pause() const {
  if (core_) core_->paused = true;
}

void Tween::resume() const {
  if (core_) core_->paused = false;
}

void Tween::kill(bool complete) const {
  if (!core_ || !core_->active()) return;
  if (complete) core_->complete();
  core_->killed = true;
}

namespace {

// Takes a tween out of the Tweener's list and places it on the timeline.
void place(detail::TweenCore& seq, Micros at, const std::shared_ptr<detail::TweenCore>& child) {
  if (!child || child.get() == &seq) return;
  if (child->inSequence) {
    log::write("Tween placed in a second sequence; ignored");
    return;
  }
  if (child->loops < 0) {
    log::write("Endless tween placed in a sequence; it plays one run there");
    child->loops = 1;
  }
  child->inSequence = true;
  // From here on the playing time comes from the sequence, so time already played and a pause are
  // dropped.
  child->elapsed = 0;
  child->paused = false;
  seq.items.push_back({at, child, {}, false});
  // The span is read once, at placing: a delay or loop count set on the child afterwards does not
  // lengthen the timeline.
  seq.duration = std::max(seq.duration, at + child->span());
}

}  // namespace

Sequence& Sequence::append(Tween tween) {
  if (auto* seq = tween_.core_.get()) {
    const Micros at = seq->duration;
    // Remembered for join. After a 1 s tween at 0 and a 0.5 s interval, join still places at 0,
    // while append places at 1.5 s.
    seq->lastPlacedAt = at;
    place(*seq, at, tween.core_);
  }
  return *this;
}

Sequence& Sequence::join(Tween tween) {
  if (auto* seq = tween_.core_.get()) place(*seq, seq->lastPlacedAt, tween.core_);
  return *this;
}

Sequence& Sequence::insert(double atSeconds, Tween tween) {
  if (auto* seq = tween_.core_.get()) place(*seq, toMicros(atSeconds), tween.core_);
  return *this;
}

Sequence& Sequence::appendInterval(double seconds) {
  if (auto* seq = tween_.core_.get()) seq->duration += toMicros(seconds);
  return *this;
}

// Neither the end nor lastPlacedAt moves, so callbacks appended in a row share one time and fire
// in the order added.
Sequence& Sequence::appendCallback(std::function<void()> callback) {
  if (auto* seq = tween_.core_.get())
    seq->items.push_back({seq->duration, nullptr, std::move(callback), false});
  return *this;
}

Sequence& Sequence::insertCallback(double atSeconds, std::function<void()> callback) {
  if (auto* seq = tween_.core_.get()) {
    const Micros at = toMicros(atSeconds);
    seq->items.push_back({at, nullptr, std::move(callback), false});
    // A callback past the end stretches the timeline to reach it: one at 3 s makes a 2 s sequence
    // last 3 s.
    seq->duration = std::max(seq->duration, at);
  }
  return *this;
}

}  // namespace kalvor::engine
