#pragma once

// PlayStep: one durable commit per step of play. While a step is open, the
// records hand their texts to it instead of writing them; the outermost step
// writes them all in one group of the prefs store when it commits (or ends),
// so a kill leaves the whole step or none of it. What must only happen once
// the step is on disk (a popup, a walk, a HUD count) waits for the commit. A
// commit that fails puts every joined record's memory back as it was when
// the step opened, runs the step's refusal actions and tells the player.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalvor {

class PlayStep {
 public:
  // Something in memory that a refused step must put back.
  class Participant {
   public:
    Participant();
    virtual ~Participant();
    Participant(const Participant&) = delete;
    Participant& operator=(const Participant&) = delete;
    // Copies what a step may change (called when the outermost step opens).
    virtual void KeepForStep() = 0;
    // Puts the copy back (the step's commit failed).
    virtual void RestoreAfterRefusedStep() = 0;
  };

  // `what` names the step in the log ("roll", "collect" ...).
  explicit PlayStep(std::string what);
  // Commits what is still staged (an outermost step only).
  ~PlayStep();
  PlayStep(const PlayStep&) = delete;
  PlayStep& operator=(const PlayStep&) = delete;

  // The outermost step writes its texts in one commit and returns whether they
  // are on disk; an inner step returns true (its texts go with the outer one).
  bool Commit();

  // True while some step is open.
  static bool Open();
  // Stages `text` under `key` in the open step (a later text of the same key
  // replaces it). False when no step is open.
  static bool Stage(std::string_view key, std::string text);
  // Runs `action` once the open step is on disk, or at once when none is open;
  // dropped when the step is refused.
  static void AfterCommit(std::function<void()> action);
  // Runs `action` after a refused step has put the records back.
  static void IfRefused(std::function<void()> action);
  // A record text in a step of its own, or in the open step.
  static bool Save(std::string_view key, std::string text, std::string_view what);

  // Told when a commit fails (the game shows the player a message). Null: only the log.
  static void SetRefusalNotice(std::function<void()> notice);
  // Steps refused since the start of the run.
  static int RefusedCount();

  // Test hook: called before each durable commit with its count (1, 2, ...);
  // a crash test ends the process there.
  static void SetCommitHook(std::function<void(int)> hook);

 private:
  bool outermost_ = false;
  bool done_ = false;
  std::string what_;
};

}  // namespace kalvor
