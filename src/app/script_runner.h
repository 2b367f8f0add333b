#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "app/script.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_driver.h"

namespace kalvor::app {

// What a command asks of the game beside gestures.
struct CommandHost {
  std::function<bool(const std::string& name, std::string& error)> shot;
  std::function<void(std::ostream&)> dump;
};

// Why a command could not run, and the exit status a script ends with for it
// (2 for a bad path, 1 for a screenshot that failed).
struct CommandFailure {
  std::string why;
  int exitCode = 2;
};

// Runs one command: gestures and waits are queued on the driver, a shot or a
// dump happens at once (a dump writes to `out`). Quit is the caller's.
std::optional<CommandFailure> executeCommand(const ScriptCommand& command,
                                             engine::SceneDriver& driver, const CommandHost& host,
                                             std::ostream& out);

// Runs a script against a running game, one frame at a time: the host calls
// beforeFrame() before each step of 1/60 s. The gestures are the engine's
// SceneDriver, the same the game's tests use.
class ScriptRunner {
 public:
  enum class Status { Running, Finished, Quit, Failed };

  using Host = CommandHost;

  ScriptRunner(Script script, engine::Scene& scene, Host host);

  // Runs the commands due before this frame. Running: step a frame and call again.
  Status beforeFrame();

  Status status() const { return status_; }
  // "line N: ..." once the run failed.
  const std::string& error() const { return error_; }
  // 2 for a bad script or a path that matches nothing, 1 when a shot failed.
  int failureExitCode() const { return exitCode_; }

 private:
  bool execute(const ScriptCommand& command);
  void fail(const ScriptCommand& command, const std::string& why, int exitCode);

  Script script_;
  engine::SceneDriver driver_;
  Host host_;
  std::size_t next_ = 0;
  Status status_ = Status::Running;
  std::string error_;
  int exitCode_ = 0;
};

}  // namespace kalvor::app
