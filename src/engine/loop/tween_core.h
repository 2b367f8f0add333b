// Inside of the tweens: one tween or sequence, driven by its playing time.
// Not part of the public API.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/loop/ease.h"
#include "engine/loop/time.h"
#include "engine/loop/tween.h"

namespace kalvor::engine::detail {

struct TweenCore {
  // ---- settings
  Micros delay = 0;
  Micros duration = 0;  // one run; a sequence's is the end of its timeline
  int loops = 1;        // < 0: endless
  LoopMode loopMode = LoopMode::Restart;
  Ease ease = Ease::Linear;

  // ---- target (node tweens, owned value tweens) and owner (setOwner)
  const void* target = nullptr;
  std::weak_ptr<const void> life;
  bool hasLife = false;
  std::weak_ptr<const void> owner;
  bool hasOwner = false;

  // ---- what it does
  std::function<void()> begin;                        // reads the start values
  std::function<void(float eased, float raw)> apply;  // one run's progress
  std::function<void()> startCallback;
  std::function<void()> completeCallback;

  // ---- sequence timeline
  struct Item {
    Micros at = 0;
    std::shared_ptr<TweenCore> tween;
    std::function<void()> callback;
    bool fired = false;
  };
  bool isSequence = false;
  std::vector<Item> items;
  Micros lastPlacedAt = 0;

  // ---- state
  Micros elapsed = 0;  // playing time, delay included
  int currentLoop = 0;
  bool started = false;
  bool finished = false;
  bool killed = false;
  bool paused = false;
  bool inSequence = false;  // driven by a sequence, not by the Tweener

  // What the tween works on went: it ends silently.
  bool targetGone() const { return (hasLife && life.expired()) || (hasOwner && owner.expired()); }
  bool active() const { return !finished && !killed && !targetGone(); }
  // Delay plus every run; -1 when endless.
  Micros span() const;

  // Moves to playing time t (delay included): starts, applies, completes.
  void seek(Micros t);
  // Jumps to the end, runs the completion callback, and stops.
  void complete();
  // Drops every callback and placed tween of an ended tween: a callback that
  // holds its own Tween handle would otherwise keep the core alive for ever.
  void release();

 private:
  bool ensureStarted();
  void drive(Micros timelineTime);
  void resetTimeline();
  void applyRun(float raw);
  void applyEased(float raw);
  void finishRun();
};

}  // namespace kalvor::engine::detail
