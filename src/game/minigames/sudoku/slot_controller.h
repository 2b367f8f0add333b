#pragma once

// SlotController: the letter-sudoku board. Sixteen letter tiles stand in a
// 4 × 4 grid whose rows (read right to left) and columns (top to bottom) must
// each spell a word. The tiles are dealt in a random order; the player swaps
// tiles, one move a swap, with 30 moves. A complete line turns green and shows
// its clue; the follow-up checks after its effects find the other lines the
// same swap completed, for no move. All eight lines pay five stars and a
// Legendary Chest; spent moves make the tiles fall away and nothing is paid.
// The rules live in SudokuTable; this board shows and animates them.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/routine.h"
#include "game/board/loaded_point.h"
#include "game/content/letters.h"
#include "game/content/sodoko.h"
#include "game/core/mini_game_board.h"
#include "game/core/notification_center.h"
#include "game/minigames/sudoku/sudoku_table.h"
#include "game/minigames/sudoku/sudoku_tile.h"

namespace kalvor {

class SoundManager;
class SudokuHints;
class SudokuDragAndDropManager;

class SlotController : public MiniGameBoard, public NotificationObserver {
 public:
  // Timings of the machine (seconds).
  static constexpr double kRowSlideSeconds = 1.0;
  static constexpr double kRowGap = 1.0;
  static constexpr double kTileGap = 0.05;
  static constexpr double kLayoutOffSeconds = 1.0;
  static constexpr double kDealStartSeconds = 1.0;
  static constexpr int kSpinPasses = 20;
  static constexpr double kSpinStepSeconds = 0.015;
  static constexpr double kAfterRowDealtSeconds = 1.0;
  static constexpr double kEffectStartSeconds = 0.25;
  static constexpr double kEffectGreenSeconds = 0.5;
  static constexpr double kEffectGrowSeconds = 0.15;
  static constexpr double kEffectShrinkSeconds = 0.1;
  static constexpr double kEffectTileGap = 0.1;
  static constexpr double kVictoryAfterSeconds = 2.0;
  static constexpr double kWonWaveGap = 0.2;
  static constexpr double kFallSeconds = 1.0;
  static constexpr double kOutOfMovesPanelSeconds = 1.2;
  static constexpr int kStarsWon = 5;
  // Local heights of rows 1 to 4 in the grid, and where the tiles come from and fall to.
  static constexpr std::array<float, 4> kRowHeights{285, 95, -95, -285};
  static constexpr std::array<float, 4> kColumnXs{-285, -95, 95, 285};
  static constexpr float kTileSize = 174;
  // Tiles come in from a little above their row, fading in.
  static constexpr float kEnterRise = 240;
  static constexpr float kFallHeight = -1300;

  struct Setup {
    std::shared_ptr<const Letters> letters;
    std::shared_ptr<const std::vector<Sodoko>> puzzles;  // the puzzle repository's squares
  };

  SlotController(ShellContext context, engine::Node& layerRoot, LoadedPoint point, Setup setup);
  ~SlotController() override;

  // The registered builder of the Sudoku puzzle type.
  static BoardBuilder Builder(Setup setup);

  // The check of the named event "CheckForCorrectAnswer": one per swap and per letter hint.
  void CheckForCorrectAnswer();
  int GetSolvedIndex(int line) const { return table_ ? table_->GetSolvedIndex(line) : -1; }
  // The letter-table entry of a letter (the picture is drawn from the font), or null.
  const Letters::Letter* GetSpriteByLetter(const std::string& letter) const;
  static std::string GetCharBySprite(const Letters::Letter& sprite) { return sprite.letterText; }

  // The rules, null when the point names no playable square.
  SudokuTable* table() const { return table_.get(); }
  // Tiles in creation order (the table's order).
  std::vector<std::unique_ptr<SudokuTile>> tiles;
  SudokuTile& tile(int index) const { return *tiles[static_cast<std::size_t>(index)]; }
  int TileOfNode(const engine::Node* node) const;
  // Local position of grid position g (0 top-left, 3 top-right).
  static engine::Vec2 CellPosition(int gridPosition);

  // Swaps, taps and hints are taken: dealt and shown, not won, moves left.
  bool Playable() const;
  // Tiles take swaps: playable, not paused, and no hint is moving them.
  bool SwapsOpen() const;
  bool dealing() const { return dealing_; }
  bool outOfMoves() const { return table_ && table_->ended(); }
  bool hasWon() const { return finished(); }
  std::string machineAnimation;  // the machine's last animation state

  SudokuHints& hints() const { return *sudokuHints_; }
  SudokuDragAndDropManager& dragAndDrop() const { return *dragAndDrop_; }
  SoundManager& sound() const;
  engine::Node& root() const { return *root_.get(); }
  engine::Node& grid() const { return *grid_.get(); }
  void Launch(engine::Routine routine) { start(std::move(routine)); }
  using Screen::onDrag;
  using Screen::onTap;
  using Screen::tweens;
  const engine::OwnerToken& handlers() const { return owner(); }
  // The tile's rest colour by its solved mark.
  void RestTile(int index, double seconds);
  void SetRemainingText();

 protected:
  // The machine starts when the board is on view.
  void OnEnter() override;

 private:
  void buildScene();
  void buildNoPuzzle(std::string_view why);
  void buildOutOfMovesPanel();
  engine::Routine MachineStart();
  engine::Routine LayoutOff();
  engine::Routine Dealing(std::vector<int> permutation);
  engine::Routine LineEffects(int line, bool won);
  // The win: the result goes to the finish step; this is the machine's won
  // animation before the victory popup.
  void Won();
  engine::Routine WonAnimation();
  engine::Routine OutOfMoves();
  void handle(const SudokuTable::CheckResult& result);

  LoadedPoint details_;
  std::shared_ptr<const Letters> letters_;
  std::unique_ptr<SudokuTable> table_;
  std::unique_ptr<SudokuHints> sudokuHints_;
  std::unique_ptr<SudokuDragAndDropManager> dragAndDrop_;
  engine::NodeRef root_;
  engine::NodeRef machine_;
  engine::NodeRef grid_;
  engine::NodeRef moves_;
  engine::NodeRef outOfMoves_;
  bool dealing_ = true;
  bool started_ = false;
};

}  // namespace kalvor
