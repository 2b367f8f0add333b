#pragma once

#include <deque>
#include <functional>
#include <ostream>
#include <string>

#include "app/script.h"
#include "engine/scene/scene.h"

namespace kalvor::app {

// Runs a script against a running game, one frame at a time: the host calls
// beforeFrame() before each step of 1/60 s. Input goes through the scene's
// input queue, exactly as SDL events do.
class ScriptRunner {
 public:
  enum class Status { Running, Finished, Quit, Failed };

  // What the runner asks of the game.
  struct Host {
    std::function<bool(const std::string& name, std::string& error)> shot;
    std::function<void(std::ostream&)> dump;
  };

  static constexpr int kPointer = 0;
  static constexpr int kDragFrames = 8;

  ScriptRunner(Script script, engine::Scene& scene, Host host);

  // Runs the commands due before this frame. Running: step a frame and call again.
  Status beforeFrame();

  Status status() const { return status_; }
  // "line N: ..." once the run failed.
  const std::string& error() const { return error_; }
  // 2 for a bad script or a path that matches nothing, 1 when a shot failed.
  int failureExitCode() const { return exitCode_; }

  // A node by script path: "Layer/A/B" from the root, or "#Name".
  static engine::Node* findNode(const engine::Scene& scene, const std::string& path);

 private:
  struct Action {
    int framesBefore = 0;  // frames to step before it runs
    std::function<void()> run;
  };
  bool execute(const ScriptCommand& command);
  void fail(const ScriptCommand& command, const std::string& why, int exitCode);
  void press(engine::Vec2 from, engine::Vec2 to, int moveFrames);

  Script script_;
  engine::Scene& scene_;
  Host host_;
  std::size_t next_ = 0;
  std::deque<Action> actions_;
  Status status_ = Status::Running;
  std::string error_;
  int exitCode_ = 0;
};

}  // namespace kalvor::app
