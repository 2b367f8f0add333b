#include "game/core/randomizer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "engine/random.h"
#include "game/core/handy_logger.h"
#include "game/core/platform.h"

namespace kalvor {

namespace {

engine::Random& source() {
  if (engine::Random* random = platform().random) return *random;
  // A run that forgot to set its services still plays, and still replays the
  // same way: the stand-in source has a fixed seed. Said once.
  static engine::SeededRandom fallback{Randomizer::kFallbackSeed};
  static bool warned = false;
  if (!warned) {
    warned = true;
    HandyLogger::Reference().Log(
        "Randomizer: no random service set; drawing from a source of the fixed seed " +
        std::to_string(Randomizer::kFallbackSeed));
  }
  return fallback;
}

}  // namespace

int Randomizer::GetRandomInt(int startNumber, int endNumber) {
  if (endNumber <= startNumber) return startNumber;
  return source().range(startNumber, endNumber);
}

int Randomizer::GetRandomInt(int startNumber, int endNumber,
                             const std::vector<int>& exceptNumbers) {
  std::vector<int> remaining;
  for (int n = startNumber; n < endNumber; ++n) {
    if (std::find(exceptNumbers.begin(), exceptNumbers.end(), n) == exceptNumbers.end())
      remaining.push_back(n);
  }
  if (remaining.empty()) {
    // A caller fault; a number of the range keeps the caller's indexing valid.
    HandyLogger::Reference().Log("Randomizer.GetRandomInt: no number of [" +
                                 std::to_string(startNumber) + ", " + std::to_string(endNumber) +
                                 ") is left after the exceptions; drawing from the whole range");
    return GetRandomInt(startNumber, endNumber);
  }
  return remaining[static_cast<std::size_t>(GetRandomInt(0, static_cast<int>(remaining.size())))];
}

std::vector<int> Randomizer::CreateUniqueRandomInts(int startNumber, int endNumber,
                                                    int totalNumber) {
  std::vector<int> result;
  if (totalNumber <= 0) return result;
  const std::int64_t span =
      std::max<std::int64_t>(0, static_cast<std::int64_t>(endNumber) - startNumber);
  if (totalNumber > span) {
    // Redrawing could never finish: give every number of the range instead.
    HandyLogger::Reference().Log(
        "Randomizer.CreateUniqueRandomInts: asked for " + std::to_string(totalNumber) +
        " distinct numbers of [" + std::to_string(startNumber) + ", " + std::to_string(endNumber) +
        "), which holds only " + std::to_string(span) + "; returning all of them");
    totalNumber = static_cast<int>(span);
  }
  result.reserve(static_cast<std::size_t>(totalNumber));
  std::unordered_set<int> seen;
  while (static_cast<int>(result.size()) < totalNumber) {
    const int n = GetRandomInt(startNumber, endNumber);
    if (seen.insert(n).second) result.push_back(n);
  }
  return result;
}

}  // namespace kalvor
