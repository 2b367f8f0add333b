/*
 * Checks a seeded generator for repeatability, range limits and even spread. Fixed seeds make each
 * run draw the same numbers, so even the statistical test gives the same result every time. Range
 * cases are fed as parameters to one test body, and the last test draws through the base
 * interface.
 */
#include "engine/random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>

namespace kalvor::engine {
namespace {

TEST(SeededRandom, SameSeedSameSequenceOtherSeedOtherSequence) {
  SeededRandom a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    const int x = a.range(0, 1000);
    EXPECT_EQ(x, b.range(0, 1000));
    differs |= x != c.range(0, 1000);
    // Exact equality is right for doubles here: the same state must yield the same bits.
    EXPECT_EQ(a.unit(), b.unit());
  }
  EXPECT_TRUE(differs);
}

TEST(SeededRandom, MatchesTheReferenceXoshiro256StarStar) {
  // Replays of recorded games depend on the exact sequence; these values come from
  // an independent implementation of splitmix64 seeding and xoshiro256**.
  SeededRandom r(1);
  EXPECT_EQ(r.next(), 12966619160104079557ULL);
  EXPECT_EQ(r.next(), 9600361134598540522ULL);
}

struct Bounds {
  int lo, hi;
};

class RangeBounds : public ::testing::TestWithParam<Bounds> {};

TEST_P(RangeBounds, StaysInsideTheHalfOpenRange) {
  SeededRandom r(9);
  const auto [lo, hi] = GetParam();
  for (int i = 0; i < 5000; ++i) {
    const int x = r.range(lo, hi);
    // An empty or reversed range yields its lower bound: {3, 3} gives 3 and {5, 2} gives 5.
    if (hi <= lo) {
      ASSERT_EQ(x, lo);
    } else {
      ASSERT_GE(x, lo);
      ASSERT_LT(x, hi);
    }
  }
}

// The INT_MIN to INT_MAX case spans 4294967295 values, too wide for a signed int subtraction.
INSTANTIATE_TEST_SUITE_P(Cases, RangeBounds,
                         ::testing::Values(Bounds{0, 1}, Bounds{0, 6}, Bounds{-5, 5}, Bounds{3, 3},
                                           Bounds{5, 2}, Bounds{INT_MIN, INT_MAX},
                                           Bounds{INT_MAX - 1, INT_MAX},
                                           Bounds{INT_MIN, INT_MIN + 2}));

TEST(SeededRandom, UnitIsInsideZeroOne) {
  SeededRandom r(3);
  for (int i = 0; i < 10000; ++i) {
    const double u = r.unit();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
}

TEST(SeededRandom, DrawsAreRoughlyUniform) {
  // Chi-square over 10 buckets, 9 degrees of freedom: 27.9 is the 0.1% tail.
  SeededRandom r(2024);
  constexpr int kBuckets = 10;
  constexpr int kDraws = 100000;
  std::array<int, kBuckets> ints{}, units{};
  for (int i = 0; i < kDraws; ++i) {
    ++ints[r.range(0, kBuckets)];
    // Since unit() stays below 1, the index ends at 9; 0.37 lands in bucket 3.
    ++units[static_cast<int>(r.unit() * kBuckets)];
  }
  const double expected = static_cast<double>(kDraws) / kBuckets;
  double chiInts = 0, chiUnits = 0;
  for (int b = 0; b < kBuckets; ++b) {
    // A bucket holding 10100 draws against 10000 expected adds 100 * 100 / 10000 = 1.
    chiInts += std::pow(ints[b] - expected, 2) / expected;
    chiUnits += std::pow(units[b] - expected, 2) / expected;
  }
  EXPECT_LT(chiInts, 27.9);
  EXPECT_LT(chiUnits, 27.9);
}

TEST(SeededRandom, WorksThroughTheInterface) {
  SeededRandom seeded(5);
  Random& r = seeded;
  const int x = r.range(10, 20);
  EXPECT_GE(x, 10);
  EXPECT_LT(x, 20);
}

}  // namespace
}  // namespace kalvor::engine
