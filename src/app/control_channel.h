#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/script_runner.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_driver.h"

namespace kalvor::app {

// A script fed live (--control): a tool writes one command a line, the game
// runs it on simulated time and answers with what it printed and then "ok",
// or "error MESSAGE" for a line it refused (and reads the next one). Besides
// the script commands, "state" answers the game as the player sees it, one
// line of JSON. The game waits, frozen, while no line is there, so a tool's
// thinking never costs game time.
class ControlChannel {
 public:
  enum class Status { Running, Ended, Quit };

  struct Host : CommandHost {
    std::function<std::string()> state;
  };

  ControlChannel(std::istream& in, std::ostream& out, engine::Scene& scene, Host host);

  // Before each frame: ends the command whose gestures are done, then reads
  // and runs lines until one needs frames. Ended at the end of the input.
  Status beforeFrame();

 private:
  // Runs one line; true when its gestures need frames.
  bool run(const std::string& line);
  void answer(const std::optional<std::string>& error);

  std::istream& in_;
  std::ostream& out_;
  engine::SceneDriver driver_;
  Host host_;
  bool busy_ = false;  // a command's gestures are under way
  std::optional<std::string> busyError_;
  Status status_ = Status::Running;
};

}  // namespace kalvor::app
