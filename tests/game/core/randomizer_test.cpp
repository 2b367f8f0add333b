/*
 * Checks the numbers that Randomizer returns and the draws it makes to get them. Two fixtures put
 * their own random source into the shared platform services before each test and restore the saved
 * set afterwards. One source is seeded, for properties that must hold over many draws; the other
 * plays a script and records the bounds of each draw. The last test uses neither fixture, because
 * it needs a process with no random service at all.
 */
#include "game/core/randomizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "engine/log.h"
#include "engine/random.h"
#include "game/core/platform.h"
#include "game/core/scripted_random_source.h"

namespace kalvor {
namespace {

class RandomizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform();
    // A copy of the current set, so that only the random source changes and the other services
    // stay as they were.
    engine::Services services = saved_;
    services.random = &random_;
    setPlatform(services);
  }
  // The services point at a member of this fixture, so the saved set must be back before the
  // fixture is destroyed.
  void TearDown() override { setPlatform(saved_); }

  engine::SeededRandom random_{20240607};
  engine::Services saved_;
};

TEST_F(RandomizerTest, GetRandomIntStaysInTheHalfOpenRange) {
  std::set<int> seen;
  for (int i = 0; i < 500; ++i) {
    const int n = Randomizer::GetRandomInt(-2, 3);
    ASSERT_GE(n, -2);
    ASSERT_LT(n, 3);
    seen.insert(n);
  }
  // The five numbers are -2 to 2; with 500 draws from a fixed seed, a missing one means the range
  // is cut short.
  EXPECT_EQ(seen.size(), 5u);
  // An empty or reversed range gives its start.
  EXPECT_EQ(Randomizer::GetRandomInt(7, 7), 7);
  EXPECT_EQ(Randomizer::GetRandomInt(9, 2), 9);
}

TEST_F(RandomizerTest, ExceptListLeavesOnlyTheRest) {
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Randomizer::GetRandomInt(0, 5, {0, 1, 2, 3}), 4);
  std::set<int> seen;
  // The repeated 4 and the 9 outside the range must not change what is left.
  for (int i = 0; i < 300; ++i) seen.insert(Randomizer::GetRandomInt(0, 6, {1, 4, 4, 9}));
  EXPECT_EQ(seen, (std::set<int>{0, 2, 3, 5}));
}

TEST_F(RandomizerTest, ExceptListThatExcludesEverythingStillGivesANumberOfTheRange) {
  engine::log::Capture log;
  const int n = Randomizer::GetRandomInt(0, 3, {0, 1, 2});
  EXPECT_GE(n, 0);
  EXPECT_LT(n, 3);
  EXPECT_TRUE(log.contains("no number of [0, 3) is left"));
  EXPECT_EQ(Randomizer::GetRandomInt(0, 0, {}), 0);
}

TEST_F(RandomizerTest, UniqueIntsAreDistinctAndInRange) {
  const struct {
    int start, end, total;
    std::size_t size;
  } cases[] = {{5, 6, 1, 1},  {0, 4, 4, 4},   {0, 10, 3, 3},
               {0, 10, 0, 0}, {0, 10, -2, 0}, {3, 3, 0, 0}};
  for (const auto& c : cases) {
    const auto list = Randomizer::CreateUniqueRandomInts(c.start, c.end, c.total);
    ASSERT_EQ(list.size(), c.size) << c.start << " " << c.end << " " << c.total;
    std::set<int> distinct(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), list.size());
    for (int n : list) {
      EXPECT_GE(n, c.start);
      EXPECT_LT(n, c.end);
    }
  }
  EXPECT_EQ(Randomizer::CreateUniqueRandomInts(5, 6, 1), std::vector<int>{5});
}

TEST_F(RandomizerTest, FullDrawIsAPermutationThatVaries) {
  std::set<std::vector<int>> orders;
  for (int i = 0; i < 40; ++i) {
    auto list = Randomizer::CreateUniqueRandomInts(0, 4, 4);
    // Stored before the sort below, which would make all orders look the same.
    orders.insert(list);
    std::sort(list.begin(), list.end());
    ASSERT_EQ(list, (std::vector<int>{0, 1, 2, 3}));
  }
  // Four numbers have 24 orders, so 40 draws should show far more than five.
  EXPECT_GT(orders.size(), 5u);
}

TEST_F(RandomizerTest, AskingMoreThanTheRangeHoldsGivesTheWholeRange) {
  engine::log::Capture log;
  auto list = Randomizer::CreateUniqueRandomInts(2, 5, 10);
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (std::vector<int>{2, 3, 4}));
  EXPECT_TRUE(log.contains("holds only 3"));
  EXPECT_TRUE(Randomizer::CreateUniqueRandomInts(4, 1, 2).empty());
}

TEST_F(RandomizerTest, SameSeedReplaysTheSameDraws) {
  const auto first = Randomizer::CreateUniqueRandomInts(0, 16, 16);
  // Assigned in place: the services keep pointing at the same object, now back at the start of its
  // sequence.
  random_ = engine::SeededRandom{20240607};
  EXPECT_EQ(Randomizer::CreateUniqueRandomInts(0, 16, 16), first);
}

// Replays depend on the exact draws asked of the random source, not only on
// their results: these pin the calls each form makes.
class RandomizerDrawsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform();
    engine::Services services = saved_;
    services.random = &random_;
    setPlatform(services);
  }
  void TearDown() override {
    setPlatform(saved_);
    // Holds for each test of this fixture: no draw outside its bounds or past the script's end,
    // and no scripted value left over.
    EXPECT_EQ(random_.faults, 0);
    EXPECT_TRUE(random_.ScriptUsedUp());
  }
  using Draws = std::vector<std::pair<int, int>>;

  test::ScriptedRandom random_;
  engine::Services saved_;
};

TEST_F(RandomizerDrawsTest, RangeFormDrawsOnceAndNotAtAllWhenEmpty) {
  random_.Script({8});
  EXPECT_EQ(Randomizer::GetRandomInt(2, 9), 8);
  EXPECT_EQ(Randomizer::GetRandomInt(4, 4), 4);
  EXPECT_EQ(random_.draws, (Draws{{2, 9}}));
}

TEST_F(RandomizerDrawsTest, ExceptFormPicksByPositionAmongTheAscendingRest) {
  // The rest of 0 ... 5 without {4, 1, 9} is 0, 2, 3, 5: position 3 is 5, 1 is 2.
  random_.Script({3, 1, 0});
  EXPECT_EQ(Randomizer::GetRandomInt(0, 6, {4, 1, 9}), 5);
  EXPECT_EQ(Randomizer::GetRandomInt(0, 6, {4, 1, 9}), 2);
  // A single number left is still drawn for, as a position of a list of one.
  EXPECT_EQ(Randomizer::GetRandomInt(0, 5, {0, 1, 2, 3}), 4);
  EXPECT_EQ(random_.draws, (Draws{{0, 4}, {0, 4}, {0, 1}}));
}

TEST_F(RandomizerDrawsTest, UniqueFormRedrawsRepeatsInTheOrderDrawn) {
  random_.Script({2, 2, 0, 2, 3});
  // The 2 is kept, the second 2 dropped, 0 kept, 2 dropped again, 3 kept: five draws for three
  // numbers.
  EXPECT_EQ(Randomizer::CreateUniqueRandomInts(0, 4, 3), (std::vector<int>{2, 0, 3}));
  EXPECT_EQ(random_.draws, (Draws{{0, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}}));
}

TEST_F(RandomizerDrawsTest, UniqueFormOfOneNumberDrawsOnce) {
  random_.Script({5});
  EXPECT_EQ(Randomizer::CreateUniqueRandomInts(5, 6, 1), (std::vector<int>{5}));
  EXPECT_TRUE(Randomizer::CreateUniqueRandomInts(0, 9, 0).empty());
  EXPECT_EQ(random_.draws, (Draws{{5, 6}}));
}

TEST_F(RandomizerDrawsTest, AskingTooManyDrawsUntilTheWholeRangeIsThere) {
  engine::log::Capture log;
  random_.Script({4, 4, 2, 3});
  EXPECT_EQ(Randomizer::CreateUniqueRandomInts(2, 5, 10), (std::vector<int>{4, 2, 3}));
  // Drawing stops at the third distinct number, not at the ten asked for; a fifth draw would find
  // the script empty and count as a fault.
  EXPECT_EQ(random_.draws, (Draws{{2, 5}, {2, 5}, {2, 5}, {2, 5}}));
}

// Without a random service the draws come from a source of a fixed seed, so
// that even such a run replays. Checked in a fresh process: the stand-in
// source lives for the whole process.
TEST(RandomizerWithoutService, DrawsFromTheFixedSeedAndSaysSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        engine::Services services = platform();
        services.random = nullptr;
        setPlatform(services);
        const auto drawn = Randomizer::CreateUniqueRandomInts(0, 50, 20);
        engine::SeededRandom expected(Randomizer::kFallbackSeed);
        std::vector<int> replay;
        while (replay.size() < 20) {
          // Repeats the redraw rule by hand; the exit code then carries the comparison back to the
          // parent process.
          const int n = expected.range(0, 50);
          if (std::find(replay.begin(), replay.end(), n) == replay.end()) replay.push_back(n);
        }
        std::exit(drawn == replay ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "no random service set; drawing from a source of the fixed seed");
}

}  // namespace
}  // namespace kalvor
