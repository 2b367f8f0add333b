// The letter sudoku's rules without a screen: the line table, the deal, a
// move and its checks, the out-of-moves end and the two hints' choices.

#include "game/minigames/sudoku/sudoku_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/random.h"
#include "game/content/content_loader.h"
#include "game/core/platform.h"
#include "game/core/scripted_random_source.h"

namespace kalvor {
namespace {

// The first authored square: rows آشپز / بینی / رویا / وارد (right to left),
// columns زیاد / پنیر / شیوا / آبرو (top to bottom). ی stands at 4, 6 and 9.
Sodoko square() {
  Sodoko s;
  s.tableContent = {"ز", "پ", "ش", "آ", "ی", "ن", "ی", "ب", "ا", "ی", "و", "ر", "د", "ر", "ا", "و"};
  s.rowHints = {"row1", "row2", "row3", "row4"};
  s.columnHints = {"col4", "col3", "col2", "col1"};  // rightmost column first
  return s;
}

std::vector<int> identity() {
  std::vector<int> p(16);
  std::iota(p.begin(), p.end(), 0);
  return p;
}

// The solution with the letters of places a and b exchanged, for each pair.
std::vector<int> solutionWithSwaps(std::vector<std::pair<int, int>> swaps) {
  std::vector<int> p = identity();
  for (auto [a, b] : swaps)
    std::swap(p[static_cast<std::size_t>(a)], p[static_cast<std::size_t>(b)]);
  return p;
}

std::string word(const SudokuTable& t, int line) {
  std::string out;
  for (int g : SudokuTable::Positions(line)) out += t.LetterAt(g);
  return out;
}

class SudokuTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform();
    engine::Services services = saved_;
    services.random = &random_;
    setPlatform(services);
  }
  void TearDown() override { setPlatform(saved_); }

  void useScript(std::deque<int> script) {
    engine::Services services = platform();
    scripted_.Script(std::move(script));
    services.random = &scripted_;
    setPlatform(services);
  }

  engine::SeededRandom random_{911};
  test::ScriptedRandom scripted_;
  engine::Services saved_;
};

TEST_F(SudokuTableTest, LinesReadRowsRightToLeftAndColumnsTopToBottom) {
  SudokuTable t(square());
  ASSERT_TRUE(t.Deal(identity()));
  struct Case {
    int line;
    const char* word;
    const char* clue;
    int clueIndex;
  };
  const Case cases[] = {
      {0, "زیاد", "col1", 3}, {1, "پنیر", "col2", 2}, {2, "شیوا", "col3", 1},
      {3, "آبرو", "col4", 0}, {4, "آشپز", "row1", 4}, {5, "بینی", "row2", 5},
      {6, "رویا", "row3", 6}, {7, "وارد", "row4", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(word(t, c.line), c.word);
    EXPECT_EQ(t.ClueOf(c.line), c.clue);
    EXPECT_EQ(t.GetSolvedIndex(c.line), c.clueIndex);
    EXPECT_EQ(SudokuTable::LineOfClueIndex(c.clueIndex), c.line);
  }
  EXPECT_EQ(SudokuTable::CheckOrder(), (std::array<int, 8>{4, 5, 6, 7, 0, 1, 2, 3}));
}

TEST_F(SudokuTableTest, TheDealPutsTheLetterOfThePermutationAtEachPlace) {
  SudokuTable t(square());
  EXPECT_FALSE(t.Playable());
  const std::vector<int> p = SudokuTable::DrawPermutation();
  ASSERT_TRUE(t.Deal(p));
  for (int g = 0; g < 16; ++g) EXPECT_EQ(t.LetterAt(g), square().tableContent[p[g]]) << g;
  EXPECT_TRUE(t.Playable());
  EXPECT_EQ(t.remainingMove(), 30);

  // Nothing but a permutation of the sixteen places is dealt.
  engine::log::Capture log;
  SudokuTable bad(square());
  EXPECT_FALSE(bad.Deal({0, 1, 2}));
  std::vector<int> repeated = identity();
  repeated[3] = 2;
  EXPECT_FALSE(bad.Deal(repeated));
  EXPECT_FALSE(bad.Playable());
  EXPECT_TRUE(log.contains("not a permutation"));

  Sodoko broken = square();
  broken.tableContent[5] = "نی";
  EXPECT_FALSE(SudokuTable::Valid(broken));
  EXPECT_FALSE(SudokuTable(broken).Deal(identity()));
}

TEST_F(SudokuTableTest, OneSwapCompletingARowAndAColumnCostsOneMoveAndSolvesRowsFirst) {
  SudokuTable t(square());
  // Places 0 and 15 hold each other's letters, and so do 5 and 10: no line reads right.
  ASSERT_TRUE(t.Deal(solutionWithSwaps({{0, 15}, {5, 10}})));
  for (int k = 0; k < 8; ++k) EXPECT_FALSE(t.LineComplete(k)) << k;

  ASSERT_TRUE(t.Swap(t.TileAt(0), t.TileAt(15)));
  const auto first = t.CheckForCorrectAnswer();
  EXPECT_EQ(first.line, 4);  // row 1
  EXPECT_EQ(first.clueIndex, 4);
  EXPECT_EQ(t.remainingMove(), 29);
  EXPECT_TRUE(t.Revealed(4));

  std::vector<int> found{first.line};
  while (auto next = t.FollowUpCheck()) {
    if (next->line < 0) break;
    found.push_back(next->line);
  }
  EXPECT_EQ(found, (std::vector<int>{4, 7, 0, 3}));  // row 1, row 4, column 1, column 4
  EXPECT_EQ(t.remainingMove(), 29);
  EXPECT_FALSE(t.additionalCheck());
  for (int g : {0, 3, 12, 15}) EXPECT_TRUE(t.tiles()[t.TileAt(g)].solved) << g;
  EXPECT_FALSE(t.tiles()[t.TileAt(5)].solved);

  // The next swap is a paid move again.
  ASSERT_TRUE(t.Swap(t.TileAt(5), t.TileAt(10)));
  EXPECT_EQ(t.CheckForCorrectAnswer().line, 5);
  EXPECT_EQ(t.remainingMove(), 28);
}

TEST_F(SudokuTableTest, ALineDealtCompleteIsFoundByTheFirstCheckWithTheSwapsOwn) {
  SudokuTable t(square());
  // Only place 5 and 10 are wrong: rows 1 and 4, columns 1 and 4 read right from the deal.
  ASSERT_TRUE(t.Deal(solutionWithSwaps({{5, 10}})));
  ASSERT_TRUE(t.Swap(t.TileAt(5), t.TileAt(10)));
  std::vector<int> found{t.CheckForCorrectAnswer().line};
  while (auto next = t.FollowUpCheck()) found.push_back(next->line);
  EXPECT_EQ(found, (std::vector<int>{4, 5, 6, 7, 0, 1, 2, 3}));
  EXPECT_EQ(t.remainingMove(), 29);
  EXPECT_TRUE(t.won());
  EXPECT_FALSE(t.Playable());
}

TEST_F(SudokuTableTest, EqualLettersStandInEitherOfTheirPlaces) {
  // The tiles of the three ی (places 4, 6, 9) and the two ر (11, 13) dealt round.
  SudokuTable t(square());
  ASSERT_TRUE(t.Deal(solutionWithSwaps({{4, 6}, {6, 9}, {11, 13}, {0, 1}})));
  for (int k : {2, 3, 5, 6, 7}) EXPECT_TRUE(t.LineComplete(k)) << k;
  for (int k : {0, 1, 4}) EXPECT_FALSE(t.LineComplete(k)) << k;
}

TEST_F(SudokuTableTest, TheLastLineRevealsNoClueAndWinsEvenWithTheLastMove) {
  SudokuTable t(square());
  ASSERT_TRUE(t.Deal(solutionWithSwaps({{0, 1}})));  // only row 1 and columns 1, 2 are wrong
  // Spend 29 moves on swaps that mend nothing (two ی exchanged), then mend with the 30th.
  std::vector<int> found;
  for (int i = 0; i < 29; ++i) {
    ASSERT_TRUE(t.Swap(t.TileAt(4), t.TileAt(6)));
    auto r = t.CheckForCorrectAnswer();
    if (r.line >= 0) found.push_back(r.line);
    while (r.line >= 0) {
      auto next = t.FollowUpCheck();
      if (!next || next->line < 0) break;
      found.push_back(next->line);
      r = *next;
    }
  }
  EXPECT_EQ(found, (std::vector<int>{5, 6, 7, 2, 3}));  // dealt complete, found by the first check
  EXPECT_EQ(t.remainingMove(), 1);
  ASSERT_TRUE(t.Swap(t.TileAt(0), t.TileAt(1)));
  auto r = t.CheckForCorrectAnswer();
  EXPECT_EQ(r.line, 4);
  EXPECT_EQ(t.remainingMove(), 0);
  EXPECT_FALSE(r.ended);
  r = *t.FollowUpCheck();
  EXPECT_EQ(r.line, 0);
  r = *t.FollowUpCheck();
  EXPECT_EQ(r.line, 1);
  EXPECT_EQ(r.clueIndex, -1);
  EXPECT_TRUE(r.won);
  EXPECT_FALSE(t.Revealed(1));  // its clue stays hidden
  EXPECT_FALSE(t.FollowUpCheck().has_value());
  EXPECT_FALSE(t.ended());
}

TEST_F(SudokuTableTest, OutOfMovesEndsTheMachineAndTakesNoFurtherSwap) {
  SudokuTable t(square());
  ASSERT_TRUE(t.Deal(solutionWithSwaps({{0, 15}, {5, 10}})));
  for (int i = 0; i < 29; ++i) {
    ASSERT_TRUE(t.Swap(t.TileAt(1), t.TileAt(2)));
    const auto r = t.CheckForCorrectAnswer();
    ASSERT_EQ(r.line, -1);
    ASSERT_FALSE(r.ended) << i;
  }
  ASSERT_TRUE(t.Swap(t.TileAt(1), t.TileAt(2)));
  EXPECT_TRUE(t.CheckForCorrectAnswer().ended);
  EXPECT_EQ(t.remainingMove(), 0);
  EXPECT_TRUE(t.ended());
  EXPECT_FALSE(t.Playable());

  // The machine is off: no swap, no hint, no check moves the count below nought.
  const std::string before = t.LetterAt(0);
  EXPECT_FALSE(t.Swap(t.TileAt(0), t.TileAt(15)));
  EXPECT_EQ(t.LetterAt(0), before);
  EXPECT_EQ(t.CheckForCorrectAnswer().line, -1);
  EXPECT_EQ(t.remainingMove(), 0);
  EXPECT_FALSE(t.PlanLetterHint().has_value());
  EXPECT_FALSE(t.FollowUpCheck().has_value());
}

TEST_F(SudokuTableTest, SwapsOfOneTileOrBeforeTheDealAreRefused) {
  SudokuTable t(square());
  EXPECT_FALSE(t.Swap(0, 1));
  ASSERT_TRUE(t.Deal(identity()));
  EXPECT_FALSE(t.Swap(3, 3));
  EXPECT_FALSE(t.Swap(-1, 3));
  EXPECT_FALSE(t.Swap(3, 16));
  EXPECT_TRUE(t.Swap(3, 12));
  EXPECT_EQ(t.tiles()[3].gridPosition, 12);
  EXPECT_EQ(t.TileAt(3), 12);
}

TEST_F(SudokuTableTest, TheLetterHintPlacesTheRightLetterAtTheChosenTile) {
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    SudokuTable t(square());
    ASSERT_TRUE(t.Deal(SudokuTable::DrawPermutation()));
    const auto plan = t.PlanLetterHint();
    ASSERT_TRUE(plan.has_value());
    std::vector<int> unsolved;
    for (int i = 0; i < 16; ++i) {
      if (!t.tiles()[i].solved) unsolved.push_back(i);
    }
    // The roulette flashes every unsolved tile but the last, each once.
    std::vector<int> flashed = plan->roulette;
    std::sort(flashed.begin(), flashed.end());
    EXPECT_EQ(flashed, std::vector<int>(unsolved.begin(), unsolved.end() - 1));
    EXPECT_NE(plan->firstPick, plan->chosen);
    EXPECT_NE(plan->chosen, unsolved.back());
    const int g = t.tiles()[plan->chosen].gridPosition;
    ASSERT_TRUE(t.ApplyLetterHint(*plan));
    EXPECT_EQ(t.LetterAt(g), square().tableContent[g]);
    EXPECT_TRUE(t.tiles()[t.TileAt(g)].solved);
    EXPECT_EQ(t.TileAt(g), plan->source);
    // The hint's check is an ordinary move.
    t.CheckForCorrectAnswer();
    EXPECT_EQ(t.remainingMove(), 29);
  }
}

TEST_F(SudokuTableTest, TheLetterHintTakesTheFirstUnsolvedTileWithTheLetter) {
  SudokuTable t(square());
  ASSERT_TRUE(t.Deal(identity()));
  // All stand right but no line is marked yet: the tile chosen already holds its letter.
  useScript({/*roulette*/ 1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, /*a, b*/ 0, 9});
  auto plan = t.PlanLetterHint();
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->chosen, 9);
  EXPECT_EQ(plan->source, 4);  // place 9 wants ی; tile 4 is the first ی, standing right in row 2
  ASSERT_TRUE(t.ApplyLetterHint(*plan));
  EXPECT_EQ(t.TileAt(9), 4);
  EXPECT_EQ(t.TileAt(4), 9);
  EXPECT_TRUE(t.tiles()[4].solved);
  EXPECT_FALSE(t.tiles()[9].solved);
  EXPECT_EQ(scripted_.faults, 0);

  // A tile that already holds its letter with no earlier twin: marked solved, no swap.
  SudokuTable u(square());
  ASSERT_TRUE(u.Deal(identity()));
  useScript({1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 7});
  plan = u.PlanLetterHint();
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->source, 7);
  ASSERT_TRUE(u.ApplyLetterHint(*plan));
  EXPECT_EQ(u.TileAt(7), 7);
  EXPECT_TRUE(u.tiles()[7].solved);
}

TEST_F(SudokuTableTest, TheLetterHintNeedsThreeUnsolvedTiles) {
  SudokuTable t(square());
  // Only places 0 and 1 are wrong: after the dealt lines are found two tiles stay unsolved.
  ASSERT_TRUE(t.Deal(solutionWithSwaps({{0, 1}})));
  ASSERT_TRUE(t.Swap(t.TileAt(4), t.TileAt(6)));
  auto r = t.CheckForCorrectAnswer();
  while (r.line >= 0) {
    auto next = t.FollowUpCheck();
    if (!next) break;
    r = *next;
  }
  int unsolved = 0;
  for (const auto& tile : t.tiles()) unsolved += tile.solved ? 0 : 1;
  ASSERT_EQ(unsolved, 2);
  const int moves = t.remainingMove();
  EXPECT_FALSE(t.PlanLetterHint().has_value());
  EXPECT_EQ(t.remainingMove(), moves);
}

TEST_F(SudokuTableTest, TheClueHintNeverPicksTheLastOpenLineUntilItIsAlone) {
  SudokuTable t(square());
  ASSERT_TRUE(t.Deal(identity()));
  std::set<int> picked;
  std::vector<int> order;
  for (int i = 0; i < 8; ++i) {
    const std::vector<int> open = t.GetUnrevealedHintIndexes();
    ASSERT_TRUE(std::is_sorted(open.begin(), open.end()));
    const auto plan = t.PlanClueHint();
    ASSERT_TRUE(plan.has_value());
    if (open.size() > 1) {
      EXPECT_NE(plan->line, open.back());
    }
    EXPECT_TRUE(t.Revealed(plan->line));
    picked.insert(plan->line);
    order.push_back(plan->line);
  }
  EXPECT_EQ(picked.size(), 8u);
  EXPECT_EQ(order.back(), 7);  // row 4 is the highest line: it goes last
  EXPECT_FALSE(t.PlanClueHint().has_value());
}

TEST_F(SudokuTableTest, TheClueHintRouletteRunsForwardBackAndForwardToThePick) {
  SudokuTable t(square());
  ASSERT_TRUE(t.Deal(identity()));
  t.RevealHintForSolvedRowOrColumn(4);  // row 1
  t.RevealHintForSolvedRowOrColumn(0);  // column 4
  t.RevealHintForSolvedRowOrColumn(-1);
  EXPECT_EQ(t.GetUnrevealedHintIndexes(), (std::vector<int>{0, 1, 2, 5, 6, 7}));
  useScript({2});
  const auto plan = t.PlanClueHint();
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->line, 2);
  EXPECT_EQ(plan->roulette, (std::vector<int>{0, 1, 2, 5, 6, 7, 7, 6, 5, 2, 1, 0, 1, 2}));
  EXPECT_EQ(scripted_.draws, (std::vector<std::pair<int, int>>{{0, 5}}));
}

TEST_F(SudokuTableTest, EveryAuthoredSquareIsWonByItsOwnLetters) {
  const auto load = ContentLoader::LoadSudoku(KALVOR_CONTENT_DIR);
  ASSERT_TRUE(load.ok());
  ASSERT_EQ(load.value.size(), 14u);
  for (std::size_t i = 0; i < load.value.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(SudokuTable::Valid(load.value[i]));
    SudokuTable t(load.value[i]);
    ASSERT_TRUE(t.Deal(identity()));
    std::vector<int> found{t.CheckForCorrectAnswer().line};
    while (auto next = t.FollowUpCheck()) found.push_back(next->line);
    EXPECT_EQ(found, (std::vector<int>{4, 5, 6, 7, 0, 1, 2, 3}));
    EXPECT_TRUE(t.won());
    EXPECT_EQ(t.remainingMove(), 29);
  }
}

}  // namespace
}  // namespace kalvor
