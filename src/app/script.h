#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvor::app {

// One line of a test script, run in order on simulated time.
struct ScriptCommand {
  enum class Kind { Wait, Tap, TapXY, Drag, Type, Backspace, Enter, Back, Shot, Dump, Quit };
  Kind kind = Kind::Wait;
  int line = 0;        // 1-based line of the script file
  double seconds = 0;  // wait
  std::string path;    // tap, drag (from), type
  std::string toPath;  // drag (to)
  float x = 0;         // tapxy, canvas units
  float y = 0;
  std::string name;  // shot
  std::string text;  // type: UTF-8, as written between the quotes
  int count = 1;     // backspace
};

struct Script {
  std::vector<ScriptCommand> commands;
  std::optional<std::string> error;  // "line N: ..." when the text was refused
};

// Parses the whole text; the first bad line refuses the script.
Script parseScript(std::string_view text);
Script loadScript(const std::filesystem::path& file);

// A screenshot name becomes a file name: letters, digits, '-', '_' and '.'
// only, not starting with '.', so a script cannot write outside its folder.
bool isSafeShotName(std::string_view name);

std::string_view toString(ScriptCommand::Kind kind);

}  // namespace kalvor::app
