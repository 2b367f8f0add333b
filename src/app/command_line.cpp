/*
 * Turns the arguments and two environment values into AppOptions, or into a text saying why they
 * were refused. parseCommandLine() reads nothing from the process itself: processEnvironment()
 * collects the variables and the caller passes them in. Arguments are read from left to right, a
 * repeated flag with a value replaces the earlier one, and combinations are checked at the end.
 */
#include "app/command_line.h"

#include <charconv>
#include <cstdlib>

namespace kalvor::app {

namespace {

// The refusal text for --size and its limits spell out 8192 by hand, so change both together.
constexpr int kMaxSide = 8192;

// Accepts only plain digits that fill the whole text. "12a" stops at the a and is refused, as are
// "0", "8193", an empty text and a leading space or plus sign.
std::optional<int> parseSide(std::string_view text) {
  int value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc{} || ptr != end || value < 1 || value > kMaxSide) return std::nullopt;
  return value;
}

// The type is unsigned, so "-1" is refused and does not wrap to a huge seed. A number beyond 64
// bits is refused as well.
std::optional<std::uint64_t> parseSeed(std::string_view text) {
  std::uint64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

// The first value that is not empty wins. With neither set, the data goes to a folder under the
// current directory.
std::filesystem::path defaultDataDir(const CommandLineEnvironment& env) {
  if (!env.xdgDataHome.empty()) return std::filesystem::path(env.xdgDataHome) / "kalvor";
  if (!env.home.empty()) return std::filesystem::path(env.home) / ".local" / "share" / "kalvor";
  return std::filesystem::path(".kalvor");
}

}  // namespace

CommandLineEnvironment processEnvironment() {
  CommandLineEnvironment env;
  // getenv returns null for an unset variable, which must not be assigned to a string. The field
  // then stays empty, just as for a variable set to nothing.
  if (const char* v = std::getenv("XDG_DATA_HOME")) env.xdgDataHome = v;
  if (const char* v = std::getenv("HOME")) env.home = v;
  return env;
}

std::optional<PixelSize> parsePixelSize(std::string_view text) {
  // Splits at the first x. "1080x1920" gives 1080 and 1920, while "10x20x30" fails because "20x30"
  // is not a number.
  const auto x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = parseSide(text.substr(0, x));
  const auto h = parseSide(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return PixelSize{*w, *h};
}

CommandLine parseCommandLine(const std::vector<std::string_view>& args,
                             const CommandLineEnvironment& env) {
  AppOptions options;
  options.dataDir = defaultDataDir(env);
  // A refusal carries no options and a text; success carries options and an empty text.
  auto refuse = [](std::string why) { return CommandLine{std::nullopt, std::move(why)}; };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Flags with a value accept both "--flag VALUE" and "--flag=VALUE".
    std::string_view flag = arg;
    std::optional<std::string_view> inlineValue;
    if (arg.starts_with("--")) {
      // Only the first equals sign splits, so "--data-dir=a=b" gives the value "a=b".
      if (const auto eq = arg.find('='); eq != std::string_view::npos) {
        flag = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
      }
    }
    // Moves i past the argument it takes, so call it at most once per flag. The next argument is
    // taken as it stands: "--script --mute" makes "--mute" the script's name.
    auto value = [&]() -> std::optional<std::string_view> {
      if (inlineValue) return inlineValue;
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    // "--mute=1" fails this test, matches no other branch and ends as an unknown argument, so a
    // value is not silently dropped.
    auto takesNoValue = [&] { return !inlineValue.has_value(); };

    if (flag == "--headless" && takesNoValue()) {
      options.headless = true;
    } else if (flag == "--mute" && takesNoValue()) {
      options.mute = true;
    } else if (flag == "--no-audio" && takesNoValue()) {
      options.noAudio = true;
    } else if (flag == "--audio" && takesNoValue()) {
      options.audio = true;
    } else if (flag == "--dump-tree" && takesNoValue()) {
      options.dumpTree = true;
    } else if (flag == "--control" && takesNoValue()) {
      options.control = true;
    } else if (flag == "--offline" && takesNoValue()) {
      options.offline = true;
    } else if (flag == "--debug" && takesNoValue()) {
      options.debug = true;
    } else if ((flag == "--help" || flag == "-h") && takesNoValue()) {
      options.help = true;
    } else if (flag == "--version" && takesNoValue()) {
      options.version = true;
    } else if (flag == "--data-dir" || flag == "--script" || flag == "--screenshot-dir" ||
               flag == "--server" || flag == "--probe-url" || flag == "--seed" ||
               flag == "--size") {
      const auto v = value();
      // Catches both a flag at the end of the line and an empty value such as "--seed=".
      if (!v || v->empty()) return refuse(std::string(flag) + " needs a value");
      if (flag == "--data-dir") {
        options.dataDir = std::filesystem::path(std::string(*v));
      } else if (flag == "--script") {
        options.script = std::filesystem::path(std::string(*v));
      } else if (flag == "--screenshot-dir") {
        options.screenshotDir = std::filesystem::path(std::string(*v));
      } else if (flag == "--server") {
        options.serverUrl = std::string(*v);
      } else if (flag == "--probe-url") {
        options.probeUrl = std::string(*v);
      } else if (flag == "--seed") {
        options.seed = parseSeed(*v);
        if (!options.seed)
          return refuse("--seed needs a whole number, not \"" + std::string(*v) + "\"");
      } else {
        options.size = parsePixelSize(*v);
        if (!options.size)
          return refuse("--size needs WxH (1 to 8192 each), not \"" + std::string(*v) + "\"");
      }
    } else {
      return refuse("unknown argument \"" + std::string(arg) + "\"");
    }
  }
  // Checked after the loop so that the order of the flags does not matter. These rules hold even
  // beside --help.
  if (options.audio && options.noAudio) return refuse("--audio and --no-audio exclude each other");
  // The game waits for each line of the channel: a window would stand frozen.
  if (options.control && !options.headless) return refuse("--control needs --headless");
  if (options.control && options.script) return refuse("--control and --script exclude each other");
  return CommandLine{std::move(options), {}};
}

// Written by hand apart from the parser, so a new flag needs a line here and a branch there.
std::string usageText() {
  return "usage: kalvor [options]\n"
         "  --data-dir DIR        where the game keeps its data (default: ~/.local/share/kalvor)\n"
         "  --server URL          game server address\n"
         "  --probe-url URL       the connectivity probe (default: the game server)\n"
         "  --offline             no request leaves the device: play without the server\n"
         "  --headless            no window, no audio; simulated frames of 1/60 s\n"
         "  --audio               open the sound device even headless (SDL_AUDIODRIVER picks it)\n"
         "  --no-audio            never open a sound device\n"
         "  --mute                no music and no sound effect at all\n"
         "  --script FILE         run the commands of FILE (wait, tap, tapxy, drag, back, shot,\n"
         "                        dump, quit; type PATH \"TEXT\" taps PATH and types the UTF-8\n"
         "                        TEXT between the quotes, backspace [N], enter), one a line\n"
         "  --control             (with --headless) read the same commands from standard input,\n"
         "                        one a line, plus `state`; each is answered, then `ok` or\n"
         "                        `error MESSAGE`\n"
         "  --screenshot-dir DIR  where `shot NAME` writes NAME.png\n"
         "  --seed N              seed of the random service\n"
         "  --size WxH            window size (and screenshot size)\n"
         "  --dump-tree           print the node tree after start and exit\n"
         "  --debug               the developers' panels (stair jump)\n"
         "  --help                this text\n"
         "  --version             the game's version\n";
}

}  // namespace kalvor::app
