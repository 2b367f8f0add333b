// The first-start intro tells the story's opening from the content: one line
// under each picture, checked by the validator like the dialogs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/content/content_validator.h"
#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/testing/game_driver.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {
namespace {

// Starts from an untouched store, so the intro opens by itself, and reads the real content folder,
// so a change to the story's text can fail this test.
TEST(IntroLines, TheFirstStartReadsTheStoryLineByLineUnderItsPictures) {
  TestServices services;
  GameDriver driver(services, GameDriver::contentOptions(KALVOR_CONTENT_DIR));
  LoadingAndErrorPopups& intro = driver.game().loadingAndErrorPopups();
  ASSERT_TRUE(driver.runUntil([&] { return intro.introShown(); }, 5));
  const std::vector<std::string>& lines = driver.game().tutorial().dialogs.intro();
  // Fatal on a mismatch, because the lines are indexed directly below.
  ASSERT_EQ(lines.size(), LoadingAndErrorPopups::kIntroSteps);
  // The king, the minister who stole the machine, and the hero who climbs for it.
  EXPECT_NE(lines[0].find("شاه"), std::string::npos);
  EXPECT_NE(lines[1].find("وزیر بدجنس"), std::string::npos);
  EXPECT_NE(lines[1].find("دزدید"), std::string::npos);
  EXPECT_NE(lines[2].find("کالور"), std::string::npos);
  // The text is compared before the tap, since the tap moves on to the next line and the third one
  // closes the intro.
  for (const std::string& line : lines) {
    EXPECT_EQ(intro.introText(), line);
    ASSERT_TRUE(driver.tap("#IntroNext")) << driver.lastError();
  }
  EXPECT_FALSE(intro.introShown());
  EXPECT_EQ(services.prefs.getInt(TagsAndPrefs::IntroPlayed, 0), 1);
}

TEST(IntroLines, TheValidatorHoldsTheIntroToItsPicturesAndItsBand) {
  std::ifstream in(std::filesystem::path(KALVOR_CONTENT_DIR) / TutorialDialogs::kFile);
  const std::string real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The cut relies on the file's layout: the intro must be the last key, indented by two spaces,
  // so that adding a closing brace gives a whole document again.
  const std::string introAt = ",\n  \"intro\"";
  const std::size_t cut = real.find(introAt);
  ASSERT_NE(cut, std::string::npos);
  const std::string dialogsOnly = real.substr(0, cut) + "\n}\n";
  // One letter over the limit, the shortest line that must be refused.
  const std::string longLine(TutorialDialogs::kMaxIntroLetters + 1, 'a');
  struct Case {
    const char* name;
    std::string file;
    const char* expected;
  };
  const Case cases[] = {
      {"none", dialogsOnly, "the intro has no lines"},
      {"two", real.substr(0, cut) + ",\n  \"intro\": [\"a\", \"b\"]\n}\n", "must list 3 lines"},
      {"long", real.substr(0, cut) + ",\n  \"intro\": [\"" + longLine + "\", \"b\", \"c\"]\n}\n",
       "intro line 1 is too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The process id and case name keep runs at the same time out of each other's folders.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("kalvor-intro-" + std::to_string(::getpid()) + "-" + c.name);
    std::filesystem::create_directories(dir);
    {
      // The inner scope closes the stream, so the file is fully written before the validator opens
      // it.
      std::ofstream out(dir / TutorialDialogs::kFile, std::ios::binary);
      out << c.file;
    }
    const ValidationReport report = ContentValidator::CheckTutorialDialogs(dir, nullptr);
    std::filesystem::remove_all(dir);
    bool named = false;
    // Searches all the failures, as the expected one need not come first.
    for (const auto& f : report.failures) named = named || f.find(c.expected) != std::string::npos;
    EXPECT_TRUE(named) << (report.failures.empty() ? "no failure" : report.failures.front());
  }
}

}  // namespace
}  // namespace kalvor
