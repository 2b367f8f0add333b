#pragma once

// Shared pieces of the content tests: the fixture folders and rules sized for them.

#include <filesystem>

#include "game/content/content_validator.h"

namespace kalvor::test {

inline std::filesystem::path fixtures() {
  return std::filesystem::path(KALVOR_SOURCE_DIR) / "tests/game/content/fixtures";
}
inline std::filesystem::path smallContent() { return fixtures() / "small"; }

// The small fixture is complete for these sizes.
inline ContentRules smallRules() {
  ContentRules rules;
  rules.minDescribedWords = {
      {{3, 2, 1, 1}, {1, 1, 1, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}}};
  rules.minPreMadeLevels = 1;
  rules.minRandomLevelsPerKind = 1;
  rules.coveredLengths = {3};
  rules.coveredDifficulties = {0};
  rules.coveredQuantities = {0};
  rules.largeQuantityLengths = {};
  rules.minDoorSets = 1;
  rules.minSudokuPuzzles = 1;
  return rules;
}

}  // namespace kalvor::test
