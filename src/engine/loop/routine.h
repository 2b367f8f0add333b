// Routines: long actions written as C++20 coroutines and stepped by the frame
// loop. A routine returns `Routine` and suspends with
//
//   co_await Wait{0.5};            // frame-loop timer; resumes on the first frame
//                                  // whose running time reaches the end (0 s: next frame)
//   co_await NextFrame{};          // the next frame
//   co_await Until{[&] { return done; }};  // true already: goes on at once;
//                                  // otherwise checked once per frame
//   co_await otherRoutine(args);   // runs it to its end inside this routine
//   co_await handle;               // a started routine (RoutineHandle) ends
//   co_await tween;                // a tween ends (see tween.h)
//
// Start one with RoutineRunner::start (or Loop::start): it runs synchronously up
// to its first suspension. Stopping a routine destroys its frame, and with it
// any routine it is awaiting.
//
// Routines keep their parameters by value in their frame, not what those refer
// to: take parameters by value (or shared_ptr), never by reference, and do not
// write routines as capturing lambdas (the lambda object dies first).
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/loop/time.h"

namespace kalvor::engine {

class RoutineRunner;
namespace detail {
struct RoutineChain;
}

class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    detail::RoutineChain* chain = nullptr;  // the started routine this frame runs in
    std::coroutine_handle<> continuation;   // the routine awaiting this one

    Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    // Logged; the whole started routine stops (nothing escapes the loop).
    void unhandled_exception() noexcept;
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // True for an empty routine or one that ran to its end.
  bool done() const { return !h_ || h_.done(); }

  // co_await of a routine: runs it inside the awaiting one.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() & noexcept { return {h_}; }
  Awaiter operator co_await() && noexcept { return {h_}; }

 private:
  friend class RoutineRunner;
  explicit Routine(Handle h) : h_(h) {}
  Handle h_;
};

// Resumes on the first frame after this one whose running time has reached
// the time of the await plus `seconds` (0 or less: the next frame).
struct Wait {
  double seconds = 0;

  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Goes on at once when the predicate already holds (or is empty); otherwise it
// is checked once per frame, in the routine phase, until it holds.
struct Until {
  std::function<bool()> predicate;

  bool await_ready() const { return !predicate || predicate(); }
  bool await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

// A started routine. Copyable; outliving the routine (or the runner) is safe.
class RoutineHandle {
 public:
  RoutineHandle() = default;

  // Still started: neither ended, failed nor stopped, and its owner lives.
  bool running() const;
  // Stops the routine (and what it awaits). A routine may stop itself: its
  // frame is then freed once it suspends. Does nothing when not running.
  void stop() const;
  std::uint64_t id() const;

  // Waits until the routine is no longer running.
  Until operator co_await() const {
    return Until{[h = *this] { return !h.running(); }};
  }

 private:
  friend class RoutineRunner;
  explicit RoutineHandle(std::weak_ptr<detail::RoutineChain> c) : chain_(std::move(c)) {}
  std::weak_ptr<detail::RoutineChain> chain_;
};

}  // namespace kalvor::engine
