#pragma once

// Random numbers for the mini-games, drawn from the platform's seedable
// random service so that a seeded game replays exactly. Upper bounds are excluded.

#include <cstdint>
#include <vector>

namespace kalvor {

class Randomizer {
 public:
  // Seed of the source drawn from when no random service is set (a fixture or
  // tool that forgot it): fixed, so that such a run still replays exactly.
  static constexpr std::uint64_t kFallbackSeed = 1;

  // startNumber <= n < endNumber; startNumber when the range is empty.
  static int GetRandomInt(int startNumber, int endNumber);
  // A number of startNumber ... endNumber - 1 that is not in exceptNumbers: the
  // remaining numbers in ascending order, one picked at a uniform position.
  static int GetRandomInt(int startNumber, int endNumber, const std::vector<int>& exceptNumbers);
  // totalNumber distinct numbers of startNumber ... endNumber - 1 in the order
  // drawn, repeats redrawn. (0, n, n) is a uniform permutation of 0 ... n - 1.
  static std::vector<int> CreateUniqueRandomInts(int startNumber, int endNumber, int totalNumber);
};

}  // namespace kalvor
