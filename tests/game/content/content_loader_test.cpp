#include "game/content/content_loader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "content_test_support.h"

namespace kalvor {
namespace {

bool anyError(const std::vector<std::string>& errors, std::string_view fragment) {
  return std::any_of(errors.begin(), errors.end(),
                     [&](const std::string& e) { return e.find(fragment) != std::string::npos; });
}

TEST(ContentLoader, ReadsEveryFileOfTheSmallFixture) {
  const auto loaded = ContentLoader::LoadAll(test::smallContent());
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
  EXPECT_EQ(c.WordsOfLength(8), nullptr);
  EXPECT_TRUE(c.WordsOfLength(7)->vocabs.empty());

  ASSERT_EQ(c.vocabPassData.preMadeLevels.size(), 1u);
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
  EXPECT_EQ(e.size(), std::size(expected));

  const GameContent& c = loaded.value;
  // Positions are kept: the bad letters stay as empty entries.
  ASSERT_EQ(c.letters.allLetters.size(), 4u);
  EXPECT_EQ(c.letters.allLetters[0].letterText, "ا");
  EXPECT_TRUE(c.letters.allLetters[1].letterText.empty());
  // Words that cannot be read are left out.
  ASSERT_EQ(c.WordsOfLength(3)->vocabs.size(), 1u);
  EXPECT_EQ(c.WordsOfLength(3)->vocabs[0].vocab, "شاد");
  EXPECT_TRUE(c.WordsOfLength(3)->vocabs[0].description.empty());
  ASSERT_EQ(c.vocabPassData.preMadeLevels.size(), 1u);
  EXPECT_EQ(c.vocabPassData.preMadeLevels[0].possibleVocabs.size(), 1u);
  ASSERT_EQ(c.vocabPassData.randomLevels.size(), 2u);
  EXPECT_EQ(c.vocabPassData.randomLevels[1].levelID, 1);
}

TEST(ContentLoader, DefaultFolderIsTheBuildsContentFolder) {
  EXPECT_EQ(ContentLoader::DefaultContentDir().filename(), "content");
  EXPECT_EQ(ContentLoader::WordsFile(5).generic_string(), "words/length5.json");
}

}  // namespace
}  // namespace kalvor
