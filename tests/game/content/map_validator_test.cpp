// The map checks of the content validator: each broken design is named.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "game/board/maps_and_stairs.h"
#include "game/content/content_loader.h"
#include "game/content/content_validator.h"

namespace kalvor {
namespace {

// Links are indices into the design's points vector, so {1} leads to the second point. An amount
// left at 0 suits points that hand nothing over.
MapPointDesign Pt(float x, float y, std::vector<int> links, ItemType type = ItemType::EmptyPoint,
                  int amount = 0) {
  MapPointDesign p;
  p.x = x;
  p.y = y;
  p.pointInformation.nextPoint = std::move(links);
  p.pointDetails.itemType = type;
  p.pointDetails.ItemAmount = amount;
  return p;
}

// The door has no outgoing links because it closes the path. It sits at x 0 and is an ordinary
// puzzle point whose puzzleType marks it as a door.
MapPointDesign Door(float y) {
  MapPointDesign p = Pt(0, y, {}, ItemType::Puzzle);
  p.pointDetails.puzzleType = PuzzleType::VocabDoor;
  return p;
}

// A sound one-stair set: start (with the tutorial roll and name), a coin, the door.
MapsAndStairs Sound() {
  MapDesign d;
  d.mapId = 1;
  d.height = 20;
  d.BotBound = 7;
  d.TopBound = 13;
  // The points form one chain, 0 to 1 to 2, rising from y 4 to 6. The edits in the tests rely on
  // these indices: 0 is the start, 1 the coin and 2 the door.
  d.points = {Pt(0, 4, {1}), Pt(1, 5, {2}, ItemType::Coin, 10), Door(6)};
  // With mapId 1 the start needs both this roll and the name below. The cases that remove one of
  // them expect a failure.
  d.points[0].preDefineDice = PreDefineDiceForTutorials{2, 0, false, false};
  d.points[0].objectName = "Level_Button_07";
  MapsAndStairs maps;
  maps.maps.push_back(d);
  return maps;
}

class MapValidatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The content is loaded once and shared by the tests of this suite, so a test must not change
    // it.
    content_ = new GameContent(ContentLoader::LoadAll(ContentLoader::DefaultContentDir()).value);
  }
  static void TearDownTestSuite() { delete content_; }
  ValidationReport Check(const MapsAndStairs& maps) {
    ContentRules rules;
    // Sound() holds a single stair. Under the default minimum of 30, even the unbroken set would
    // fail on its count.
    rules.minMaps = 1;
    return ContentValidator(rules).CheckMaps(*content_, maps);
  }
  // Matches a fragment anywhere in any failure, so a design that breaks several rules at once
  // still counts as named.
  static bool Names(const ValidationReport& r, const std::string& what) {
    for (const auto& f : r.failures)
      if (f.find(what) != std::string::npos) return true;
    return false;
  }
  static GameContent* content_;
};
GameContent* MapValidatorTest::content_ = nullptr;

TEST_F(MapValidatorTest, ASoundMapPasses) {
  const auto r = Check(Sound());
  EXPECT_TRUE(r.ok()) << (r.failures.empty() ? "" : r.failures[0]);
}

// Stairs 1 to 3 are passed by their stars: the tutorial may leave them from
// its escape point (a TutorialActionPoint of amount 0) instead of a door; a
// later stair needs its door.
TEST_F(MapValidatorTest, OnlyATutorialStairMayEndInTheEscapePoint) {
  struct Case {
    int stair;
    ItemType last;
    int amount;
    bool ok;
  };
  // Stairs 3 and 4 stand on either side of the limit. The last two rows show that neither an
  // amount of 1 nor a plain empty point counts as the escape point.
  for (const Case c : {Case{1, ItemType::TutorialActionPoint, 0, true},
                       Case{3, ItemType::TutorialActionPoint, 0, true},
                       Case{4, ItemType::TutorialActionPoint, 0, false},
                       Case{1, ItemType::TutorialActionPoint, 1, false},
                       Case{2, ItemType::EmptyPoint, 0, false}}) {
    SCOPED_TRACE(c.stair);
    MapsAndStairs maps = Sound();
    MapDesign& d = maps.maps[0];
    // The set still holds one design at index 0, so the rule has to follow mapId and not the
    // position in the set.
    d.mapId = c.stair;
    // The replacement keeps index 2, to which point 1 links, so the path stays whole and only the
    // kind of ending changes.
    d.points[2] = Pt(0, 6, {}, c.last, c.amount);
    const auto r = Check(maps);
    EXPECT_EQ(r.ok(), c.ok) << (r.failures.empty() ? "no failure" : r.failures[0]);
    if (!c.ok) {
      EXPECT_TRUE(Names(r, "point 2: the last point must be the door"));
    }
  }
}

// An edit to a sound design and a fragment of the failure it must cause. The bounds test also
// builds a folder name from the case name, so names should be distinct and free of slashes.
struct BrokenCase {
  const char* name;
  std::function<void(MapDesign&)> breakIt;
  const char* expected;
};

TEST_F(MapValidatorTest, EachBrokenDesignIsNamed) {
  // Clears the coin's details first, so that its amount of 10 does not linger in the puzzle. The
  // returned reference points into d.points and is good only until that vector is resized.
  auto puzzle = [](MapDesign& d, PuzzleType t) -> PointDetails& {
    d.points[1].pointDetails = PointDetails{};
    d.points[1].pointDetails.itemType = ItemType::Puzzle;
    d.points[1].pointDetails.puzzleType = t;
    return d.points[1].pointDetails;
  };
  const std::vector<BrokenCase> cases{
      {"unreachable", [](MapDesign& d) { d.points[0].pointInformation.nextPoint = {2}; },
       "point 1: cannot be reached from the start"},
      {"bad link", [](MapDesign& d) { d.points[1].pointInformation.nextPoint = {9}; },
       "links to 9"},
      {"no door", [](MapDesign& d) { d.points[2] = Pt(0, 6, {}); }, "must be the door"},
      {"portal below",
       [](MapDesign& d) {
         d.points[1].pointDetails.itemType = ItemType::Portal;
         // The start lies at y 4, so a portal at 3 is below it.
         d.points[1].y = 3;
       },
       "a portal must lie above the start"},
      {"empty item", [](MapDesign& d) { d.points[1].pointDetails.ItemAmount = 0; },
       "hands over nothing"},
      {"bounds", [](MapDesign& d) { d.TopBound = 40; }, "BotBound and TopBound"},
      {"too many words",
       [&](MapDesign& d) {
         PointDetails& p = puzzle(d, PuzzleType::Wakpad);
         // The failure speaks of words of 7 letters, so the puzzle size is what sets the word
         // length here.
         p.puzzleSize = 7;
         p.maxScore = 5;
         p.totalVeryHardVocab = 500;
       },
       "VeryHard words of 7 letters"},
      {"wakpad short",
       [&](MapDesign& d) {
         PointDetails& p = puzzle(d, PuzzleType::Wakpad);
         p.puzzleSize = 4;
         // Three easy words cannot reach a score of 8. The case above keeps its score of 5 well
         // under its 500 words, so this rule is not the one it tests.
         p.maxScore = 8;
         p.totalEasyVocab = 3;
       },
       "fewer words than its score"},
      {"vocabpass kind",
       [&](MapDesign& d) {
         PointDetails& p = puzzle(d, PuzzleType::VocabPass);
         // Random content is looked up by puzzle length, while the pre-made case below leaves this
         // flag alone and names a level by its id.
         p.randomContent = true;
         p.puzzleLength = PuzzleLength::Length7;
       },
       "no VocabPass level of length 7"},
      {"premade", [&](MapDesign& d) { puzzle(d, PuzzleType::VocabPass).levelId = 999; },
       "no pre-made VocabPass level 999"},
      {"sudoku", [&](MapDesign& d) { puzzle(d, PuzzleType::Suduko).levelId = 500; },
       "no sudoku puzzle 500"},
      {"door set", [](MapDesign& d) { d.points[2].pointDetails.levelId = 300; }, "no door set 300"},
      {"tutorial name", [](MapDesign& d) { d.points[0].objectName.clear(); }, "Level_Button_07"},
      {"tutorial roll", [](MapDesign& d) { d.points[0].preDefineDice.reset(); },
       "fixed tutorial roll"},
      {"inactive item",
       [](MapDesign& d) {
         // Point 1 is still the coin here, which is not a machine.
         d.points[1].pointInformation.pointCondition.condition = Condition::Inactive;
       },
       "only machines can be inactive"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh set, so no edit carries over into the next one.
    MapsAndStairs maps = Sound();
    c.breakIt(maps.maps[0]);
    const auto r = Check(maps);
    EXPECT_TRUE(Names(r, c.expected)) << (r.failures.empty() ? "no failure" : r.failures[0]);
  }
}

// Numbers past the bounds the game can play are refused by the validator and,
// the same way, by the loader.
TEST_F(MapValidatorTest, EveryNumberOfADesignIsBounded) {
  const std::vector<BrokenCase> cases{
      {"a huge height", [](MapDesign& d) { d.height = 1e9f; }, "height"},
      {"no height", [](MapDesign& d) { d.height = 0; }, "height"},
      {"the largest amount", [](MapDesign& d) { d.points[1].pointDetails.ItemAmount = 2147483647; },
       "point 1: ItemAmount 2147483647"},
      {"a negative amount", [](MapDesign& d) { d.points[1].pointDetails.ItemAmount = -1000; },
       "point 1: ItemAmount -1000"},
      {"a point that is not a number", [](MapDesign& d) { d.points[1].x = std::nanf(""); },
       "point 1: lies outside the map"},
      {"an unknown puzzle type",
       [](MapDesign& d) { d.points[2].pointDetails.puzzleType = static_cast<PuzzleType>(9); },
       "point 2: puzzle type 9"},
      {"an unknown item type",
       [](MapDesign& d) { d.points[1].pointDetails.itemType = static_cast<ItemType>(-3); },
       "point 1: item type -3"},
      {"an unknown condition",
       [](MapDesign& d) {
         d.points[1].pointInformation.pointCondition.condition = static_cast<Condition>(7);
       },
       "point 1: condition 7"},
      {"a huge level id", [](MapDesign& d) { d.points[2].pointDetails.levelId = 5'000'000; },
       "point 2: levelId 5000000"},
      {"a huge word count",
       [](MapDesign& d) { d.points[1].pointDetails.totalEasyVocab = 1'000'000; },
       "totalEasyVocab 1000000"},
      {"a long name", [](MapDesign& d) { d.points[1].objectName = std::string(300, 'x'); },
       "a name longer than"},
      {"too many points",
       [](MapDesign& d) {
         // The door is copied out before pop_back destroys it, then put back last so that the set
         // still ends in a door. Two points remain, the loop fills up to kMaxPoints, which is 400,
         // and the door makes 401.
         MapPointDesign door = d.points.back();
         d.points.pop_back();
         while (d.points.size() < MapsAndStairs::kMaxPoints) d.points.push_back(Pt(0, 5, {}));
         d.points.push_back(door);
       },
       "points: 401 points"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    MapsAndStairs maps = Sound();
    c.breakIt(maps.maps[0]);
    const auto r = Check(maps);
    EXPECT_TRUE(Names(r, c.expected)) << (r.failures.empty() ? "no failure" : r.failures[0]);
    // CheckDesign needs neither content nor rules, only the design. It has to find a fault in each
    // of these cases by itself.
    const auto faults = MapsAndStairs::CheckDesign(maps.maps[0]);
    ASSERT_FALSE(faults.empty());
    // The loader reads it from a file and refuses it there.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("kalvor-bounds-" + std::to_string(::getpid()) + "-" + c.name);
    // The stream below creates a file but no folders, so maps must exist first. The process id in
    // the path keeps parallel runs apart.
    std::filesystem::create_directories(dir / "maps");
    {
      // The inner block closes the stream, which flushes the text to disk before Load reads it.
      std::ofstream out(dir / MapsAndStairs::MapFile(1), std::ios::binary);
      out << engine::toJsonText(maps.maps[0]);
    }
    MapsAndStairs loaded;
    const auto errors = loaded.Load(dir);
    // The folder is removed before the checks, because the continue and a failing ASSERT would
    // both skip a later cleanup.
    std::filesystem::remove_all(dir);
    // Reading point 1 is fine for every case, since no edit leaves fewer than two points. The NaN
    // has already been checked through the validator and CheckDesign above.
    if (std::isnan(maps.maps[0].points[1].x)) continue;  // JSON has no NaN: the text is unreadable
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("maps/stair_01.json: "), std::string::npos) << errors[0];
    // A refused design is not kept, so the set stays empty.
    EXPECT_EQ(loaded.GetMapsCount(), 0);
  }
  // The sound design loads.
  EXPECT_TRUE(MapsAndStairs::CheckDesign(Sound().maps[0]).empty());
}

TEST_F(MapValidatorTest, TooFewStairsFail) {
  ContentRules rules;  // 30 stairs
  // The same set passes with a minimum of 1, so the stair count is what makes the difference here.
  const auto r = ContentValidator(rules).CheckMaps(*content_, Sound());
  EXPECT_TRUE(Names(r, "1 stairs, at least 30 needed"));
}

TEST_F(MapValidatorTest, TheAuthoredMapsPassAndThereAreThirty) {
  MapsAndStairs maps;
  EXPECT_TRUE(maps.Load(ContentLoader::DefaultContentDir()).empty());
  EXPECT_GE(maps.GetMapsCount(), 30);
  // The default rules apply here, including the minimum of 30 stairs, unlike in Check.
  const auto r = ContentValidator().CheckMaps(*content_, maps);
  EXPECT_TRUE(r.ok()) << (r.failures.empty() ? "" : r.failures[0]);
}

TEST(MapsAndStairsLoad, AnUnreadableDesignEndsTheSetThereAndIsReported) {
  MapDesign d;
  EXPECT_FALSE(MapsAndStairs::Parse("{\"points\": 3}", d).empty());
  EXPECT_FALSE(MapsAndStairs::Parse("not json", d).empty());
  // Parse accepts an empty list of points: it turns text into a design and leaves rules such as
  // the closing door to the validator. An empty result means success.
  EXPECT_TRUE(MapsAndStairs::Parse("{\"mapId\": 4, \"points\": []}", d).empty());
  EXPECT_EQ(d.mapId, 4);
}

}  // namespace
}  // namespace kalvor
