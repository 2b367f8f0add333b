#include "game/minigames/sudoku/sudoku_table.h"

#include <algorithm>

#include "engine/utf8.h"
#include "game/core/handy_logger.h"
#include "game/core/randomizer.h"

namespace kalvor {

namespace {

// Line numbers 0-3 are columns 1-4, 4-7 rows 1-4.
constexpr std::array<std::array<int, 4>, SudokuTable::kLineCount> kLines{{
    Sodoko::kColumns[0],
    Sodoko::kColumns[1],
    Sodoko::kColumns[2],
    Sodoko::kColumns[3],
    Sodoko::kRows[0],
    Sodoko::kRows[1],
    Sodoko::kRows[2],
    Sodoko::kRows[3],
}};

// Rows come first, so when one swap finishes a row and a column, the row is reported first.
constexpr std::array<int, SudokuTable::kLineCount> kCheckOrder{4, 5, 6, 7, 0, 1, 2, 3};

// Empty text, several letters and broken UTF-8 all fail.
bool oneLetter(const std::string& text) {
  bool valid = false;
  return engine::utf8::split(text, &valid).size() == 1 && valid;
}

}  // namespace

// Tile i starts on place i. From here on gridPosition and tileAt_ must stay inverse to each other;
// Swap updates both.
SudokuTable::SudokuTable(Sodoko puzzle) : sodoko_(std::move(puzzle)) {
  tiles_.resize(kTileCount);
  for (int i = 0; i < kTileCount; ++i) {
    tiles_[static_cast<std::size_t>(i)].gridPosition = i;
    tileAt_[static_cast<std::size_t>(i)] = i;
  }
}

bool SudokuTable::Valid(const Sodoko& puzzle) {
  if (puzzle.tableContent.size() != kTileCount || puzzle.rowHints.size() != 4 ||
      puzzle.columnHints.size() != 4)
    return false;
  return std::all_of(puzzle.tableContent.begin(), puzzle.tableContent.end(), oneLetter);
}

const std::array<int, 4>& SudokuTable::Positions(int line) {
  return kLines[static_cast<std::size_t>(line)];
}

const std::array<int, SudokuTable::kLineCount>& SudokuTable::CheckOrder() { return kCheckOrder; }

const std::string& SudokuTable::ClueOf(int line) const {
  static const std::string none;
  const auto& list = IsRow(line) ? sodoko_.rowHints : sodoko_.columnHints;
  const std::size_t at = static_cast<std::size_t>(IsRow(line) ? line - 4 : 3 - line);
  return at < list.size() ? list[at] : none;
}

int SudokuTable::LineOfClueIndex(int clueIndex) {
  return clueIndex >= 4 ? clueIndex : 3 - clueIndex;
}

// Entry g of the permutation names the letter that place g receives: a 5 at entry 0 puts there the
// letter that belongs on place 5. Both checks run before any tile is written, so a refused deal
// changes nothing. Sorting exposes duplicates and values out of range.
bool SudokuTable::Deal(const std::vector<int>& permutation) {
  if (!Valid(sodoko_)) {
    HandyLogger::Reference().Log("Sudoku: the puzzle is not sixteen letters with four clues a side",
                                 "red");
    return false;
  }
  std::vector<int> sorted = permutation;
  std::sort(sorted.begin(), sorted.end());
  bool isPermutation = sorted.size() == kTileCount;
  for (int i = 0; isPermutation && i < kTileCount; ++i)
    isPermutation = sorted[static_cast<std::size_t>(i)] == i;
  if (!isPermutation) {
    HandyLogger::Reference().Log("Sudoku: the deal is not a permutation of the sixteen places",
                                 "red");
    return false;
  }
  for (int g = 0; g < kTileCount; ++g) {
    Tile& tile = tiles_[static_cast<std::size_t>(TileAt(g))];
    tile.letterCharacter =
        sodoko_.tableContent[static_cast<std::size_t>(permutation[static_cast<std::size_t>(g)])];
  }
  dealt_ = true;
  return true;
}

std::vector<int> SudokuTable::DrawPermutation() {
  return Randomizer::CreateUniqueRandomInts(0, kTileCount, kTileCount);
}

const std::string& SudokuTable::LetterAt(int gridPosition) const {
  return tiles_[static_cast<std::size_t>(TileAt(gridPosition))].letterCharacter;
}

// Compares letters, not tiles, so two tiles with the same letter can stand in for each other.
bool SudokuTable::LineComplete(int line) const {
  for (int g : Positions(line))
    if (LetterAt(g) != sodoko_.tableContent[static_cast<std::size_t>(g)]) return false;
  return true;
}

int SudokuTable::SolvedCount() const {
  return static_cast<int>(
      std::count(rowsAndColumnsCondition_.begin(), rowsAndColumnsCondition_.end(), true));
}

// Exchanges two places and costs no move. It does not look at solved flags; callers must keep
// solved tiles out.
bool SudokuTable::Swap(int tileA, int tileB) {
  if (!Playable() || tileA == tileB || tileA < 0 || tileB < 0 || tileA >= kTileCount ||
      tileB >= kTileCount)
    return false;
  Tile& a = tiles_[static_cast<std::size_t>(tileA)];
  Tile& b = tiles_[static_cast<std::size_t>(tileB)];
  std::swap(a.gridPosition, b.gridPosition);
  tileAt_[static_cast<std::size_t>(a.gridPosition)] = tileA;
  tileAt_[static_cast<std::size_t>(b.gridPosition)] = tileB;
  return true;
}

// Spends a move unless this is a follow-up, then returns at the first newly finished line. The end
// of the game is tested only when no line is found: if the last move finishes a row, ended stays
// false and the follow-up check sets it. That last check also clears additionalCheck_, so the next
// swap costs a move again.
SudokuTable::CheckResult SudokuTable::CheckForCorrectAnswer() {
  CheckResult result;
  if (!dealt_ || won_ || ended_) return result;
  if (!additionalCheck_) --remainingMove_;
  for (int line : kCheckOrder) {
    if (Solved(line) || !LineComplete(line)) continue;
    rowsAndColumnsCondition_[static_cast<std::size_t>(line)] = true;
    for (int g : Positions(line)) tiles_[static_cast<std::size_t>(TileAt(g))].solved = true;
    result.line = line;
    // Must follow the flag set above: once all lines are solved the index is -1, and no clue is
    // revealed for the winning line.
    result.clueIndex = GetSolvedIndex(line);
    RevealHintForSolvedRowOrColumn(result.clueIndex);
    if (AllSolved()) {
      won_ = true;
      result.won = true;
    }
    return result;
  }
  if (remainingMove_ <= 0) {
    ended_ = true;
    result.ended = true;
  }
  additionalCheck_ = false;
  return result;
}

std::optional<SudokuTable::CheckResult> SudokuTable::FollowUpCheck() {
  if (!dealt_ || won_ || ended_ || AllSolved()) return std::nullopt;
  additionalCheck_ = true;
  return CheckForCorrectAnswer();
}

int SudokuTable::GetSolvedIndex(int line) const {
  if (AllSolved()) return -1;
  return IsRow(line) ? line : 3 - line;
}

// Draws from the unsolved tiles without changing the table. The upper bound n - 1 is exclusive, so
// the last unsolved tile is never lit or picked, though it can be the source. Two different picks
// need at least two values, hence the minimum of three tiles.
std::optional<SudokuTable::LetterHintPlan> SudokuTable::PlanLetterHint() const {
  if (!Playable()) return std::nullopt;
  std::vector<int> unsolved;
  for (int i = 0; i < kTileCount; ++i)
    if (!tiles_[static_cast<std::size_t>(i)].solved) unsolved.push_back(i);
  const int n = static_cast<int>(unsolved.size());
  if (n < 3) return std::nullopt;
  LetterHintPlan plan;
  for (int r : Randomizer::CreateUniqueRandomInts(0, n - 1, n - 1))
    plan.roulette.push_back(unsolved[static_cast<std::size_t>(r)]);
  const std::vector<int> picks = Randomizer::CreateUniqueRandomInts(0, n - 1, 2);
  plan.firstPick = unsolved[static_cast<std::size_t>(picks[0])];
  plan.chosen = unsolved[static_cast<std::size_t>(picks[1])];
  const int g = tiles_[static_cast<std::size_t>(plan.chosen)].gridPosition;
  const std::string& wanted = sodoko_.tableContent[static_cast<std::size_t>(g)];
  // The first match in creation order wins, even when the chosen tile already holds the same
  // letter.
  for (int i : unsolved) {
    if (tiles_[static_cast<std::size_t>(i)].letterCharacter == wanted) {
      plan.source = i;
      break;
    }
  }
  return plan;
}

// The plan must still fit the board, so no swap may come between planning and this call. After the
// exchange the source tile lies on the chosen place with its right letter, so it is the one marked
// solved.
bool SudokuTable::ApplyLetterHint(const LetterHintPlan& plan) {
  if (!Playable() || plan.chosen < 0 || plan.source < 0) return false;
  if (plan.source != plan.chosen) Swap(plan.chosen, plan.source);
  tiles_[static_cast<std::size_t>(plan.source)].solved = true;
  return true;
}

// Returns line numbers, with columns from the left, not clue indexes.
std::vector<int> SudokuTable::GetUnrevealedHintIndexes() const {
  std::vector<int> out;
  for (int k = 0; k < kLineCount; ++k)
    if (!hints_[static_cast<std::size_t>(k)]) out.push_back(k);
  return out;
}

std::optional<SudokuTable::ClueHintPlan> SudokuTable::PlanClueHint() {
  const std::vector<int> open = GetUnrevealedHintIndexes();
  if (open.empty()) return std::nullopt;
  const int count = static_cast<int>(open.size());
  // As dealt, the last open line is never the pick while two or more are open.
  const int s = Randomizer::GetRandomInt(0, count - 1);
  ClueHintPlan plan;
  plan.line = open[static_cast<std::size_t>(s)];
  hints_[static_cast<std::size_t>(plan.line)] = true;
  // The lights run forward, back and forward again, ending on the pick: with 8 open lines and s =
  // 2 that is 8 + 7 + 3 = 18 steps.
  for (int i = 0; i < count; ++i) plan.roulette.push_back(open[static_cast<std::size_t>(i)]);
  for (int i = count - 1; i >= 1; --i) plan.roulette.push_back(open[static_cast<std::size_t>(i)]);
  for (int i = 0; i <= s; ++i) plan.roulette.push_back(open[static_cast<std::size_t>(i)]);
  return plan;
}

void SudokuTable::RevealHintForSolvedRowOrColumn(int clueIndex) {
  if (clueIndex < 0 || clueIndex >= kLineCount) return;
  hints_[static_cast<std::size_t>(LineOfClueIndex(clueIndex))] = true;
}

}  // namespace kalvor
