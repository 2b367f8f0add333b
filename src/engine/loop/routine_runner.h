// RoutineRunner: starts, resumes and stops routines (see routine.h). The loop
// owns one and resumes it once per frame, in start order, in its routine phase.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/loop/owner_token.h"
#include "engine/loop/routine.h"
#include "engine/loop/time.h"

namespace kalvor::engine {

class Node;

class RoutineRunner {
 public:
  // `time` is the loop's clock; waits are measured against it.
  explicit RoutineRunner(const Time& time);
  ~RoutineRunner();
  RoutineRunner(const RoutineRunner&) = delete;
  RoutineRunner& operator=(const RoutineRunner&) = delete;

  // Runs the routine up to its first suspension and keeps it running until it
  // ends or is stopped. An empty or finished routine gives a handle that is
  // not running. With an owner, the routine stops when the owner is released
  // or destroyed (a node's owner is released when the node is destroyed).
  RoutineHandle start(Routine routine);
  RoutineHandle start(Routine routine, const OwnerToken& owner);
  RoutineHandle start(Routine routine, Node& owner);

  void stop(const RoutineHandle& handle) { handle.stop(); }
  void stopOwner(const OwnerToken& owner);
  void stopAll();

  // Routines started and not yet ended or stopped.
  int runningCount() const;

  // The loop's routine phase: resumes every routine whose wait is over.
  void resumeDue();
  // The loop's end of frame: frees the frames of routines whose owner went,
  // before the owner's memory goes (a frame's locals may point into it).
  void freeOrphans();

  const Time& time() const { return time_; }

 private:
  friend class RoutineHandle;
  RoutineHandle launch(Routine routine, std::weak_ptr<const void> owner, bool hasOwner);
  void finish(detail::RoutineChain& chain);
  void sweep();

  const Time& time_;
  std::vector<std::shared_ptr<detail::RoutineChain>> chains_;
  std::uint64_t nextId_ = 1;
  int depth_ = 0;  // > 0 while resuming: ended chains are swept afterwards
};

}  // namespace kalvor::engine
