// Inside of the routine runner: the state of one started routine, shared by
// its frames, its awaiters and its handles. Not part of the public API.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/loop/routine.h"
#include "engine/loop/time.h"

namespace kalvor::engine::detail {

struct RoutineChain {
  enum class Wake { Ready, Timer, Predicate };

  RoutineRunner* runner = nullptr;
  std::uint64_t id = 0;
  Routine routine;               // owns the outermost frame
  std::coroutine_handle<> leaf;  // the innermost suspended frame
  Wake wake = Wake::Ready;
  Micros wakeAt = 0;
  std::int64_t suspendedFrame = 0;
  const std::function<bool()>* predicate = nullptr;  // lives in the awaiting frame
  std::weak_ptr<const void> owner;
  bool hasOwner = false;
  bool ended = false;        // ran out, failed or was stopped
  bool running = false;      // its frames are on the stack right now
  bool stopPending = false;  // stopped while running: freed once it suspends

  bool ownerGone() const { return hasOwner && owner.expired(); }
  bool live() const { return !ended && !stopPending && !ownerGone(); }
};

}  // namespace kalvor::engine::detail
