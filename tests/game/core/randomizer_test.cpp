#include "game/core/randomizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/log.h"
#include "engine/random.h"
#include "game/core/platform.h"

namespace kalvor {
namespace {

class RandomizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform();
    engine::Services services = saved_;
    services.random = &random_;
    setPlatform(services);
  }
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
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(Randomizer::GetRandomInt(7, 7), 7);
  EXPECT_EQ(Randomizer::GetRandomInt(9, 2), 9);
}

TEST_F(RandomizerTest, ExceptListLeavesOnlyTheRest) {
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Randomizer::GetRandomInt(0, 5, {0, 1, 2, 3}), 4);
  std::set<int> seen;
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
    orders.insert(list);
    std::sort(list.begin(), list.end());
    ASSERT_EQ(list, (std::vector<int>{0, 1, 2, 3}));
  }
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
  random_ = engine::SeededRandom{20240607};
  EXPECT_EQ(Randomizer::CreateUniqueRandomInts(0, 16, 16), first);
}

}  // namespace
}  // namespace kalvor
