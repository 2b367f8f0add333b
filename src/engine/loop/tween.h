// Tween: a handle on one running tween or sequence, made by the Tweener.
// Copyable and safe to keep after the tween ended (it then reports inactive).
//
// Settings return the handle, so they chain:
//   tweens.move(node, {3, 4}, 0.5).setEase(Ease::OutQuad).onComplete([] { ... });
// Settings take effect when made before the tween starts moving (the frame it
// is created in); a delay set later still counts from the creation.
#pragma once

#include <functional>
#include <memory>

#include "engine/loop/ease.h"
#include "engine/loop/owner_token.h"
#include "engine/loop/routine.h"

namespace kalvor::engine {

class Node;
namespace detail {
struct TweenCore;
}

enum class LoopMode {
  Restart,  // every loop starts again from the start value
  Yoyo,     // every other loop runs backwards (sequences replay forward)
};

class Tween {
 public:
  Tween() = default;

  Tween& setEase(Ease ease);
  // Seconds to wait before the tween starts (its start value is read then).
  Tween& setDelay(double seconds);
  // count < 0 loops for ever; 1 is a single run (the default).
  Tween& setLoops(int count, LoopMode mode = LoopMode::Restart);
  // Called once when the tween reaches its end (not when killed without
  // completing, and never when its target was destroyed).
  Tween& onComplete(std::function<void()> callback);
  // Called once when the tween starts, after its delay.
  Tween& onStart(std::function<void()> callback);
  // Ends the tween silently (no more callbacks) once the owner is released or
  // destroyed: for sequences, timers and value tweens whose callbacks touch a
  // node. A node tween keeps ending with its own node as well.
  Tween& setOwner(const OwnerToken& owner);
  Tween& setOwner(Node& node);

  // Neither finished nor killed, and its target (and owner) lives. A paused
  // tween is active.
  bool active() const;
  bool paused() const;
  // Playing time so far in seconds (delay included).
  double elapsed() const;
  // Delay plus every loop; a negative value for endless loops.
  double totalDuration() const;

  void pause() const;
  void resume() const;
  // Ends the tween. With complete, it first jumps to its end value and runs
  // its completion callback (an endless loop jumps to the end of one run).
  void kill(bool complete = false) const;

  bool valid() const { return static_cast<bool>(core_); }

  // Lets a routine wait for the tween: resumes in the first routine phase after
  // it stopped being active.
  Until operator co_await() const {
    return Until{[t = *this] { return !t.active(); }};
  }

 private:
  friend class Tweener;
  friend class Sequence;
  explicit Tween(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::TweenCore> core_;
};

// A timeline of tweens, callbacks and gaps, itself a tween. Tweens placed in a
// sequence leave the Tweener's own list: the sequence drives them.
class Sequence {
 public:
  Sequence() = default;

  // After everything placed so far.
  Sequence& append(Tween tween);
  // At the same start as the last appended or joined tween (the start of the
  // sequence when nothing was appended yet).
  Sequence& join(Tween tween);
  // At a given time from the start of the sequence.
  Sequence& insert(double atSeconds, Tween tween);
  // A gap of the given seconds at the end.
  Sequence& appendInterval(double seconds);
  // A callback at the current end.
  Sequence& appendCallback(std::function<void()> callback);
  Sequence& insertCallback(double atSeconds, std::function<void()> callback);

  // The sequence as a tween: ease (applied to the timeline), delay, loops,
  // callbacks, pause, kill, co_await.
  Tween& tween() { return tween_; }
  operator Tween() const { return tween_; }

 private:
  friend class Tweener;
  explicit Sequence(Tween tween) : tween_(std::move(tween)) {}
  Tween tween_;
};

}  // namespace kalvor::engine
