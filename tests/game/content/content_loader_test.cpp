/*
 * Tests how game content is read from a folder of JSON files and how that folder is found. The
 * loading tests run LoadAll on a good and on a malformed fixture and check the values together
 * with the error list, since a bad file must not stop the rest from loading. The lookup cases
 * build folders in a temporary directory and ask FindContentDir which one it takes. The last test
 * goes through DefaultContentDir, which also follows an environment variable of the process.
 */
#include "game/content/content_loader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "content_test_support.h"
#include "engine/log.h"
#include "engine/temp_dir.h"

namespace kalvor {
namespace {

// Matches a part of a message, so a test can name the file and entry and leave the rest of the
// wording open.
bool anyError(const std::vector<std::string>& errors, std::string_view fragment) {
  return std::any_of(errors.begin(), errors.end(),
                     [&](const std::string& e) { return e.find(fragment) != std::string::npos; });
}

TEST(ContentLoader, ReadsEveryFileOfTheSmallFixture) {
  const auto loaded = ContentLoader::LoadAll(test::smallContent());
  // The streamed part is evaluated only when the assertion fails, so front() is not called on an
  // empty error list.
  ASSERT_TRUE(loaded.ok()) << loaded.errors.front();
  const GameContent& c = loaded.value;
  ASSERT_EQ(c.letters.allLetters.size(), 34u);
  EXPECT_EQ(c.letters.allLetters[0].letterText, "ا");
  EXPECT_EQ(c.letters.IndexOf("ی"), 31);
  EXPECT_EQ(c.letters.Find(U'\u0643'), nullptr);  // Arabic kaf has no entry

  const VocabDB* three = c.WordsOfLength(3);
  ASSERT_NE(three, nullptr);
  ASSERT_EQ(three->vocabs.size(), 9u);
  EXPECT_EQ(three->vocabs[1].vocab, "شام");
  EXPECT_EQ(three->vocabs[1].description, "آخرین وعده خوراک");
  EXPECT_EQ(three->vocabs[6].vocabDifficulty, VocabDifficulty::VeryHard);
  // A length without a database gives null, while length 7 has a database that is merely empty.
  // Callers have to expect both.
  EXPECT_EQ(c.WordsOfLength(8), nullptr);
  EXPECT_TRUE(c.WordsOfLength(7)->vocabs.empty());

  ASSERT_EQ(c.vocabPassData.preMadeLevels.size(), 1u);
  // A pre-made level's id is free of its position: id 7 stands at position 0.
  EXPECT_EQ(c.vocabPassData.preMadeLevels[0].levelID, 7);
  ASSERT_EQ(c.vocabPassData.randomLevels.size(), 2u);
  const auto& level = c.vocabPassData.randomLevels[0];
  EXPECT_TRUE(level.withDescription);
  EXPECT_EQ(level.quantity, VocabPassData::Quantity::_3_UpTo_6);
  EXPECT_EQ(level.possibleVocabs.size(), 4u);
  EXPECT_FLOAT_EQ(level.difficultyPoint, 1.0f);

  ASSERT_EQ(c.vocabDoors.size(), 1u);
  EXPECT_EQ(c.vocabDoors[0].vocabSeries_03[2], "قرمه سبزی");
  ASSERT_EQ(c.sodoko.size(), 1u);
  EXPECT_EQ(c.sodoko[0].tableContent.size(), 16u);
  EXPECT_EQ(c.sodoko[0].columnHints[0], "ستون راست");
}

TEST(ContentLoader, MalformedFilesAreReportedByFileAndEntryAndTheRestLoads) {
  const auto loaded = ContentLoader::LoadAll(test::fixtures() / "malformed");
  const auto& e = loaded.errors;
  const struct {
    const char* fragment;
  } expected[] = {
      {"letters.json: allLetters[1]"},
      {"letters.json: allLetters[2]"},
      {"letters.json: allLetters[3]: the entry is null"},
      {"words/length3.json: vocabs[1] (\"سیب\")"},
      {"words/length3.json: vocabs[2]"},
      {"words/length3.json: vocabs[3]: the entry is null"},
      {"words/length4.json: is not valid JSON"},
      {"words/length5.json: \"vocabs\" is missing"},
      {"words/length6.json: must hold a JSON object"},
      {"words/length7.json: cannot be read"},
      {"vocabpass.json: preMadeLevels[0].possibleVocabs[1]"},
      {"vocabpass.json: randomLevels[0]"},
      {"vocabpass.json: \"randomLevels[1].possibleVocabs\" is missing"},
      {"vocabdoor.json: \"vocabs\" must be a list"},
      {"sudoku.json: cannot be read"},
  };
  for (const auto& x : expected) EXPECT_TRUE(anyError(e, x.fragment)) << x.fragment;
  // Together with the loop above this makes the list exact: fifteen fragments are found and there
  // are fifteen errors, so one unexpected message fails the test.
  EXPECT_EQ(e.size(), std::size(expected));

  const GameContent& c = loaded.value;
  // Positions are kept: the bad letters stay as empty entries.
  ASSERT_EQ(c.letters.allLetters.size(), 4u);
  EXPECT_EQ(c.letters.allLetters[0].letterText, "ا");
  EXPECT_TRUE(c.letters.allLetters[1].letterText.empty());
  // Words that cannot be read are left out.
  ASSERT_EQ(c.WordsOfLength(3)->vocabs.size(), 1u);
  EXPECT_EQ(c.WordsOfLength(3)->vocabs[0].vocab, "شاد");
  // A missing description is no error; the word stays, with an empty one.
  EXPECT_TRUE(c.WordsOfLength(3)->vocabs[0].description.empty());
  ASSERT_EQ(c.vocabPassData.preMadeLevels.size(), 1u);
  EXPECT_EQ(c.vocabPassData.preMadeLevels[0].possibleVocabs.size(), 1u);
  // Both random levels were reported above and both stay in the list, because these levels are
  // found by position. Dropping the first would move levelID 1 to position 0.
  ASSERT_EQ(c.vocabPassData.randomLevels.size(), 2u);
  EXPECT_EQ(c.vocabPassData.randomLevels[1].levelID, 1);
}

TEST(ContentLoader, DefaultFolderIsTheBuildsContentFolder) {
  EXPECT_EQ(ContentLoader::DefaultContentDir().filename(), "content");
  EXPECT_EQ(ContentLoader::WordsFile(5).generic_string(), "words/length5.json");
}

// Places for the lookup: each one holds the content or not.
struct PlacesCase {
  const char* name;
  // An override that is set but holds nothing is a case of its own, different from no override at
  // all.
  bool overrideSet, overrideHolds, besideExecutableHolds, sourceTreeHolds;
  const char* expected;  // "override", "executable", "source" or "" for none
  // Keys into the test's `dirs` map; the error text must contain the path of each one listed.
  std::vector<std::string> errorNames;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
[[maybe_unused]] void PrintTo(const PlacesCase& c, std::ostream* os) { *os << c.name; }

class ContentDirLookupTest : public ::testing::TestWithParam<PlacesCase> {};

TEST_P(ContentDirLookupTest, TakesTheFirstPlaceThatHoldsTheContent) {
  const auto& c = GetParam();
  engine::test_support::TempDir tmp;
  // Creates the folder in either case and adds letters.json only if `holds` is set. An existing
  // folder without that file must be passed over, and that one file is enough for a folder to be
  // accepted.
  const auto place = [&](const char* name, bool holds) {
    const auto dir = tmp / name;
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // lookup runs.
    if (holds) std::ofstream(dir / "letters.json") << R"({"allLetters":[]})";
    return dir;
  };
  ContentDirPlaces places;
  if (c.overrideSet) places.override = place("override", c.overrideHolds);
  // The lookup gets the executable's own folder and must look in "content" below it, so `dirs`
  // maps "executable" to bin/content.
  places.executableDir = tmp / "bin";
  place("bin/content", c.besideExecutableHolds);
  places.sourceTree = place("source", c.sourceTreeHolds);
  const std::map<std::string, std::filesystem::path> dirs{{"override", tmp / "override"},
                                                          {"executable", tmp / "bin/content"},
                                                          {"source", tmp / "source"}};

  const auto lookup = ContentLoader::FindContentDir(places);
  if (*c.expected != '\0') {
    EXPECT_TRUE(lookup.found());
    EXPECT_EQ(lookup.dir, dirs.at(c.expected));
    EXPECT_TRUE(lookup.error.empty());
  } else {
    EXPECT_FALSE(lookup.found());
  }
  for (const auto& name : c.errorNames) {
    EXPECT_NE(lookup.error.find(dirs.at(name).string()), std::string::npos) << lookup.error;
  }
}

// The names become parts of test names, so they hold letters only. In
// WrongOverrideIsAnErrorNotAFallback both other places hold content, yet nothing may be found and
// the error must name the override's path.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentDirLookupTest,
    ::testing::Values(
        PlacesCase{"OverrideWins", true, true, true, true, "override", {}},
        PlacesCase{"WrongOverrideIsAnErrorNotAFallback", true, false, true, true, "", {"override"}},
        PlacesCase{
            "BesideTheExecutableBeforeTheSourceTree", false, false, true, true, "executable", {}},
        PlacesCase{"SourceTreeLast", false, false, false, true, "source", {}},
        PlacesCase{
            "NowhereNamesEveryPlace", false, false, false, false, "", {"executable", "source"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The running build honours the environment override instead of its compiled-in path.
TEST(ContentLoader, DefaultFolderFollowsTheEnvironmentOverride) {
  engine::test_support::TempDir tmp;
  std::ofstream(tmp / "letters.json") << R"({"allLetters":[]})";
  ASSERT_EQ(::setenv("KALVOR_CONTENT_DIR", tmp.path().c_str(), 1), 0);
  const auto chosen = ContentLoader::DefaultContentDir();
  ASSERT_EQ(::setenv("KALVOR_CONTENT_DIR", (tmp / "nothing here").c_str(), 1), 0);
  // Capturing starts after the good lookup, so the message checked below can only come from the
  // folder without content.
  engine::log::Capture log;
  const auto missing = ContentLoader::DefaultContentDir();
  ::unsetenv("KALVOR_CONTENT_DIR");
  // The variable belongs to the whole process, so it is unset before the results are compared. A
  // folder that holds nothing is still returned, with a logged message, instead of falling back to
  // the source tree.
  EXPECT_EQ(chosen, tmp.path());
  EXPECT_EQ(missing, tmp / "nothing here");
  EXPECT_TRUE(
      log.contains("no game content in KALVOR_CONTENT_DIR (" + (tmp / "nothing here").string()));
  // Unset again: the source tree's content, as the tests run from the build folder.
  EXPECT_EQ(ContentLoader::DefaultContentDir(),
            std::filesystem::path(KALVOR_SOURCE_DIR) / "content");
}

}  // namespace
}  // namespace kalvor
