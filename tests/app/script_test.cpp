/*
 * Checks how script text becomes a list of commands, without a scene or a loop. parseScript() is
 * given good and bad lines, and the tests compare the kind, arguments and line number of the
 * commands, or the error that takes their place. One bad line empties the whole list, so a caller
 * has to look at error before using commands. loadScript() is checked for a missing file, a folder
 * and an empty file, and the rule for shot names is tested by itself.
 */
#include "app/script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kalvor::app {
namespace {

using Kind = ScriptCommand::Kind;

TEST(ScriptTest, ReadsEveryCommandInOrder) {
  const auto script = parseScript(
      "# the splash, then a look around\n"
      "\n"
      "wait 1.5\n"
      "tap Splash/TitleGroup/Title\n"
      "tap #Title\n"
      "  tap Main Menu/Play Button  \n"
      "tapxy 540 960.5\n"
      "drag #Tile_1 \"Board/Slot 2\"\n"
      "back\n"
      "shot splash-1\n"
      "dump\n"
      "quit\n");
  // The message after << is evaluated only if the check fails, so the error is read only when
  // there is one.
  ASSERT_FALSE(script.error) << *script.error;
  ASSERT_EQ(script.commands.size(), 10u);
  const auto& c = script.commands;
  EXPECT_EQ(c[0].kind, Kind::Wait);
  EXPECT_DOUBLE_EQ(c[0].seconds, 1.5);
  EXPECT_EQ(c[0].line, 3);
  EXPECT_EQ(c[1].path, "Splash/TitleGroup/Title");
  EXPECT_EQ(c[2].path, "#Title");
  EXPECT_EQ(c[3].path, "Main Menu/Play Button");  // a tap takes the rest of the line
  EXPECT_EQ(c[4].kind, Kind::TapXY);
  EXPECT_FLOAT_EQ(c[4].x, 540);
  EXPECT_FLOAT_EQ(c[4].y, 960.5f);
  EXPECT_EQ(c[5].kind, Kind::Drag);
  EXPECT_EQ(c[5].path, "#Tile_1");
  // With two paths on a line, a path with a space needs quotes, and the quotes are not part of the
  // result.
  EXPECT_EQ(c[5].toPath, "Board/Slot 2");
  EXPECT_EQ(c[6].kind, Kind::Back);
  EXPECT_EQ(c[7].kind, Kind::Shot);
  EXPECT_EQ(c[7].name, "splash-1");
  EXPECT_EQ(c[8].kind, Kind::Dump);
  EXPECT_EQ(c[9].kind, Kind::Quit);
  EXPECT_EQ(c[9].line, 12);
}

// The carriage return must not end up in an argument: the name is "a", not "a" plus a control
// character. The last line counts even without a line end.
TEST(ScriptTest, WindowsLineEndsAndNoFinalNewline) {
  const auto script = parseScript("wait 0\r\nshot a\r\nquit");
  ASSERT_FALSE(script.error);
  ASSERT_EQ(script.commands.size(), 3u);
  EXPECT_EQ(script.commands[1].name, "a");
}

TEST(ScriptTest, BadLinesNameTheirLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The expected text is searched for inside the message, so some entries give only its beginning.
  // Commands are case sensitive, and a negative wait is refused like a word that is no number. The
  // first case has a valid line before the bad one, which must not survive as a command.
  const Case cases[] = {
      {"wait 1\njump 3\n", "line 2: unknown command \"jump\""},
      {"Wait 1", "line 1: unknown command \"Wait\""},
      {"wait", "line 1: wait takes one number"},
      {"wait soon", "line 1: wait needs seconds"},
      {"wait -1", "line 1: wait needs seconds"},
      {"wait 1 2", "line 1: wait takes one number"},
      {"tap", "line 1: tap needs a node path"},
      {"tapxy 10", "line 1: tapxy takes two numbers"},
      {"tapxy 10 y", "line 1: tapxy takes two numbers"},
      {"drag #A", "line 1: drag takes two node paths"},
      {"drag #A #B #C", "line 1: drag takes two node paths"},
      {"drag \"#A #B", "line 1: unclosed or misplaced quote"},
      {"shot", "line 1: shot takes one name"},
      {"shot ../../etc/x", "line 1: shot names use letters"},
      {"shot /tmp/x", "line 1: shot names use letters"},
      {"shot .hidden", "line 1: shot names use letters"},
      {"back now", "line 1: back takes nothing"},
      {"quit 0", "line 1: quit takes nothing"},
      {"type", "line 1: type takes a node path and a text in double quotes"},
      {"type #Box", "line 1: type takes a node path and a text"},
      {"type #Box abc", "line 1: type takes a node path and a text"},
      {"type #Box \"abc", "line 1: type takes a node path and a text"},
      {"type \"\" \"abc\"", "line 1: type takes a node path and a text"},
      {"type \"#A B \"x\"", "line 1: misplaced quote"},
      {"type \"#A B", "line 1: unclosed quote in the path"},
      {"type #Box \"\xff\"", "line 1: the text is not valid UTF-8"},
      {"enter now", "line 1: enter takes nothing"},
      {"backspace 0", "line 1: backspace takes a whole count"},
      {"backspace 1.5", "line 1: backspace takes a whole count"},
      {"backspace 2 3", "line 1: backspace takes at most one count"},
  };
  for (const auto& c : cases) {
    const auto script = parseScript(c.text);
    // Stops the test here if there is no error, because the next line reads it.
    ASSERT_TRUE(script.error) << c.text;
    EXPECT_NE(script.error->find(c.error), std::string::npos) << *script.error;
    EXPECT_TRUE(script.commands.empty());
  }
}

// The text runs from the first quote after the path to the last quote on the line. Inner quotes
// therefore need no escape, spaces inside are kept, and spaces after the last quote are dropped.
TEST(ScriptTest, TypeTakesAPathAndTheTextBetweenTheQuotes) {
  struct Case {
    std::string line;
    std::string path;
    std::string text;
  };
  const Case cases[] = {
      {"type #NameBox \"علی رضا\"", "#NameBox", "علی رضا"},
      {"type \"Popups/Name Box\" \"می\u200cشود\"", "Popups/Name Box", "می\u200cشود"},
      {"type #Box \"\"", "#Box", ""},                        // only the tap
      {"type #Box \"say \"hi\" \"", "#Box", "say \"hi\" "},  // quotes and spaces inside
      {"type\t#Box   \"  x\"  ", "#Box", "  x"},
  };
  for (const Case& c : cases) {
    const auto script = parseScript(c.line);
    ASSERT_FALSE(script.error) << *script.error;
    ASSERT_EQ(script.commands.size(), 1u) << c.line;
    EXPECT_EQ(script.commands[0].kind, Kind::Type);
    EXPECT_EQ(script.commands[0].path, c.path) << c.line;
    EXPECT_EQ(script.commands[0].text, c.text) << c.line;
  }
  // A backspace without a number means one.
  const auto keys = parseScript("backspace\nbackspace 3\nenter\n");
  ASSERT_FALSE(keys.error) << *keys.error;
  ASSERT_EQ(keys.commands.size(), 3u);
  EXPECT_EQ(keys.commands[0].kind, Kind::Backspace);
  EXPECT_EQ(keys.commands[0].count, 1);
  EXPECT_EQ(keys.commands[1].count, 3);
  EXPECT_EQ(keys.commands[2].kind, Kind::Enter);
}

// A file that can't be read is reported through error, with its path, in the same way as a bad
// line.
TEST(ScriptTest, MissingFileIsAnError) {
  const auto script = loadScript("/nonexistent/script.txt");
  ASSERT_TRUE(script.error);
  EXPECT_NE(script.error->find("/nonexistent/script.txt"), std::string::npos);
}

// An empty file is a valid script with nothing to do, while a folder must be refused with a
// message that says so.
TEST(ScriptTest, AFolderIsNotAScriptButAnEmptyFileIs) {
  const auto dir = std::filesystem::temp_directory_path() / "kalvor_script_test";
  std::filesystem::create_directories(dir);
  const auto folder = loadScript(dir);
  ASSERT_TRUE(folder.error);
  EXPECT_NE(folder.error->find("folder"), std::string::npos) << *folder.error;

  const auto empty = dir / "empty.script";
  // Opening the stream for writing creates the file, and closing it at once leaves it empty.
  std::ofstream(empty).close();
  const auto script = loadScript(empty);
  EXPECT_FALSE(script.error) << *script.error;
  EXPECT_TRUE(script.commands.empty());
  std::filesystem::remove_all(dir);
}

TEST(ScriptTest, ShotNames) {
  // Letters, digits, underscore, hyphen and dot are accepted, the dot not in first place.
  for (const char* ok : {"a", "splash_01", "menu-2.final", "A9"})
    EXPECT_TRUE(isSafeShotName(ok)) << ok;
  // Refused are the empty name, a leading dot, both kinds of slash, spaces and letters outside
  // ASCII, so a shot name can't point into another folder.
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "شات", "a b", ".x"}) {
    EXPECT_FALSE(isSafeShotName(bad)) << bad;
  }
}

}  // namespace
}  // namespace kalvor::app
