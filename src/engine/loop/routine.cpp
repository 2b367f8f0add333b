/*
 * Connects coroutine frames to the runner through the chain that one started routine shares. An
 * awaited routine takes over its parent's chain, remembers the parent and runs at once by direct
 * transfer of control; at its end control returns the same way. Timer and predicate waits record
 * the innermost frame and its wake condition in the chain, so a later resume continues exactly
 * there.
 */
#include "engine/loop/routine.h"

#include <exception>
#include <string>

#include "engine/log.h"
#include "engine/loop/routine_chain.h"
#include "engine/loop/routine_runner.h"

namespace kalvor::engine {

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = nullptr;
  }
  return *this;
}

Routine::~Routine() {
  if (h_) h_.destroy();
}

void Routine::promise_type::unhandled_exception() noexcept {
  std::string what = "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  log::write("Routine stopped by an exception: " + what);
  // The final suspension comes next and reads this flag, which keeps the awaiting frames from
  // resuming.
  if (chain) chain->ended = true;
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  // A failed chain does not go back to its awaiting frames: the runner frees
  // them all from the top.
  if (p.continuation && !(p.chain && p.chain->ended)) return p.continuation;
  // Having no continuation marks the outermost frame, so the whole started routine has run out.
  if (p.chain && !p.continuation) p.chain->ended = true;
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
  child.promise().chain = parent.promise().chain;
  child.promise().continuation = parent;
  return child;
}

namespace {

// The chain of the awaiting frame, or null (logged) when the frame was never
// started by a runner; the await then goes on at once.
detail::RoutineChain* chainOf(Routine::Handle h) {
  detail::RoutineChain* chain = h.promise().chain;
  if (!chain || !chain->runner) {
    log::write("Routine awaited outside a runner; not suspended");
    return nullptr;
  }
  return chain;
}

}  // namespace

bool Wait::await_suspend(Routine::Handle h) const noexcept {
  detail::RoutineChain* chain = chainOf(h);
  if (!chain) return false;
  const Time& time = chain->runner->time();
  chain->leaf = h;
  chain->wake = detail::RoutineChain::Wake::Timer;
  // At 1000000 elapsed, Wait{0.5} wakes at 1500000. Zero seconds gives the present time, and
  // suspendedFrame alone then holds the routine back until the next frame.
  chain->wakeAt = time.elapsedMicros + toMicros(seconds);
  chain->suspendedFrame = time.frame;
  return true;
}

bool NextFrame::await_suspend(Routine::Handle h) const noexcept { return Wait{0}.await_suspend(h); }

bool Until::await_suspend(Routine::Handle h) {
  detail::RoutineChain* chain = chainOf(h);
  if (!chain) return false;
  chain->leaf = h;
  chain->wake = detail::RoutineChain::Wake::Predicate;
  chain->predicate = &predicate;
  chain->suspendedFrame = chain->runner->time().frame;
  return true;
}

bool RoutineHandle::running() const {
  auto chain = chain_.lock();
  return chain && chain->live();
}

void RoutineHandle::stop() const {
  auto chain = chain_.lock();
  if (!chain || chain->ended) return;
  // Its frames are still executing, perhaps beneath this very call, so they cannot be destroyed
  // yet; the runner frees them once resume() returns.
  if (chain->running) {
    chain->stopPending = true;
    return;
  }
  chain->runner->finish(*chain);
}

std::uint64_t RoutineHandle::id() const {
  auto chain = chain_.lock();
  return chain ? chain->id : 0;
}

}  // namespace kalvor::engine
