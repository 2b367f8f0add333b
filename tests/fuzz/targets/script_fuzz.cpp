// The --script parser over arbitrary text: it refuses with a line number or
// gives commands that keep its own rules.

#include <string>

#include "app/script.h"
#include "fuzz_support.h"

using namespace kalvor;

// Parses the input once, then takes one of two paths: a refusal must carry a message and no
// commands, while an accepted script has its commands checked in order, each by the rules of its
// kind.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = fuzz::asText(data, size);
  const auto script = app::parseScript(text);
  if (script.error) {
    fuzz::check(script.commands.empty(), "a refused script kept commands");
    fuzz::check(script.error->starts_with("line "), "a refusal names no line");
    return 0;
  }
  int line = 0;
  for (const auto& command : script.commands) {
    fuzz::check(command.line > line, "commands out of line order");
    line = command.line;
    switch (command.kind) {
      case app::ScriptCommand::Kind::Wait:
        fuzz::check(command.seconds >= 0 && command.seconds <= 86400, "wait out of range");
        break;
      case app::ScriptCommand::Kind::Tap:
        fuzz::check(!command.path.empty(), "tap without a path");
        break;
      case app::ScriptCommand::Kind::Drag:
        fuzz::check(!command.path.empty() && !command.toPath.empty(), "drag without two paths");
        break;
      case app::ScriptCommand::Kind::Shot:
        fuzz::check(app::isSafeShotName(command.name), "an unsafe screenshot name");
        break;
      // Other kinds are checked for line order only.
      default:
        break;
    }
  }
  return 0;
}
