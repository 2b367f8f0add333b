/*
 * Checks the rules that game content has to meet before it is played, and the word list used to
 * check spelling. The fixture loads a small valid content set, a dictionary with its allow list,
 * and rules sized for that set. Most of the coverage comes from a table: each case copies the
 * valid state, breaks one thing and looks for the failure text it must cause. The other tests
 * cover reading from disk, the number of answers a level needs, and how the dictionary treats
 * joiners, counts and allowed names.
 */
#include "game/content/content_validator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "content_test_support.h"

namespace kalvor {
namespace {

// SetUp runs before each test, so a test starts from unchanged content. The ASSERTs there also
// stop a test from running on a half-loaded state.
class ContentValidatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = ContentLoader::LoadAll(test::smallContent());
    ASSERT_TRUE(loaded.ok()) << loaded.errors.front();
    content = loaded.value;
    auto dic = PersianDictionary::Load(test::smallContent() / "fa_test.dic");
    ASSERT_TRUE(dic);
    dictionary = *dic;
    // The content holds names that the word list lacks, so a check with the dictionary alone would
    // report them.
    ASSERT_TRUE(dictionary.LoadAllowList(test::smallContent() / "dictionary-allow.txt"));
  }

  // Searches for a fragment in any line, so the expected texts may leave out the start or the end
  // of a message.
  static bool mentions(const std::vector<std::string>& lines, std::string_view fragment) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
  }

  GameContent content;
  PersianDictionary dictionary;
  ContentRules rules = test::smallRules();
};

TEST_F(ContentValidatorTest, SmallFixturePasses) {
  const auto report = ContentValidator(rules).Check(content, &dictionary);
  EXPECT_TRUE(report.ok()) << report.failures.front();
  // Validate loads the content itself. It is given only the word list's path and still passes,
  // although the bare list fails on "قرمه سبزی" in a later test, so it has to pick up the allowed
  // names on its own.
  const auto fromDisk =
      ContentValidator(rules).Validate(test::smallContent(), test::smallContent() / "fa_test.dic");
  EXPECT_TRUE(fromDisk.ok()) << fromDisk.failures.front();
  EXPECT_TRUE(fromDisk.warnings.empty());
}

// Each case breaks one rule of the small fixture and names the failure it must give.
TEST_F(ContentValidatorTest, EachBrokenRuleIsReportedWithFileAndEntry) {
  using Edit = std::function<void(GameContent&, ContentRules&)>;
  // An edit receives both the content and the rules, because some failures come from a bad entry
  // and others from asking more than the valid content offers. The small bucket case, for example,
  // leaves the words alone and raises the needed Normal words from 2 to 3.
  const struct {
    const char* name;
    Edit edit;
    const char* expected;
  } cases[] = {
      {"word of the wrong length",
       [](GameContent& c, ContentRules&) { c.vocabsByLength[0].vocabs[0].vocab = "شادی"; },
       "words/length3.json: vocabs[0] \"شادی\": has 4 letters, expected 3"},
      {"Arabic yeh",
       [](GameContent& c, ContentRules&) { c.vocabsByLength[0].vocabs[2].vocab = "سيب"; },
       "words/length3.json: vocabs[2] \"سيب\": uses the Arabic yeh U+064A"},
      {"Arabic kaf",
       [](GameContent& c, ContentRules&) { c.vocabsByLength[0].vocabs[4].vocab = "كار"; },
       "vocabs[4] \"كار\": uses the Arabic kaf U+0643"},
      {"zero-width joiner",
       [](GameContent& c, ContentRules&) { c.vocabsByLength[1].vocabs[0].vocab = "کت\u200cاب"; },
       "holds a zero-width joiner U+200C"},
      {"diacritic",
       [](GameContent& c, ContentRules&) { c.vocabsByLength[0].vocabs[0].vocab = "شَاد"; },
       "holds the diacritic U+064E"},
      {"one repeated letter",
       [](GameContent& c, ContentRules&) { c.vocabsByLength[0].vocabs[7].vocab = "ببب"; },
       "vocabs[7] \"ببب\": is one letter repeated"},
      {"description holding the word",
       [](GameContent& c, ContentRules&) {
         // The word of this entry is "شاد", so the new clue gives the answer away.
         c.vocabsByLength[0].vocabs[0].description = "شاد بودن";
       },
       "vocabs[0] \"شاد\": the description contains the word"},
      {"repeated word",
       [](GameContent& c, ContentRules&) { c.vocabsByLength[0].vocabs[8].vocab = "نان"; },
       "vocabs[8] \"نان\": repeats vocabs[7]"},
      {"letter missing from the table",
       [](GameContent& c, ContentRules&) { c.letters.allLetters[15].letterText = "ئ"; },
       "vocabs[0] \"شاد\": letter \"ش\" (U+0634) is not in letters.json"},
      {"repeated flashing letter",
       [](GameContent& c, ContentRules&) { c.letters.allLetters[5].letterText = "ا"; },
       "letters.json: allLetters[5] \"ا\": repeats allLetters[0]; the flashing letters must be "
       "distinct"},
      {"too few letters", [](GameContent& c, ContentRules&) { c.letters.allLetters.resize(20); },
       "letters.json: allLetters: holds 20 letters"},
      {"small bucket", [](GameContent&, ContentRules& r) { r.minDescribedWords[0][1] = 3; },
       "words/length3.json: grade Normal: 2 described words, at least 3 needed"},
      {"level id off its position",
       [](GameContent& c, ContentRules&) { c.vocabPassData.randomLevels[1].levelID = 5; },
       "vocabpass.json: randomLevels[1] (levelID 5): levelID must equal its position 1"},
      {"level word of the wrong length",
       [](GameContent& c, ContentRules&) {
         c.vocabPassData.randomLevels[1].possibleVocabs[0].vocab = "کتاب";
       },
       "randomLevels[1] (levelID 1) possibleVocabs[0] \"کتاب\": has 4 letters, expected 3"},
      {"level with clues lacking one",
       [](GameContent& c, ContentRules&) {
         c.vocabPassData.randomLevels[0].possibleVocabs[2].description.clear();
       },
       "randomLevels[0] (levelID 0) possibleVocabs[2] \"سیب\": the level has clues and needs 3"},
      {"long column", [](GameContent&, ContentRules& r) { r.maxColumnLetters = 2; },
       "randomLevels[0] (levelID 0): column 3 holds 4 letters, at most 2 play well"},
      {"missing kind of random level",
       [](GameContent& c, ContentRules&) {
         // With clues on here, both random levels have them and the kind without clues drops to 0,
         // below the minimum of 1.
         c.vocabPassData.randomLevels[1].withDescription = true;
       },
       "randomLevels of length 3, Easy, _3_UpTo_6, without clues: 0 levels, at least 1 needed"},
      {"level length far out of range",
       [](GameContent& c, ContentRules&) {
         // The number fits a 32-bit int, so nothing but the range check can refuse it.
         c.vocabPassData.randomLevels[1].vocabLength = 2000000000;
       },
       "randomLevels[1] (levelID 1): vocabLength 2000000000 is not 3 ... 7"},
      {"negative level length",
       [](GameContent& c, ContentRules&) { c.vocabPassData.preMadeLevels[0].vocabLength = -4; },
       "preMadeLevels[0] (levelID 7): vocabLength -4 is not 3 ... 7"},
      {"too few words in a random level",
       [](GameContent& c, ContentRules&) {
         // Two words are below the floor of three answers that a random level needs even at its
         // smallest.
         c.vocabPassData.randomLevels[1].possibleVocabs.resize(2);
       },
       "randomLevels[1] (levelID 1): has 2 words, at least 3 needed"},
      {"repeated pre-made id",
       [](GameContent& c, ContentRules&) {
         // The copy has the same levelID 7 at position 1, and the later entry is the one reported.
         // The standard lets push_back take an element of the same vector.
         c.vocabPassData.preMadeLevels.push_back(c.vocabPassData.preMadeLevels[0]);
       },
       "preMadeLevels[1] (levelID 7): repeats the levelID of preMadeLevels[0]"},
      {"missing large level", [](GameContent&, ContentRules& r) { r.largeQuantityLengths = {3}; },
       "randomLevels of length 3, _11_UpTO_15: none; at least one needed"},
      {"door series of the wrong size",
       [](GameContent& c, ContentRules&) { c.vocabDoors[0].vocabSeries_02.pop_back(); },
       "vocabdoor.json: vocabs[0].vocabSeries_02: holds 5 entries, expected 6"},
      {"door word twice",
       [](GameContent& c, ContentRules&) { c.vocabDoors[0].vocabSeries_03[4] = "دوغ"; },
       "vocabs[0].vocabSeries_03[4] \"دوغ\": repeats vocabs[0].vocabSeries_01[2]"},
      {"tutorial deal broken",
       [](GameContent& c, ContentRules&) {
         // The swap neither adds nor removes a word; only the order is wrong. The tutorial deal
         // depends on the order, so after it "دوغ" is gone and "شیر" is there once too often.
         std::swap(c.vocabDoors[0].vocabSeries_01[1], c.vocabDoors[0].vocabSeries_01[2]);
       },
       "vocabs[0] (tutorial set): after the tutorial deal the slots do not hold each of the set's "
       "sixteen words once: missing \"دوغ\"; extra \"شیر\";"},
      {"door word outside the dictionary",
       [](GameContent& c, ContentRules&) { c.vocabDoors[0].vocabSeries_02[3] = "کیکو"; },
       "vocabs[0].vocabSeries_02[3] \"کیکو\": \"کیکو\" is not in the Persian dictionary"},
      {"too few door sets", [](GameContent&, ContentRules& r) { r.minDoorSets = 2; },
       "vocabdoor.json: vocabs: 1 sets, at least 2 needed"},
      {"sudoku line that is no word",
       [](GameContent& c, ContentRules&) {
         // Cells 0 and 15 are opposite corners of the 4 x 4 table. Rows read from right to left,
         // so cell 0 is the last letter of row 1; it receives the "د" that ended column 4, "کبشد",
         // and the row becomes "کباد". Clues start at the right too: columnHints[0] belongs to
         // column 4, as a case below relies on.
         std::swap(c.sodoko[0].tableContent[0], c.sodoko[0].tableContent[15]);
       },
       "sudoku.json: sodoko[0] row 1 \"کباد\": \"کباد\" is not in the Persian dictionary"},
      {"sudoku cell of two letters",
       [](GameContent& c, ContentRules&) { c.sodoko[0].tableContent[5] = "اا"; },
       "sodoko[0].tableContent[5] \"اا\": must be exactly one letter"},
      {"sudoku clue holding its word",
       [](GameContent& c, ContentRules&) { c.sodoko[0].columnHints[0] = "کبشد"; },
       "sodoko[0] column 4 \"کبشد\": its clue columnHints[0] contains the word"},
      {"sudoku with three row clues",
       [](GameContent& c, ContentRules&) { c.sodoko[0].rowHints.pop_back(); },
       "sodoko[0].rowHints: holds 3 clues, expected 4"},
  };
  for (const auto& c : cases) {
    // Fresh copies for each case keep one broken entry from showing up in the next case's report.
    GameContent broken = content;
    ContentRules brokenRules = rules;
    c.edit(broken, brokenRules);
    const auto report = ContentValidator(brokenRules).Check(broken, &dictionary);
    EXPECT_FALSE(report.ok()) << c.name;
    // Only the expected text is looked for, not the number of failures, as one edit can break
    // several rules: a letter taken from the table affects each word that uses it.
    EXPECT_TRUE(mentions(report.failures, c.expected))
        << c.name << "\n  expected: " << c.expected << "\n  got: "
        << (report.failures.empty() ? std::string("(nothing)") : report.failures.front());
  }
}

TEST_F(ContentValidatorTest, NamesOnTheAllowListPassTheDictionaryCheck) {
  PersianDictionary bare = *PersianDictionary::Load(test::smallContent() / "fa_test.dic");
  auto report = ContentValidator(rules).Check(content, &bare);
  // The content writes this name with a space and the message shows it joined, so the lookup works
  // on the joined form.
  EXPECT_TRUE(mentions(report.failures, "\"قرمهسبزی\" is not in the Persian dictionary"));
  // The name is added with its space and must still match the joined form. The check then passes,
  // so this was the only entry that needed the allow list.
  bare.AddAllowed("قرمه سبزی");
  report = ContentValidator(rules).Check(content, &bare);
  EXPECT_TRUE(report.ok()) << report.failures.front();
}

TEST_F(ContentValidatorTest, AnswersNeededFollowTheQuantityBounds) {
  using Q = VocabPassData::Quantity;
  // The numbers for random levels fit half the words, rounded down, but at least 3 and at most the
  // upper bound of the quantity: 9 gives 4, 16 gives 8 cut to 6, 40 gives 20 cut to 15, 4 gives 2
  // raised to 3. MoreThan_16 has no upper bound, so 50 gives 25. A pre-made level needs all of its
  // words, here 5 of 5.
  const struct {
    int words;
    Q quantity;
    bool preMade;
    int needed;
  } cases[] = {{9, Q::_7_UpTo_10, false, 4},    {16, Q::_3_UpTo_6, false, 6},
               {40, Q::_11_UpTO_15, false, 15}, {4, Q::_3_UpTo_6, false, 3},
               {2, Q::_3_UpTo_6, false, 3},     {50, Q::MoreThan_16, false, 25},
               {5, Q::_3_UpTo_6, true, 5}};
  for (const auto& c : cases) {
    VocabPassData::Content level;
    level.quantity = c.quantity;
    // Empty words are enough, since only their number is used.
    level.possibleVocabs.resize(static_cast<std::size_t>(c.words));
    EXPECT_EQ(ContentValidator::AnswersNeeded(level, c.preMade), c.needed) << c.words;
  }
}

TEST_F(ContentValidatorTest, UnreadableFilesFailTheRun) {
  const auto report = ContentValidator(rules).Validate(test::fixtures() / "malformed",
                                                       test::smallContent() / "fa_test.dic");
  EXPECT_FALSE(report.ok());
  // Load errors reach the report as failures, so a file that cannot be read fails the run as a
  // broken rule does.
  EXPECT_TRUE(mentions(report.failures, "sudoku.json: cannot be read"));
  const auto noDictionary =
      ContentValidator(rules).Validate(test::smallContent(), test::fixtures() / "none.dic");
  // A dictionary that cannot be opened is reported as well; otherwise the spelling check would be
  // skipped without notice.
  EXPECT_TRUE(mentions(noDictionary.failures, "the dictionary check did not run"));
}

TEST(PersianDictionary, ReadsHunspellListsWithCountsFlagsAndJoiners) {
  const auto dic = PersianDictionary::Load(test::smallContent() / "fa_test.dic");
  ASSERT_TRUE(dic);
  EXPECT_TRUE(dic->Contains("آبگوشت"));  // listed with flags
  EXPECT_TRUE(dic->Contains("آش"));
  EXPECT_FALSE(dic->Contains("36"));      // the count line is no word
  EXPECT_TRUE(dic->Contains("نوشدارو"));  // listed with a zero-width non-joiner
  // Both spellings are found, with and without the joiner, so content may use either one.
  EXPECT_TRUE(dic->Contains("نوش\u200cدارو"));
  // The joiner must not split the entry into two words, which would make its first half count as
  // listed.
  EXPECT_FALSE(dic->Contains("نوش"));
  EXPECT_FALSE(dic->IsAllowedName("آش"));
}

}  // namespace
}  // namespace kalvor
