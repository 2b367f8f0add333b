/*
 * Keeps started routines in a list and steps them through their chains: launch runs one to its
 * first suspension, resumeDue continues those whose wait is over, and finish frees the frames. A
 * finished chain stays listed, marked ended, until sweep erases it at depth zero, so a routine can
 * start or stop others while resumeDue walks the list. An expired owner is noticed right after a
 * resume, in the next resumeDue or in freeOrphans.
 */
#include "engine/loop/routine_runner.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/log.h"
#include "engine/loop/routine_chain.h"
#include "engine/scene/node.h"

namespace kalvor::engine {

RoutineRunner::RoutineRunner(const Time& time) : time_(time) {}

RoutineRunner::~RoutineRunner() {
  // Freeing a frame may start or stop other routines: drain until empty.
  while (!chains_.empty()) {
    auto chains = std::move(chains_);
    chains_.clear();
    for (auto& chain : chains)
      if (!chain->ended) finish(*chain);
  }
}

RoutineHandle RoutineRunner::start(Routine routine) {
  return launch(std::move(routine), {}, false);
}

RoutineHandle RoutineRunner::start(Routine routine, const OwnerToken& owner) {
  return launch(std::move(routine), owner.watch(), true);
}

RoutineHandle RoutineRunner::start(Routine routine, Node& owner) {
  return start(std::move(routine), owner.owner());
}

RoutineHandle RoutineRunner::launch(Routine routine, std::weak_ptr<const void> owner,
                                    bool hasOwner) {
  if (routine.done()) return {};
  if (hasOwner && owner.expired()) return {};  // the owner is already gone: never runs
  auto chain = std::make_shared<detail::RoutineChain>();
  chain->runner = this;
  chain->id = nextId_++;
  chain->routine = std::move(routine);
  chain->leaf = chain->routine.h_;
  // Must be set before the first resume, because awaits and the final suspension find the chain
  // through the promise.
  chain->routine.h_.promise().chain = chain.get();
  chain->owner = std::move(owner);
  chain->hasOwner = hasOwner;
  chains_.push_back(chain);

  // A routine started from inside another nests here: the inner call returns to a depth of 1, so
  // its sweep does nothing and the outermost call cleans up.
  ++depth_;
  chain->running = true;
  chain->leaf.resume();
  chain->running = false;
  --depth_;
  if (!chain->live()) finish(*chain);  // ended, stopped, or its owner went meanwhile
  sweep();
  return RoutineHandle(chain);
}

void RoutineRunner::finish(detail::RoutineChain& chain) {
  // The state is cleared before the frames go, because destructors of their locals may call back
  // into the runner; with ended set, a second stop returns at once. leaf and predicate would
  // otherwise point into freed frames.
  chain.ended = true;
  chain.stopPending = false;
  chain.leaf = nullptr;
  chain.predicate = nullptr;
  // Frees the outermost frame and with it every awaited inner routine.
  Routine frames = std::move(chain.routine);
}

void RoutineRunner::stopOwner(const OwnerToken& owner) {
  const auto watch = owner.watch();
  for (std::size_t i = 0; i < chains_.size(); ++i) {
    auto chain = chains_[i];
    if (!chain->hasOwner || chain->ended) continue;
    // Neither orders before the other when both share one control block. A released token gives an
    // empty watch that matches no chain, so stopOwner has to come before release().
    const bool same = !chain->owner.owner_before(watch) && !watch.owner_before(chain->owner);
    if (same) RoutineHandle(chain).stop();
  }
  sweep();
}

void RoutineRunner::stopAll() {
  for (std::size_t i = 0; i < chains_.size(); ++i) RoutineHandle(chains_[i]).stop();
  sweep();
}

int RoutineRunner::runningCount() const {
  return static_cast<int>(
      std::count_if(chains_.begin(), chains_.end(), [](const auto& c) { return c->live(); }));
}

void RoutineRunner::resumeDue() {
  ++depth_;
  // Routines started during this phase wait at least until the next frame.
  for (std::size_t i = 0; i < chains_.size(); ++i) {
    // The copy keeps the chain alive through its own resume, and an index stays usable when a
    // started routine makes the vector grow.
    auto chain = chains_[i];
    if (chain->ended || chain->running) continue;
    if (chain->ownerGone()) {
      finish(*chain);
      continue;
    }
    // A routine suspended in frame 10 is first considered in frame 11, even if its wakeAt has
    // already passed.
    if (time_.frame <= chain->suspendedFrame) continue;
    bool due = true;
    if (chain->wake == detail::RoutineChain::Wake::Timer) {
      due = time_.elapsedMicros >= chain->wakeAt;
    } else if (chain->wake == detail::RoutineChain::Wake::Predicate && chain->predicate &&
               *chain->predicate) {
      try {
        due = (*chain->predicate)();
      } catch (const std::exception& e) {
        log::write(std::string("Routine stopped: its condition threw: ") + e.what());
        finish(*chain);
        continue;
      } catch (...) {
        log::write("Routine stopped: its condition threw");
        finish(*chain);
        continue;
      }
    }
    if (!due) continue;
    chain->wake = detail::RoutineChain::Wake::Ready;
    // Resuming may destroy the Until that holds the predicate, so the pointer goes first; another
    // await sets it anew.
    chain->predicate = nullptr;
    chain->running = true;
    chain->leaf.resume();
    chain->running = false;
    if (!chain->live()) finish(*chain);  // ended, stopped, or its owner went meanwhile
  }
  --depth_;
  sweep();
}

void RoutineRunner::freeOrphans() {
  for (std::size_t i = 0; i < chains_.size(); ++i) {
    auto chain = chains_[i];
    if (!chain->ended && !chain->running && chain->ownerGone()) finish(*chain);
  }
  sweep();
}

void RoutineRunner::sweep() {
  if (depth_ > 0) return;
  std::erase_if(chains_, [](const auto& c) { return c->ended; });
}

}  // namespace kalvor::engine
