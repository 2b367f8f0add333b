/*
 * Tests how words are drawn for a puzzle and how a map point gets its prepared VocabPass level.
 * The fixture puts its own random source, preferences and analytics into the global platform,
 * fills a manager with a few words and levels, and describes one map point. Word tests call the
 * draw methods directly. Level tests store records of used levels, call choose(), and then look at
 * the level, the id written back to the point, the analytics events and sometimes the exact random
 * draws. Start() has to run after the words are filled in, because it builds the lists of
 * described words.
 */
#include "game/content/level_content_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "content_test_support.h"
#include "engine/analytics.h"
#include "engine/log.h"
#include "engine/prefs_store.h"
#include "engine/random.h"
#include "game/core/platform.h"
#include "game/core/scripted_random_source.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/progress_data.h"

namespace kalvor {
namespace {

using Vocabulary = VocabDB::Vocabulary;

Vocabulary word(std::string vocab, std::string description, VocabDifficulty grade) {
  return Vocabulary{std::move(vocab), std::move(description), grade};
}

// The one word has no description even if `clues` is set: choosing a level depends on the
// withDescription flag, not on its words.
VocabPassData::Content level(int id, int length, VocabPassData::Difficulty difficulty,
                             VocabPassData::Quantity quantity, bool clues) {
  VocabPassData::Content c;
  c.levelID = id;
  c.vocabLength = length;
  c.difficulty = difficulty;
  c.quantity = quantity;
  c.withDescription = clues;
  c.possibleVocabs = {word("w" + std::to_string(id), "", VocabDifficulty::Easy)};
  return c;
}

class LevelContentManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The platform is global. The old services are kept for TearDown, and the copy changes three
    // of them and leaves the others as they were.
    saved_ = platform();
    engine::Services services = saved_;
    services.random = &random_;
    services.prefs = prefs_.get();
    services.analytics = &analytics_;
    setPlatform(services);

    using D = VocabDifficulty;
    // Six of the eight words have a description: three Easy and one of each other grade. "نان" and
    // "باغ" have none and must stay out of described draws.
    manager.vocabsLength3.vocabs = {
        word("شاد", "خوشحال", D::Easy),      word("شام", "وعده شب", D::Easy),
        word("سیب", "میوه", D::Easy),        word("نان", "", D::Easy),
        word("درس", "کار شاگرد", D::Normal), word("گرگ", "دشمن گله", D::Hard),
        word("ماه", "همدم شب", D::VeryHard), word("باغ", "", D::Hard),
    };
    manager.vocabsLength4.vocabs = {word("کتاب", "برای خواندن", D::Easy)};
    using Df = VocabPassData::Difficulty;
    using Q = VocabPassData::Quantity;
    // Id 7 appears twice to show which one a search by id returns. The level with id 2 has no
    // clues, so a point that asks for them can show that a pre-made level is not adapted.
    manager.vocabPassData.preMadeLevels = {level(7, 3, Df::Easy, Q::_3_UpTo_6, true),
                                           level(7, 4, Df::Hard, Q::_3_UpTo_6, true),
                                           level(2, 5, Df::Easy, Q::_3_UpTo_6, false)};
    // Ids equal positions. The point set up below fits levels 0, 1 and 2 only: level 3 differs in
    // length, 4 in difficulty and 5 in quantity. Of the three that fit, 0 and 2 have clues.
    manager.vocabPassData.randomLevels = {
        level(0, 3, Df::Easy, Q::_3_UpTo_6, true),   level(1, 3, Df::Easy, Q::_3_UpTo_6, false),
        level(2, 3, Df::Easy, Q::_3_UpTo_6, true),   level(3, 4, Df::Easy, Q::_3_UpTo_6, true),
        level(4, 3, Df::Normal, Q::_3_UpTo_6, true), level(5, 3, Df::Easy, Q::_7_UpTo_10, true),
    };
    manager.Start();

    // Records are looked up by this map and point pair. The level number 12 shows up in the
    // analytics ids as Level_0012.
    information.mapId = 3;
    information.pointId = 5;
    details.puzzleType = PuzzleType::VocabPass;
    details.levelNumber = 12;
    details.randomContent = true;
    details.puzzleLength = PuzzleLength::Length3;
    details.puzzleDifficulty = PuzzleDifficulty::Easy;
    details.quantity = VocabPassQuantity::_3_UpTo_6;
  }
  // Without this the global platform would keep pointers to members of a destroyed fixture.
  void TearDown() override { setPlatform(saved_); }

  // Takes triples of map, point and level id and replaces the whole saved list, so a second call
  // in a test drops the earlier records. The list goes through JSON text, the form in which the
  // game's progress data reads it.
  void storeRecords(const std::vector<std::array<int, 3>>& records) {
    VpUsedHintsList list;
    for (const auto& [map, point, id] : records) {
      VP_UsedHintsData d;
      d.MapId = map;
      d.PointId = point;
      d.LevelID = id;
      list.push_back(d);
    }
    prefs_->setString(TagsAndPrefs::VpUsedHintsData, engine::toJsonText(list));
  }

  std::optional<VocabPassData::Content> choose() {
    return manager.ChooseVocabPassLevel(loaded, mapID, progress);
  }

  // From here on every draw comes from `scripted`.
  void useScript(std::deque<int> script) {
    // Copying the current platform keeps the fixture's preferences and analytics; only the random
    // source changes.
    scripted.Script(std::move(script));
    engine::Services services = platform();
    services.random = &scripted;
    setPlatform(services);
  }
  using Draws = std::vector<std::pair<int, int>>;

  static std::vector<std::string> texts(const std::vector<Vocabulary>& words) {
    std::vector<std::string> out;
    for (const auto& w : words) out.push_back(w.vocab);
    return out;
  }

  // Keeps the progression events with status Start and joins the parts of each id with single
  // spaces, so one string per started level can be compared.
  std::vector<std::string> startIds() const {
    std::vector<std::string> ids;
    for (const auto& e : analytics_.events) {
      if (e.kind == "progression" && e.status == "Start") {
        std::string joined;
        for (const auto& id : e.ids) joined += (joined.empty() ? "" : " ") + id;
        ids.push_back(joined);
      }
    }
    return ids;
  }

  // The fixed seed makes the repeated draws below give the same results in each run.
  engine::SeededRandom random_{99};
  test::ScriptedRandom scripted;
  std::unique_ptr<engine::PrefsStore> prefs_ = engine::makeMemoryPrefs();
  engine::RecordingAnalytics analytics_;
  engine::Services saved_;

  // Members are built in the order they are declared, so analytics_ has to stand above the manager
  // that receives it. In the same way `loaded` points to the two members above it, and `progress`
  // to `loaded`.
  LevelContentManager manager{analytics_};
  PointDetails details;
  PointInformation information;
  int mapID = 3;  // the loaded map's id; the point's own mapId is 3 as well
  LoadedPoint loaded{&details, &information};
  ProgressData progress{&loaded};
};

// --- word draw ---

TEST_F(LevelContentManagerTest, DescribedListsHoldOnlyWordsWithADescriptionInOrder) {
  const auto& described = manager.DescribedVocabularies(3);
  std::vector<std::string> words;
  for (const auto& w : described) words.push_back(w.vocab);
  EXPECT_EQ(words, (std::vector<std::string>{"شاد", "شام", "سیب", "درس", "گرگ", "ماه"}));
  EXPECT_EQ(manager.DescribedVocabularies(4).size(), 1u);
  EXPECT_TRUE(manager.DescribedVocabularies(8).empty());
  // FillContent appends; Start makes the lists afresh.
  manager.FillContent();
  // The six described words are now listed twice, which shows that FillContent does not clear
  // first.
  EXPECT_EQ(manager.DescribedVocabularies(3).size(), 12u);
  manager.Start();
  EXPECT_EQ(manager.DescribedVocabularies(3).size(), 6u);
}

TEST_F(LevelContentManagerTest, DrawGivesTheAskedGradesMixedAndDistinct) {
  // Easy words are drawn before Hard ones, so without a final shuffle the Hard word would be last
  // in all 60 games. One game where it is not proves the mixing.
  bool hardNotLast = false;
  std::set<std::vector<std::string>> orders;
  for (int game = 0; game < 60; ++game) {
    const auto words = manager.GetVocabularies_With_Description(3, 2, 0, 1, 0);
    ASSERT_EQ(words.size(), 3u);
    int easy = 0, hard = 0;
    std::set<std::string> distinct;
    std::vector<std::string> order;
    for (const auto& w : words) {
      EXPECT_FALSE(w.description.empty());
      easy += w.vocabDifficulty == VocabDifficulty::Easy;
      hard += w.vocabDifficulty == VocabDifficulty::Hard;
      distinct.insert(w.vocab);
      order.push_back(w.vocab);
    }
    EXPECT_EQ(easy, 2);
    EXPECT_EQ(hard, 1);
    EXPECT_EQ(distinct.size(), 3u);
    hardNotLast |= words.back().vocabDifficulty != VocabDifficulty::Hard;
    orders.insert(order);
  }
  EXPECT_TRUE(hardNotLast);
  // Three pairs of Easy words in six orders allow 18 results, so more than 3 in 60 games is a low
  // bar that still rules out a fixed order.
  EXPECT_GT(orders.size(), 3u);
}

TEST_F(LevelContentManagerTest, DrawEdgeCases) {
  // Asking for nothing, for a length without a database and for an empty database all give an
  // empty list, not a failure. The full case asks for 3 + 1 + 1 + 1 words, exactly the six
  // described ones.
  const struct {
    int length, easy, normal, hard, veryHard;
    std::size_t size;
  } cases[] = {
      {3, 0, 0, 0, 0, 0},                      // nothing asked
      {8, 2, 1, 1, 1, 0},                      // no such database
      {2, 1, 0, 0, 0, 0}, {3, 3, 1, 1, 1, 6},  // every bucket exactly full
      {7, 1, 0, 0, 0, 0},  // an empty database: a content error, nothing to give
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        manager.GetVocabularies_With_Description(c.length, c.easy, c.normal, c.hard, c.veryHard)
            .size(),
        c.size)
        << c.length << " " << c.easy;
  }
}

TEST_F(LevelContentManagerTest, FullBucketReturnsAllOfItsWords) {
  const auto words = manager.GetVocabularies_With_Description(3, 3, 0, 0, 0);
  std::set<std::string> got;
  for (const auto& w : words) got.insert(w.vocab);
  EXPECT_EQ(got, (std::set<std::string>{"شاد", "شام", "سیب"}));
}

TEST_F(LevelContentManagerTest, EmptyDescriptionIsOfferedOnlyByTheWholeDatabaseVariant) {
  std::set<std::string> described, whole;
  // The whole database has four Easy words and four are asked for, so each round must return "نان"
  // too. The described variant has only three to give.
  for (int i = 0; i < 40; ++i) {
    for (const auto& w : manager.GetVocabularies_With_Description(3, 3, 0, 0, 0))
      described.insert(w.vocab);
    for (const auto& w : manager.GetVocabularies_No_Description(3, 4, 0, 0, 0))
      whole.insert(w.vocab);
  }
  EXPECT_EQ(described.count("نان"), 0u);
  EXPECT_EQ(whole, (std::set<std::string>{"شاد", "شام", "سیب", "نان"}));
}

// The draws a replay depends on: grades Easy, Normal, Hard, VeryHard, each
// bucket drawn with (0, its size), then one shuffle of the whole result.
TEST_F(LevelContentManagerTest, DrawAsksTheSourceGradeByGradeThenShuffles) {
  using D = VocabDifficulty;
  for (auto w : {word("کار", "شغل", D::Normal), word("تیر", "ماه چهارم", D::Hard),
                 word("پیر", "سالخورده", D::Hard), word("سیر", "نه گرسنه", D::Hard)})
    manager.vocabsLength3.vocabs.push_back(w);
  // The new words reach the described lists only when these are built again.
  manager.Start();
  // Buckets: Easy شاد شام سیب, Normal درس کار, Hard گرگ تیر پیر سیر, VeryHard ماه.
  useScript({2, 2, 0,                // Easy: positions 2, (2 again), 0
             1,                      // Normal: position 1
             3, 0,                   // Hard: the last of the bucket, then the first
             0,                      // VeryHard
             5, 0, 5, 2, 1, 4, 3});  // shuffle of the six: 5, 0, (5 again), 2, 1, 4, 3
  // Before the shuffle the drawn words are سیب, شاد, کار, سیر, گرگ, ماه. The shuffle draws
  // positions from that list and skips one already taken: 5 gives ماه, 0 gives سیب, the second 5
  // is dropped, then 2, 1, 4 and 3 give کار, شاد, گرگ, سیر.
  const auto words = manager.GetVocabularies_With_Description(3, 2, 1, 2, 1);
  EXPECT_EQ(texts(words), (std::vector<std::string>{"ماه", "سیب", "کار", "شاد", "گرگ", "سیر"}));
  // A repeated position is drawn again over the same range, so the number of draws depends on the
  // values: three for two Easy words, seven for six shuffled ones. A bucket of one word still
  // costs a draw.
  EXPECT_EQ(scripted.draws, (Draws{{0, 3},
                                   {0, 3},
                                   {0, 3},
                                   {0, 2},
                                   {0, 4},
                                   {0, 4},
                                   {0, 1},
                                   {0, 6},
                                   {0, 6},
                                   {0, 6},
                                   {0, 6},
                                   {0, 6},
                                   {0, 6},
                                   {0, 6}}));
  EXPECT_EQ(scripted.faults, 0);
  // Fourteen numbers were scripted and fourteen draws are expected, so the method must neither
  // stop early nor draw once more.
  EXPECT_TRUE(scripted.ScriptUsedUp());
}

TEST_F(LevelContentManagerTest, SmallBucketGivesWhatItHasAndSaysSo) {
  engine::log::Capture log;
  // Five Easy words are asked for and three exist; two VeryHard are asked for and one exists. The
  // draw has to stop at the size of the bucket, or it would look forever for words not yet taken.
  const auto words = manager.GetVocabularies_With_Description(3, 5, 0, 0, 2);
  EXPECT_EQ(words.size(), 4u);  // 3 easy, 1 very hard
  EXPECT_TRUE(log.contains("5 words of 3 letters, grade Easy"));
  EXPECT_TRUE(log.contains("grade VeryHard"));
}

// --- prepared levels ---

TEST_F(LevelContentManagerTest, GetVocabPassContentFindsPreMadeByIdAndRandomByPosition) {
  const auto preMade = manager.GetVocabPassContent(7, true);
  ASSERT_TRUE(preMade);
  EXPECT_EQ(preMade->vocabLength, 3);  // the first level with that id
  // Here 3 is a position, not an id to search for; the fixture's levels have the same number for
  // both.
  const auto random = manager.GetVocabPassContent(3, false);
  ASSERT_TRUE(random);
  EXPECT_EQ(random->levelID, 3);
  engine::log::Capture log;
  EXPECT_FALSE(manager.GetVocabPassContent(99, true));
  // Position 6 is one past the last of the six levels, and -1 is the other edge.
  EXPECT_FALSE(manager.GetVocabPassContent(6, false));
  EXPECT_FALSE(manager.GetVocabPassContent(-1, false));
  EXPECT_TRUE(log.contains("no pre-made VocabPass level has levelID 99"));
}

TEST_F(LevelContentManagerTest, PreMadePointPlaysItsLevelUnchanged) {
  details.randomContent = false;
  details.levelId = 2;
  // The point asks for clues and the level has none. A pre-made level is played as authored, so
  // neither the returned copy nor the stored level may change.
  details.description = true;
  const auto chosen = choose();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->vocabLength, 5);
  EXPECT_FALSE(chosen->withDescription);
  EXPECT_FALSE(manager.vocabPassData.preMadeLevels[2].withDescription);
  // Map 3, level number 12 and levelID 2 are each padded to four digits.
  EXPECT_EQ(startIds(), (std::vector<std::string>{"Map 0003 Level_0012_Id_0002"}));
}

TEST_F(LevelContentManagerTest, MissingPreMadeLevelGivesNoLevelAndNoEvent) {
  details.randomContent = false;
  details.levelId = 40;
  EXPECT_FALSE(choose());
  EXPECT_TRUE(startIds().empty());
}

TEST_F(LevelContentManagerTest, SavedPointResumesItsLevelWithoutAnEvent) {
  // The first record belongs to this point. The second is for another point and must not be taken
  // for it.
  storeRecords({{3, 5, 2}, {3, 6, 0}});
  // Five runs make it unlikely that a random draw among three levels would give level 2 each time.
  for (int run = 0; run < 5; ++run) {
    const auto chosen = choose();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->levelID, 2);
    // The chosen id is written back to the point's details, also when the level is resumed.
    EXPECT_EQ(details.levelId, 2);
  }
  EXPECT_TRUE(startIds().empty());
}

TEST_F(LevelContentManagerTest, NewLevelAvoidsEveryUsedIdAndMatchesThePoint) {
  // Levels 0 and 1 are used at other points (of any map); 3, 4 and 5 do not fit.
  storeRecords({{1, 2, 0}, {2, 9, 1}, {2, 10, 1}});
  const auto chosen = choose();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->levelID, 2);
  EXPECT_EQ(details.levelId, 2);
  EXPECT_EQ(startIds(), (std::vector<std::string>{"Map 0003 Level_0012_Id_0002"}));
}

TEST_F(LevelContentManagerTest, NewLevelIsDrawnAmongAllAvailable) {
  std::set<int> seen;
  for (int i = 0; i < 40; ++i) {
    // Choosing saves no record for the point; otherwise the first level would be resumed in the
    // remaining 39 rounds and `seen` would hold one id.
    const auto chosen = choose();
    ASSERT_TRUE(chosen);
    seen.insert(chosen->levelID);
    // Restore the clue flags that the choice changes in memory.
    manager.vocabPassData.randomLevels[0].withDescription = true;
    manager.vocabPassData.randomLevels[2].withDescription = true;
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

TEST_F(LevelContentManagerTest, AllPlayedReusesOneWithAgain) {
  // All three levels that fit are used, at points other than this one, so there is nothing to
  // resume and nothing new to give.
  storeRecords({{1, 1, 0}, {1, 2, 1}, {1, 3, 2}});
  engine::log::Capture log;
  const auto chosen = choose();
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(log.contains("There is no available content here, try to reuse data"));
  ASSERT_EQ(startIds().size(), 1u);
  const std::string id = startIds()[0];
  EXPECT_EQ(id, "Map 0003 Level_0012_Id_000" + std::to_string(chosen->levelID) + "_Again");
  EXPECT_LE(chosen->levelID, 2);
}

// The level draw: one GetRandomInt(0, count) over the available ids in
// candidate order; the resumed and pre-made paths draw nothing.
TEST_F(LevelContentManagerTest, LevelDrawPicksByPositionAmongTheCandidatesInListOrder) {
  // The draw gives a position among the free candidates, not an id. With level 0 used the
  // candidates are 1 and 2, so a draw of 0 gives level 1. With level 1 used they are 0 and 2, so a
  // draw of 1 gives level 2. Two records of the same level still remove one candidate, which the
  // range {0, 2} shows.
  const struct {
    const char* name;
    std::vector<std::array<int, 3>> records;
    int scripted;
    int expectedId;
    Draws draws;
    const char* event;
  } cases[] = {
      {"all available", {}, 0, 0, {{0, 3}}, "Map 0003 Level_0012_Id_0000"},
      {"all available, last", {}, 2, 2, {{0, 3}}, "Map 0003 Level_0012_Id_0002"},
      {"one used", {{1, 1, 0}}, 0, 1, {{0, 2}}, "Map 0003 Level_0012_Id_0001"},
      {"used twice counts once",
       {{1, 1, 1}, {2, 1, 1}},
       1,
       2,
       {{0, 2}},
       "Map 0003 Level_0012_Id_0002"},
      {"single id is still drawn for",
       {{1, 1, 0}, {1, 2, 2}},
       0,
       1,
       {{0, 1}},
       "Map 0003 Level_0012_Id_0001"},
      {"all used: among all candidates",
       {{1, 1, 0}, {1, 2, 1}, {1, 3, 2}},
       1,
       1,
       {{0, 3}},
       "Map 0003 Level_0012_Id_0001_Again"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // None of the records names map 3 and point 5, as such a record would resume its level and
    // skip the draw.
    storeRecords(c.records);
    // The cases share one fixture, so events and draws of the case before are removed. Clue flags
    // that earlier cases turned off do not matter, because this point takes levels with or without
    // clues.
    analytics_.events.clear();
    scripted.draws.clear();
    useScript({c.scripted});
    const auto chosen = choose();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->levelID, c.expectedId);
    EXPECT_EQ(details.levelId, c.expectedId);
    EXPECT_EQ(scripted.draws, c.draws);
    EXPECT_EQ(scripted.faults, 0);
    EXPECT_EQ(startIds(), (std::vector<std::string>{c.event}));
  }
}

TEST_F(LevelContentManagerTest, ResumedAndPreMadeLevelsDrawNothing) {
  // The script is empty, so a draw on either path would have no number to take and would show in
  // `draws`.
  useScript({});
  storeRecords({{3, 5, 1}});
  ASSERT_TRUE(choose());
  details.randomContent = false;
  details.levelId = 7;
  ASSERT_TRUE(choose());
  EXPECT_TRUE(scripted.draws.empty());
}

TEST_F(LevelContentManagerTest, AnalyticsCarryTheMapsIdAndRecordsThePointsOwn) {
  // A point whose own mapId differs from the loaded map's: the saved record is
  // the point's, the analytics id the map's.
  mapID = 41;
  information.mapId = 40;
  // The record for map 3 is a decoy, and neither does the loaded map's id 41 have one. Only the
  // point's own map 40 with point 5 leads to level 1.
  storeRecords({{3, 5, 0}, {40, 5, 1}});
  const auto resumed = choose();
  ASSERT_TRUE(resumed);
  EXPECT_EQ(resumed->levelID, 1);
  // Point 6 has no record, so a new level is chosen; 0 and 1 are used, which leaves 2.
  information.pointId = 6;
  const auto fresh = choose();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->levelID, 2);
  // There is one event, from the new level; the resumed one sent none.
  EXPECT_EQ(startIds(), (std::vector<std::string>{"Map 0041 Level_0012_Id_0002"}));
}

TEST_F(LevelContentManagerTest, PointWithCluesTakesOnlyLevelsWithClues) {
  details.description = true;
  storeRecords({{1, 1, 0}});
  const auto chosen = choose();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->levelID, 2);  // 1 has no clues, 0 is used
  EXPECT_TRUE(chosen->withDescription);
}

TEST_F(LevelContentManagerTest, LevelPlayedWithoutCluesLosesItsCluesForTheRun) {
  storeRecords({{1, 1, 1}, {1, 2, 0}});  // only level 2 is left
  const auto chosen = choose();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->levelID, 2);
  EXPECT_FALSE(chosen->withDescription);
  // The flag is cleared in the manager's own list, not only in the returned copy, so later choices
  // see the level without clues.
  EXPECT_FALSE(manager.vocabPassData.randomLevels[2].withDescription);

  // A point with clues now finds levels 0 only, which is used: reused.
  details.description = true;
  // Point 8 has no record either, so the used level 0 is reached through reuse and not by
  // resuming.
  information.pointId = 8;
  analytics_.events.clear();
  const auto again = choose();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->levelID, 0);
  EXPECT_EQ(startIds(), (std::vector<std::string>{"Map 0003 Level_0012_Id_0000_Again"}));
}

TEST_F(LevelContentManagerTest, APointWithCluesStillHasAGameWhenEveryLevelLostItsClues) {
  // Levels 0 and 2 (the two with clues) are played at points without clues.
  storeRecords({{1, 1, 1}, {1, 2, 2}});
  // Levels 1 and 2 are marked as used, which leaves 0. The next records leave 2 in the same way,
  // so both levels with clues lose them without relying on the draw.
  ASSERT_EQ(choose()->levelID, 0);
  storeRecords({{1, 1, 1}, {1, 2, 0}});
  information.pointId = 6;
  ASSERT_EQ(choose()->levelID, 2);
  ASSERT_FALSE(manager.vocabPassData.randomLevels[0].withDescription);
  ASSERT_FALSE(manager.vocabPassData.randomLevels[2].withDescription);

  // A point with clues: level 2 is the one not used, played with its clues.
  details.description = true;
  information.pointId = 8;
  engine::log::Capture log;
  const auto chosen = choose();
  ASSERT_TRUE(chosen);
  // The records still mark 0 and 1 as used. Level 2 is free and gets its clues back, although its
  // flag was off a moment ago.
  EXPECT_EQ(chosen->levelID, 2);
  EXPECT_TRUE(chosen->withDescription);
  EXPECT_TRUE(log.contains("one is played with its clues again"));

  // With a level with clues in memory again, the rule holds as before: level 0
  // (clues lost) and level 1 (none authored) stay out; 2, used, is reused.
  storeRecords({{1, 1, 0}, {1, 2, 2}});
  information.pointId = 9;
  const auto again = choose();
  ASSERT_TRUE(again);
  // Level 1 is free but has no clues, so a used level with clues is preferred to an unused one
  // without them.
  EXPECT_EQ(again->levelID, 2);
  EXPECT_FALSE(manager.vocabPassData.randomLevels[0].withDescription);
}

TEST_F(LevelContentManagerTest, NoFittingLevelGivesNothing) {
  // No random level in the fixture has length 7, so there is not even a used one to play again.
  details.puzzleLength = PuzzleLength::Length7;
  engine::log::Capture log;
  EXPECT_FALSE(choose());
  EXPECT_TRUE(log.contains("no prepared VocabPass level fits map 3 point 5"));
  EXPECT_TRUE(startIds().empty());
}

TEST_F(LevelContentManagerTest, SavedLevelThatIsGoneGetsANewOne) {
  // The record is for this very point, but the list has only six levels, so id 42 leads nowhere.
  storeRecords({{3, 5, 42}});
  engine::log::Capture log;
  const auto chosen = choose();
  ASSERT_TRUE(chosen);
  EXPECT_LE(chosen->levelID, 2);
  EXPECT_TRUE(log.contains("is gone; choosing a new one"));
  // A replacement counts as a new start and sends its event, unlike a resumed level.
  EXPECT_EQ(startIds().size(), 1u);
}

TEST_F(LevelContentManagerTest, LoadsTheSmallFixture) {
  // A new manager is used because the fixture's own one is already filled by SetUp.
  LevelContentManager fresh{analytics_};
  EXPECT_TRUE(fresh.LoadContent(test::smallContent()).empty());
  fresh.Start();
  EXPECT_EQ(fresh.vocabsLength3.vocabs.size(), 9u);
  // Two of the nine words have no description and are left out of the list that Start() builds.
  EXPECT_EQ(fresh.DescribedVocabularies(3).size(), 7u);
  EXPECT_EQ(fresh.vocabPassData.randomLevels.size(), 2u);
}

}  // namespace
}  // namespace kalvor
