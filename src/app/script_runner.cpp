#include "app/script_runner.h"

#include <cmath>
#include <iostream>

#include "engine/loop/time.h"

namespace kalvor::app {

ScriptRunner::ScriptRunner(Script script, engine::Scene& scene, Host host)
    : script_(std::move(script)), scene_(scene), host_(std::move(host)) {
  if (script_.error) {
    status_ = Status::Failed;
    error_ = *script_.error;
    exitCode_ = 2;
  }
}

engine::Node* ScriptRunner::findNode(const engine::Scene& scene, const std::string& path) {
  if (path.size() > 1 && path.front() == '#') return scene.findByName(path.substr(1));
  return scene.find(path);
}

void ScriptRunner::fail(const ScriptCommand& command, const std::string& why, int exitCode) {
  status_ = Status::Failed;
  error_ = "line " + std::to_string(command.line) + ": " + why;
  exitCode_ = exitCode;
  actions_.clear();
}

void ScriptRunner::press(engine::Vec2 from, engine::Vec2 to, int moveFrames) {
  engine::Input& input = scene_.input();
  actions_.push_back({0, [&input, from] { input.pointerDown(kPointer, from); }});
  for (int i = 1; i <= moveFrames; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(moveFrames);
    const engine::Vec2 p = engine::lerp(from, to, t);
    actions_.push_back({1, [&input, p] { input.pointerMove(kPointer, p); }});
  }
  actions_.push_back({1, [&input, to] { input.pointerUp(kPointer, to); }});
  // One more frame so the release is handled before the next command.
  actions_.push_back({1, [] {}});
}

bool ScriptRunner::execute(const ScriptCommand& c) {
  using Kind = ScriptCommand::Kind;
  switch (c.kind) {
    case Kind::Wait: {
      // Whole frames of 1/60 s; the tolerance keeps 1 s at 60 frames, not 61.
      const int frames = static_cast<int>(std::ceil(c.seconds / engine::kFrame60 - 1e-6));
      if (frames > 0) actions_.push_back({frames, [] {}});
      return true;
    }
    case Kind::Tap:
    case Kind::Drag: {
      engine::Node* from = findNode(scene_, c.path);
      if (!from) {
        fail(c, "no node matches \"" + c.path + "\"", 2);
        return false;
      }
      // A hidden node cannot be touched: pressing where it would be reaches
      // whatever lies beneath, which is never what the script meant.
      if (!from->activeInHierarchy()) {
        fail(c, "\"" + c.path + "\" is not active", 2);
        return false;
      }
      engine::Node* to = from;
      if (c.kind == Kind::Drag && !(to = findNode(scene_, c.toPath))) {
        fail(c, "no node matches \"" + c.toPath + "\"", 2);
        return false;
      }
      press(from->canvasRect().center(), to->canvasRect().center(),
            c.kind == Kind::Drag ? kDragFrames : 0);
      return true;
    }
    case Kind::TapXY:
      press({c.x, c.y}, {c.x, c.y}, 0);
      return true;
    case Kind::Back:
      scene_.input().pressBack();
      actions_.push_back({1, [] {}});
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
    if (!actions_.empty()) {
      Action& front = actions_.front();
      if (front.framesBefore > 0) {
        --front.framesBefore;
        return status_;
      }
      auto run = std::move(front.run);
      actions_.pop_front();
      run();
      continue;
    }
    if (next_ >= script_.commands.size()) {
      status_ = Status::Finished;
      break;
    }
    if (!execute(script_.commands[next_++])) break;
  }
  return status_;
}

}  // namespace kalvor::app
