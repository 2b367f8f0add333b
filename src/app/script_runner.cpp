/*
 * Plays a parsed script against a scene, one frame at a time. beforeFrame first lets the driver
 * carry out the steps it has queued, and takes the next command only when none are left. Waits and
 * gestures fill that queue, while shots and dumps finish at once, so several commands may run
 * before the same frame. Once the status leaves Running, further calls just return it.
 */
#include "app/script_runner.h"

#include <cmath>
#include <iostream>

#include "engine/loop/time.h"

namespace kalvor::app {

// A script refused by the parser starts out Failed, so beforeFrame does not run any command.
ScriptRunner::ScriptRunner(Script script, engine::Scene& scene, Host host)
    : script_(std::move(script)), driver_(scene), host_(std::move(host)) {
  if (script_.error) {
    status_ = Status::Failed;
    error_ = *script_.error;
    exitCode_ = 2;
  }
}

// Clearing the driver drops the steps still queued, so a failed script leaves no gesture half done
// for later frames.
void ScriptRunner::fail(const ScriptCommand& command, const std::string& why, int exitCode) {
  status_ = Status::Failed;
  error_ = "line " + std::to_string(command.line) + ": " + why;
  exitCode_ = exitCode;
  driver_.clear();
}

std::optional<CommandFailure> executeCommand(const ScriptCommand& c, engine::SceneDriver& driver,
                                             const CommandHost& host, std::ostream& out) {
  using Kind = ScriptCommand::Kind;
  switch (c.kind) {
    // A part of a frame rounds up: 0.02 s is 1.2 frames and waits 2. Zero seconds gives no frames.
    case Kind::Wait:
      // Whole frames of 1/60 s; the tolerance keeps 1 s at 60 frames, not 61.
      driver.waitFrames(static_cast<int>(std::ceil(c.seconds / engine::kFrame60 - 1e-6)));
      return std::nullopt;
    case Kind::Type: {
      std::string why;
      engine::Node* node = driver.touchable(c.path, why);
      if (!node) return CommandFailure{why, 2};
      driver.type(*node, c.text);
      return std::nullopt;
    }
    case Kind::Backspace:
      for (int i = 0; i < c.count; ++i) driver.backspace();
      return std::nullopt;
    case Kind::Enter:
      driver.submit();
      return std::nullopt;
    case Kind::Tap:
    case Kind::Drag: {
      std::string why;
      engine::Node* from = driver.touchable(c.path, why);
      if (!from) return CommandFailure{why, 2};
      if (c.kind == Kind::Tap) {
        driver.tap(*from);
        return std::nullopt;
      }
      // Both ends are looked up before anything is queued, so a wrong second path does not leave a
      // pointer held down.
      engine::Node* to = driver.find(c.toPath);
      if (!to) return CommandFailure{"no node matches \"" + c.toPath + "\"", 2};
      driver.drag(*from, *to);
      return std::nullopt;
    }
    case Kind::TapXY:
      driver.tapAt({c.x, c.y});
      return std::nullopt;
    case Kind::Back:
      driver.back();
      return std::nullopt;
    case Kind::Shot: {
      std::string why;
      // An absent callback and a failing one both end here; "no renderer" stands in when no reason
      // was given.
      if (!host.shot || !host.shot(c.name, why)) {
        return CommandFailure{
            "screenshot \"" + c.name + "\" failed: " + (why.empty() ? "no renderer" : why), 1};
      }
      return std::nullopt;
    }
    case Kind::Dump:
      if (host.dump) host.dump(out);
      return std::nullopt;
    case Kind::Quit:
      return std::nullopt;
  }
  return std::nullopt;
}

// Returns false when the run must stop, either by quit or by a failure already recorded.
bool ScriptRunner::execute(const ScriptCommand& c) {
  if (c.kind == ScriptCommand::Kind::Quit) {
    status_ = Status::Quit;
    return false;
  }
  if (auto failure = executeCommand(c, driver_, host_, std::cout)) {
    fail(c, failure->why, failure->exitCode);
    return false;
  }
  return true;
}

ScriptRunner::Status ScriptRunner::beforeFrame() {
  while (status_ == Status::Running) {
    const bool stepsLeft = driver_.beforeFrame();
    // The steps running belong to the command executed last.
    if (auto failure = driver_.takeFailure(); failure && next_ > 0) {
      fail(script_.commands[next_ - 1], *failure, 2);
      break;
    }
    // The host must step a frame before the remaining steps can go on.
    if (stepsLeft) return status_;
    if (next_ >= script_.commands.size()) {
      status_ = Status::Finished;
      break;
    }
    // After a success the loop returns to the driver, so steps just queued begin before this same
    // frame.
    if (!execute(script_.commands[next_++])) break;
  }
  return status_;
}

}  // namespace kalvor::app
