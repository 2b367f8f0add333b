#pragma once

// SudokuTable: the rules of one letter-sudoku game, without a screen. It
// holds the sixteen tiles (their letters, grid places and solved marks), the
// eight lines and which of them are solved, the moves left and the clue
// flags. The board animates what it decides; tests drive it directly.
//
// Line numbers k follow the board's line list: 0 to 3 are columns 1 to 4
// counted from the left, 4 to 7 are rows 1 to 4 counted from the top. Solved
// lines are looked for rows first (1 to 4), then columns (1 to 4).

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game/content/sodoko.h"

namespace kalvor {

class SudokuTable {
 public:
  static constexpr int kTileCount = 16;
  static constexpr int kLineCount = 8;
  static constexpr int kStartMoves = 30;
  // Letters a tile flashes through while the deal spins (the letter table's first entries).
  static constexpr int kSpinLetters = 34;

  struct Tile {
    std::string letterCharacter;  // empty until dealt
    int gridPosition = 0;
    bool solved = false;
  };

  // What one check found.
  struct CheckResult {
    int line = -1;       // the line newly solved, or -1
    int clueIndex = -1;  // its clue index (GetSolvedIndex), -1 for the last line
    bool won = false;    // that line was the last one
    bool ended = false;  // no line found and the moves are spent: the machine ends
  };

  // A letter hint chosen before it runs: the tiles that flash and the swap it makes.
  struct LetterHintPlan {
    std::vector<int> roulette;  // tile indices, flashed in this order
    int firstPick = -1;         // flashed, not taken
    int chosen = -1;            // T: the tile whose place gets its letter
    int source = -1;            // S: the tile with that letter (may be T), or -1 if none
  };

  // A clue hint chosen before it runs.
  struct ClueHintPlan {
    int line = -1;              // the line whose clue is revealed
    std::vector<int> roulette;  // line numbers whose first tile flashes, in this order
  };

  explicit SudokuTable(Sodoko puzzle);

  const Sodoko& sodoko() const { return sodoko_; }
  // Sixteen one-letter entries, four row clues and four column clues.
  static bool Valid(const Sodoko& puzzle);

  // Positions of line k in reading order (rows right to left, columns top to bottom).
  static const std::array<int, 4>& Positions(int line);
  static bool IsRow(int line) { return line >= 4; }
  // The order the check walks the lines in: rows 1 to 4, then columns 1 to 4.
  static const std::array<int, kLineCount>& CheckOrder();
  // The clue of line k: rows take rowHints[k - 4], column c takes columnHints[4 - c].
  const std::string& ClueOf(int line) const;
  // A clue index (GetSolvedIndex's value) and its line number, both ways.
  static int LineOfClueIndex(int clueIndex);

  // The deal: the tile at position g takes tableContent[p[g]]. `p` must be a
  // permutation of 0 ... 15 (anything else is refused and logged).
  bool Deal(const std::vector<int>& permutation);
  // A fresh permutation from the game's random service.
  static std::vector<int> DrawPermutation();
  bool dealt() const { return dealt_; }

  // Tiles in creation order (tile i was made at position i).
  const std::vector<Tile>& tiles() const { return tiles_; }
  int TileAt(int gridPosition) const { return tileAt_[static_cast<std::size_t>(gridPosition)]; }
  const std::string& LetterAt(int gridPosition) const;
  bool LineComplete(int line) const;
  bool Solved(int line) const { return rowsAndColumnsCondition_[static_cast<std::size_t>(line)]; }
  int SolvedCount() const;
  bool AllSolved() const { return SolvedCount() == kLineCount; }

  // Whether the player can still move tiles or take a letter hint: dealt, not
  // won, and the machine has not ended for lack of moves.
  bool Playable() const { return dealt_ && !won_ && !ended_; }
  bool won() const { return won_; }
  bool ended() const { return ended_; }
  int remainingMove() const { return remainingMove_; }
  bool additionalCheck() const { return additionalCheck_; }

  // Exchanges the grid places of two tiles (by creation index). Refused when
  // not playable or for the same tile.
  bool Swap(int tileA, int tileB);

  // One check: costs a move unless it is a follow-up check. At the first
  // complete unsolved line the line and its tiles are marked solved and the
  // check ends; with none and no move left the machine ends.
  CheckResult CheckForCorrectAnswer();
  // After a found line's effects: the next check is a follow-up one (no move)
  // and runs if any line is still open. Returns its result (nothing when all are solved).
  std::optional<CheckResult> FollowUpCheck();

  // The clue index of a line just solved: row r gives 3 + r, column c gives
  // 4 - c; -1 when no line is left unsolved.
  int GetSolvedIndex(int line) const;

  // ---- hints (free: they spend no item; the letter hint's check spends a move)

  // Null when fewer than three tiles are unsolved or the board is not playable.
  std::optional<LetterHintPlan> PlanLetterHint() const;
  // Makes the plan's swap and marks the placed tile solved; false when nothing
  // was placed (no tile has the letter). The check that follows is the caller's.
  bool ApplyLetterHint(const LetterHintPlan& plan);

  // Line numbers whose clue is not revealed, ascending.
  std::vector<int> GetUnrevealedHintIndexes() const;
  bool Revealed(int line) const { return hints_[static_cast<std::size_t>(line)]; }
  // Picks a line, flags it revealed and gives the roulette; null when all are revealed.
  std::optional<ClueHintPlan> PlanClueHint();
  // A solved line's clue: flags the line of the clue index (-1 does nothing).
  void RevealHintForSolvedRowOrColumn(int clueIndex);

 private:
  Sodoko sodoko_;
  std::vector<Tile> tiles_;
  std::array<int, kTileCount> tileAt_{};
  std::array<bool, kLineCount> rowsAndColumnsCondition_{};  // by line number
  std::array<bool, kLineCount> hints_{};                    // _hints: revealed, by line number
  int remainingMove_ = kStartMoves;
  bool additionalCheck_ = false;
  bool dealt_ = false;
  bool won_ = false;
  bool ended_ = false;
};

}  // namespace kalvor
