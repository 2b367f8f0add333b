#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvor::app {

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// What the command line asks of one run of the game.
struct AppOptions {
  std::filesystem::path dataDir;
  std::string serverUrl;  // empty: the game's own setting
  std::string probeUrl;   // empty: the game server itself
  bool offline = false;   // no request leaves the device
  bool headless = false;
  bool mute = false;     // the sound manager's global mute: no music, no effect
  bool noAudio = false;  // never open a sound device
  bool audio = false;    // open the sound device even headless
  std::optional<std::filesystem::path> script;
  bool control = false;  // commands from standard input, answered on standard output
  std::optional<std::filesystem::path> screenshotDir;
  std::optional<std::uint64_t> seed;
  bool dumpTree = false;
  bool debug = false;  // the developers' panels (the stair jump)
  std::optional<PixelSize> size;
  bool help = false;
  bool version = false;
};

struct CommandLine {
  std::optional<AppOptions> options;
  std::string error;  // why the arguments were refused (options is empty then)
};

// The environment the defaults come from; tests give their own.
struct CommandLineEnvironment {
  std::string xdgDataHome;
  std::string home;
};

CommandLineEnvironment processEnvironment();

// `args` excludes the program name. Never throws.
CommandLine parseCommandLine(const std::vector<std::string_view>& args,
                             const CommandLineEnvironment& env);

// "WxH" with both sides in 1 … 8192.
std::optional<PixelSize> parsePixelSize(std::string_view text);

std::string usageText();

}  // namespace kalvor::app
