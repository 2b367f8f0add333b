#include "app/script_runner.h"

#include <cmath>
#include <iostream>

#include "engine/loop/time.h"

namespace kalvor::app {

ScriptRunner::ScriptRunner(Script script, engine::Scene& scene, Host host)
    : script_(std::move(script)), driver_(scene), host_(std::move(host)) {
  if (script_.error) {
    status_ = Status::Failed;
    error_ = *script_.error;
    exitCode_ = 2;
  }
}

void ScriptRunner::fail(const ScriptCommand& command, const std::string& why, int exitCode) {
  status_ = Status::Failed;
  error_ = "line " + std::to_string(command.line) + ": " + why;
  exitCode_ = exitCode;
  driver_.clear();
}

bool ScriptRunner::execute(const ScriptCommand& c) {
  using Kind = ScriptCommand::Kind;
  switch (c.kind) {
    case Kind::Wait: {
      // Whole frames of 1/60 s; the tolerance keeps 1 s at 60 frames, not 61.
      driver_.waitFrames(static_cast<int>(std::ceil(c.seconds / engine::kFrame60 - 1e-6)));
      return true;
    }
    case Kind::Type: {
      std::string why;
      engine::Node* node = driver_.touchable(c.path, why);
      if (!node) {
        fail(c, why, 2);
        return false;
      }
      driver_.type(*node, c.text);
      return true;
    }
    case Kind::Backspace:
      for (int i = 0; i < c.count; ++i) driver_.backspace();
      return true;
    case Kind::Enter:
      driver_.submit();
      return true;
    case Kind::Tap:
    case Kind::Drag: {
      std::string why;
      engine::Node* from = driver_.touchable(c.path, why);
      if (!from) {
        fail(c, why, 2);
        return false;
      }
      if (c.kind == Kind::Tap) {
        driver_.tap(*from);
        return true;
      }
      engine::Node* to = driver_.find(c.toPath);
      if (!to) {
        fail(c, "no node matches \"" + c.toPath + "\"", 2);
        return false;
      }
      driver_.drag(*from, *to);
      return true;
    }
    case Kind::TapXY:
      driver_.tapAt({c.x, c.y});
      return true;
    case Kind::Back:
      driver_.back();
      return true;
    case Kind::Shot: {
      std::string why;
      if (!host_.shot || !host_.shot(c.name, why)) {
        fail(c, "screenshot \"" + c.name + "\" failed: " + (why.empty() ? "no renderer" : why), 1);
        return false;
      }
      return true;
    }
    case Kind::Dump:
      if (host_.dump) host_.dump(std::cout);
      return true;
    case Kind::Quit:
      status_ = Status::Quit;
      return false;
  }
  return true;
}

ScriptRunner::Status ScriptRunner::beforeFrame() {
  while (status_ == Status::Running) {
    if (driver_.beforeFrame()) return status_;
    if (next_ >= script_.commands.size()) {
      status_ = Status::Finished;
      break;
    }
    if (!execute(script_.commands[next_++])) break;
  }
  return status_;
}

}  // namespace kalvor::app
