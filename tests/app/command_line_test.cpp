/*
 * Feeds argument lists to parseCommandLine with a made-up environment and checks the outcome,
 * which is either a filled set of options or an error text. The tests go from defaults and single
 * flags to refused arguments, flags that depend on or exclude each other, and the WxH size parser.
 * Help text is checked beside the flags, so a flag dropped from usageText fails here as well.
 * Nothing is read from the real environment, so results don't depend on the machine.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace kalvor::app {
namespace {

const CommandLineEnvironment kEnv{"", "/home/player"};

// The list holds the arguments alone, without a program name: an empty list parses to the
// defaults.
CommandLine parse(std::vector<std::string_view> args, const CommandLineEnvironment& env = kEnv) {
  return parseCommandLine(args, env);
}

TEST(CommandLineTest, DefaultsWithoutArguments) {
  const auto line = parse({});
  // A refused line leaves options empty, and dereferencing an empty optional is undefined, so the
  // test must stop here rather than go on.
  ASSERT_TRUE(line.options) << line.error;
  EXPECT_EQ(line.options->dataDir, "/home/player/.local/share/kalvor");
  EXPECT_FALSE(line.options->headless);
  EXPECT_FALSE(line.options->script);
  EXPECT_FALSE(line.options->seed);
  EXPECT_FALSE(line.options->size);
}

TEST(CommandLineTest, XdgDataHomeWins) {
  const auto line = parse({}, {"/xdg/data", "/home/player"});
  ASSERT_TRUE(line.options);
  EXPECT_EQ(line.options->dataDir, "/xdg/data/kalvor");
}

TEST(CommandLineTest, EveryFlagIsRead) {
  // Mixes both ways to give a value, as the next argument and after an equals sign, so each form
  // is exercised within one line.
  const auto line =
      parse({"--headless", "--data-dir", "/tmp/d", "--script", "s.txt",
             "--screenshot-dir=/tmp/shots", "--seed", "42", "--size", "720x1280", "--dump-tree",
             "--server", "http://127.0.0.1:7000", "--probe-url", "http://127.0.0.9:7000/"});
  ASSERT_TRUE(line.options) << line.error;
  const auto& o = *line.options;
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.dumpTree);
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.script, std::filesystem::path("s.txt"));
  EXPECT_EQ(o.screenshotDir, std::filesystem::path("/tmp/shots"));
  EXPECT_EQ(o.seed, 42u);
  // The extra parentheses are needed because the preprocessor would otherwise split the macro's
  // arguments at the comma inside the braces.
  EXPECT_EQ(o.size, (PixelSize{720, 1280}));
  EXPECT_EQ(o.serverUrl, "http://127.0.0.1:7000");
  EXPECT_EQ(o.probeUrl, "http://127.0.0.9:7000/");
}

TEST(CommandLineTest, DebugPanelsOnlyWhenAsked) {
  EXPECT_FALSE(parse({"--headless"}).options->debug);
  EXPECT_TRUE(parse({"--debug"}).options->debug);
  // A switch takes no value: with "=1" attached the whole line is refused, rather than the value
  // being ignored.
  EXPECT_FALSE(parse({"--debug=1"}).options.has_value());
  EXPECT_NE(usageText().find("--debug"), std::string::npos);
}

TEST(CommandLineTest, TheControlChannelIsForAHeadlessGame) {
  EXPECT_FALSE(parse({"--headless"}).options->control);
  EXPECT_TRUE(parse({"--headless", "--control"}).options->control);
  EXPECT_NE(usageText().find("--control"), std::string::npos);
}

TEST(CommandLineTest, HelpAndVersion) {
  EXPECT_TRUE(parse({"--help"}).options->help);
  EXPECT_TRUE(parse({"-h"}).options->help);
  EXPECT_TRUE(parse({"--version"}).options->version);
  EXPECT_NE(usageText().find("--screenshot-dir"), std::string::npos);
}

TEST(CommandLineTest, BadArgumentsAreRefusedWithAReason) {
  struct Case {
    std::vector<std::string_view> args;
    // Compared as a substring of the error, so the parser may add more text around it without
    // failing the test.
    std::string reason;
  };
  // A value is taken even when it starts with a dash: "--seed -3" complains about the number, not
  // about an unknown argument "-3". Numbers must also be whole to their last character, so "12abc"
  // is not read as 12.
  const Case cases[] = {
      {{"--fullscreen"}, "unknown argument \"--fullscreen\""},
      {{"stray"}, "unknown argument \"stray\""},
      {{"--script"}, "--script needs a value"},
      {{"--data-dir="}, "--data-dir needs a value"},
      {{"--seed", "-3"}, "--seed needs a whole number"},
      {{"--seed", "12abc"}, "--seed needs a whole number"},
      {{"--size", "540"}, "--size needs WxH"},
      {{"--size", "0x960"}, "--size needs WxH"},
      {{"--size", "540x99999"}, "--size needs WxH"},
      {{"--headless=yes"}, "unknown argument \"--headless=yes\""},
      {{"--mute=1"}, "unknown argument \"--mute=1\""},
      {{"--audio", "--no-audio"}, "--audio and --no-audio exclude each other"},
      {{"--control"}, "--control needs --headless"},
      {{"--headless", "--control", "--script", "s.txt"}, "--control and --script exclude"},
      {{"--headless", "--control=1"}, "unknown argument \"--control=1\""},
  };
  for (const auto& c : cases) {
    const auto line = parse(c.args);
    EXPECT_FALSE(line.options) << c.reason;
    EXPECT_NE(line.error.find(c.reason), std::string::npos) << line.error;
  }
}

TEST(CommandLineTest, SoundFlags) {
  struct Case {
    std::vector<std::string_view> args;
    // In the order of the table's columns. Muting is separate from having sound at all: "--audio
    // --mute" sets both, while "--audio --no-audio" is refused in the test above.
    bool mute, noAudio, audio;
  };
  const Case cases[] = {
      {{}, false, false, false},
      {{"--mute"}, true, false, false},
      {{"--no-audio"}, false, true, false},
      {{"--headless", "--audio"}, false, false, true},
      {{"--audio", "--mute"}, true, false, true},
  };
  for (const auto& c : cases) {
    const auto line = parse(c.args);
    ASSERT_TRUE(line.options) << line.error;
    EXPECT_EQ(line.options->mute, c.mute);
    EXPECT_EQ(line.options->noAudio, c.noAudio);
    EXPECT_EQ(line.options->audio, c.audio);
  }
  for (const char* flag : {"--mute", "--no-audio", "--audio"})
    EXPECT_NE(usageText().find(flag), std::string::npos) << flag;
}

TEST(CommandLineTest, PixelSizes) {
  EXPECT_EQ(parsePixelSize("1080x1920"), (PixelSize{1080, 1920}));
  EXPECT_EQ(parsePixelSize("1X1"), (PixelSize{1, 1}));
  // Both sides must be present and the whole text must match, so a third part, a sign or a leading
  // space is refused. A side of 8193 is already too large.
  for (const char* bad : {"", "x", "10x", "x10", "10x10x10", "-5x10", " 5x10", "8193x10"}) {
    EXPECT_FALSE(parsePixelSize(bad)) << bad;
  }
}

}  // namespace
}  // namespace kalvor::app
