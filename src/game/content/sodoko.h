#pragma once

// One letter-sudoku puzzle. Grid position 0 is the top-left cell, 3 the
// top-right. Rows read right to left, columns top to bottom.

#include <array>
#include <string>
#include <vector>

#include "engine/json_record.h"

namespace kalvor {

struct Sodoko {
  std::vector<std::string> tableContent;  // 16 letters, the solution by grid position
  std::vector<std::string> rowHints;      // 4 clues, top row first
  std::vector<std::string> columnHints;   // 4 clues, rightmost column first

  // Grid positions of each line, in reading order.
  static constexpr std::array<std::array<int, 4>, 4> kRows{
      {{3, 2, 1, 0}, {7, 6, 5, 4}, {11, 10, 9, 8}, {15, 14, 13, 12}}};
  // Column 1 is the leftmost; its clue is columnHints[3].
  static constexpr std::array<std::array<int, 4>, 4> kColumns{
      {{0, 4, 8, 12}, {1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}}};
};

KALVOR_JSON_RECORD(Sodoko, Nulls::Keep, tableContent, rowHints, columnHints)

}  // namespace kalvor
