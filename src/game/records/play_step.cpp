/*
 * Collects the record texts written during one game action and passes them to the prefs store in a
 * single call. The outermost PlayStep owns the commit; steps opened within it raise the depth and
 * add to the same lists. Stage, AfterCommit and IfRefused fill those lists. Commit writes the
 * group, then runs the follow-ups or, when the store refuses, the participants' restores, the
 * refusal actions and the notice. The state is shared by the whole process without a lock, so
 * steps belong on one thread.
 */
#include "game/records/play_step.h"

#include <algorithm>

#include "engine/json_record.h"
#include "engine/prefs_store.h"
#include "game/core/handy_logger.h"
#include "game/core/platform.h"
#include "game/records/stored_record.h"

namespace kalvor {

namespace {

struct Staged {
  std::string key;
  std::string text;
};

struct StepState {
  int depth = 0;
  std::vector<Staged> staged;
  std::vector<std::function<void()>> afterCommit;
  std::vector<std::function<void()>> ifRefused;
  std::vector<PlayStep::Participant*> participants;
  // Those that kept a copy when the open step began.
  std::vector<PlayStep::Participant*> kept;
  std::function<void()> notice;
  std::function<void(int)> commitHook;
  int commits = 0;
  int refused = 0;
};

// Built on first use, so a participant with static storage can register during start-up; the state
// is then destroyed after that participant.
StepState& state() {
  static StepState s;
  return s;
}

}  // namespace

PlayStep::Participant::Participant() { state().participants.push_back(this); }

PlayStep::Participant::~Participant() {
  auto& list = state().participants;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  auto& kept = state().kept;
  kept.erase(std::remove(kept.begin(), kept.end(), this), kept.end());
}

PlayStep::PlayStep(std::string what) : what_(std::move(what)) {
  StepState& s = state();
  outermost_ = s.depth == 0;
  ++s.depth;
  if (outermost_) {
    s.staged.clear();
    s.afterCommit.clear();
    s.ifRefused.clear();
    // A participant may make another while it copies; walk a copy of the list.
    s.kept = s.participants;
    const auto participants = s.kept;
    for (Participant* p : participants) p->KeepForStep();
  }
}

PlayStep::~PlayStep() {
  if (!outermost_) {
    --state().depth;
    return;
  }
  // Leaving the scope saves what was staged; an early return does not abandon the step.
  if (!done_) Commit();
}

bool PlayStep::Open() { return state().depth > 0; }

bool PlayStep::Stage(std::string_view key, std::string text) {
  StepState& s = state();
  if (s.depth == 0) return false;
  // One text per key: a record staged twice goes out once, with its latest text.
  for (Staged& e : s.staged)
    if (e.key == key) {
      e.text = std::move(text);
      return true;
    }
  s.staged.push_back({std::string(key), std::move(text)});
  return true;
}

void PlayStep::AfterCommit(std::function<void()> action) {
  if (!action) return;
  if (state().depth == 0) {
    action();
    return;
  }
  state().afterCommit.push_back(std::move(action));
}

void PlayStep::IfRefused(std::function<void()> action) {
  // Without an open step there is nothing to refuse, so the action is dropped.
  if (action && state().depth > 0) state().ifRefused.push_back(std::move(action));
}

bool PlayStep::Save(std::string_view key, std::string text, std::string_view what) {
  // Stage receives a copy here, so text is still whole for the step opened below when none was
  // open.
  if (Stage(key, text)) return true;
  PlayStep step{std::string(what)};
  Stage(key, std::move(text));
  return step.Commit();
}

void PlayStep::SetRefusalNotice(std::function<void()> notice) {
  state().notice = std::move(notice);
}

int PlayStep::RefusedCount() { return state().refused; }

void PlayStep::SetCommitHook(std::function<void(int)> hook) {
  state().commitHook = std::move(hook);
}

bool PlayStep::Commit() {
  // For an inner step true means only that its changes are staged; the write is still to come.
  if (!outermost_) return true;
  if (done_) return true;
  done_ = true;
  StepState& s = state();
  // The step is closed and its lists emptied before any action runs: an action may open a step of
  // its own, whose constructor clears these lists.
  s.depth = 0;
  std::vector<Staged> staged = std::move(s.staged);
  auto after = std::move(s.afterCommit);
  auto refusedActions = std::move(s.ifRefused);
  s.staged.clear();
  s.afterCommit.clear();
  s.ifRefused.clear();

  bool ok = true;
  if (!staged.empty()) {
    engine::PrefsStore* prefs = platform().prefs;
    if (prefs == nullptr) {
      HandyLogger::Reference().Log("Step \"" + what_ + "\": no prefs store; nothing is saved");
    } else {
      // The text each progress record had goes beside it, when it was good:
      // a record damaged later falls back to it, not to a fresh one.
      std::vector<Staged> previous;
      for (const Staged& e : staged) {
        if (!stored::keepsPreviousCopy(e.key)) continue;
        std::string old = prefs->getString(e.key);
        // An empty, unchanged or unparsable old text is passed over, so the previous copy already
        // stored stays as it is.
        if (old.empty() || old == e.text || !engine::parseJson(old)) continue;
        previous.push_back({stored::previousKey(e.key), std::move(old)});
      }
      std::vector<engine::PrefsStore::TextSet> group;
      group.reserve(staged.size() + previous.size());
      for (const Staged& e : staged) group.push_back({e.key, e.text});
      for (const Staged& e : previous) group.push_back({e.key, e.text});
      if (s.commitHook) s.commitHook(++s.commits);
      ok = prefs->setStrings(group);
    }
  }
  if (ok) {
    for (auto& action : after) action();
    return true;
  }
  ++s.refused;
  std::string keys;
  for (const Staged& e : staged) keys += (keys.empty() ? "" : ", ") + e.key;
  HandyLogger::Reference().Log("Step \"" + what_ + "\" could not be saved (" + keys +
                               "); the game goes back to what is stored");
  // Restores come first, so the refusal actions and the notice run after the participants have
  // gone back. The list is copied because a step opened during a restore would replace kept.
  const auto participants = s.kept;
  for (Participant* p : participants) p->RestoreAfterRefusedStep();
  for (auto& action : refusedActions) action();
  if (s.notice) s.notice();
  return false;
}

}  // namespace kalvor
