/*
 * Runs one letter puzzle from its entry animation to its win or loss. The constructor looks up the
 * point's square and, without a playable one, builds just a message panel with a way back to the
 * map. Otherwise OnEnter starts the slide-in and the dealing side by side, and swaps open once
 * dealing_ is false. From then on the results of the table's checks go through handle(), which
 * starts the line effects or the out-of-moves fall. The effects check again and feed handle()
 * until no new line turns up or the square is won.
 */
#include "game/minigames/sudoku/slot_controller.h"

#include <algorithm>

#include "engine/persian_digits.h"
#include "game/core/flow_interfaces.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/randomizer.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/sudoku/sudoku_drag_and_drop_manager.h"
#include "game/minigames/sudoku/sudoku_hints.h"
#include "game/shell/popup_manager.h"
#include "game/shell/sound_manager.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Vec2;

// Layout (canvas units, y up). The machine with its grid fills the middle,
// the moves stand above the clue strip, the hint buttons at the bottom.
constexpr engine::Color kBackground{0x0E / 255.f, 0x2A / 255.f, 0x3F / 255.f, 1};
constexpr Vec2 kMachineSize{1000, 1060};
constexpr Vec2 kMachinePosition{540, 880};
constexpr Vec2 kGridPosition{540, 860};
// Cell centres are 190 apart (285 - 95), so cells of 184 leave a gap of 6, and a tile of 174 shows
// 5 units of its cell on each side.
constexpr float kCellSize = 184;
// The outer cells end 285 + 184 / 2 = 377 from the grid's centre, so row numbers at x = 430 stand
// clear of them, on the right where the rows begin.
constexpr float kLineNumberOffset = 430;
constexpr float kColumnNumberHeight = 388;
constexpr float kLineNumberSize = 40;
constexpr Vec2 kMovesPosition{540, 1650};
constexpr Vec2 kMovesPlateSize{620, 110};
constexpr float kMovesFontSize = 52;
constexpr Vec2 kPanelSize{920, 640};
constexpr Vec2 kPanelPosition{540, 960};
constexpr Vec2 kPanelButtonSize{520, 140};

constexpr std::string_view kMovesCaption = "حرکت‌های باقی‌مانده: ";
constexpr std::string_view kOutOfMovesTitle = "حرکت‌ها تمام شد!";
constexpr std::string_view kOutOfMovesText =
    "این بار جدول کامل نشد و جایزه‌ای در کار نیست. "
    "از نقشه دوباره وارد شوید تا جدول تازه‌ای چیده شود.";
constexpr std::string_view kNoPuzzleTitle = "جدول پیدا نشد";
constexpr std::string_view kNoPuzzleText =
    "جدول حروف این مرحله پیدا نشد. به نقشه برگردید و مرحلهٔ دیگری را بازی کنید.";
constexpr std::string_view kBackToMap = "بازگشت به نقشه";

}  // namespace

// The setup is captured by value: the builder may outlive the caller's Setup, and its boards share
// the same letters and squares through the shared pointers.
BoardBuilder SlotController::Builder(Setup setup) {
  return [setup](ShellContext context, engine::Node& layerRoot,
                 LoadedPoint point) -> std::unique_ptr<MiniGameBoard> {
    return std::make_unique<SlotController>(context, layerRoot, point, setup);
  };
}

SlotController::SlotController(ShellContext context, engine::Node& layerRoot, LoadedPoint point,
                               Setup setup)
    : MiniGameBoard(context), details_(point), letters_(std::move(setup.letters)) {
  root_ = &addRoot(layerRoot, "SudokuBoard");
  ui::screenFill(root(), "SdBackground", kBackground, true);

  // Stays null unless every test below passes. Their order matters, as each one reads what the one
  // before it has proved: the point is set, the squares are loaded, the id is in range, the square
  // is valid. With 10 squares, ids 0 to 9 pass the range test, while -1 and 10 are logged.
  const Sodoko* puzzle = nullptr;
  if (!details_.isSet()) {
    HandyLogger::Reference().Log("Sudoku: the board was loaded without a point", "red");
  } else if (!setup.puzzles) {
    HandyLogger::Reference().Log("Sudoku: no squares were loaded", "red");
  } else {
    const int id = details_.pointDetails->levelId;
    if (id < 0 || id >= static_cast<int>(setup.puzzles->size()))
      HandyLogger::Reference().Log("Sudoku: the point names square " + std::to_string(id) + " of " +
                                       std::to_string(setup.puzzles->size()),
                                   "red");
    else if (!SudokuTable::Valid((*setup.puzzles)[static_cast<std::size_t>(id)]))
      HandyLogger::Reference().Log(
          "Sudoku: square " + std::to_string(id) + " is not sixteen letters with four clues a side",
          "red");
    else
      puzzle = &(*setup.puzzles)[static_cast<std::size_t>(id)];
  }
  // From here table_, the hints and the drag manager stay null. Playable() is then false and
  // OnEnter does nothing, but hints(), dragAndDrop() and grid() must not be used on such a board.
  if (!puzzle) {
    buildNoPuzzle(kNoPuzzleText);
    return;
  }

  table_ = std::make_unique<SudokuTable>(*puzzle);
  SetHandler(NotificationsName::CheckForCorrectAnswer, [this] { CheckForCorrectAnswer(); });
  observe(*this, NotificationsName::CheckForCorrectAnswer);
  // Must exist before buildScene, which attaches each tile to it. SetRemainingText comes after the
  // scene because it writes to the moves label made there.
  dragAndDrop_ = std::make_unique<SudokuDragAndDropManager>(*this);
  buildScene();
  sudokuHints_ = std::make_unique<SudokuHints>(*this);
  buildOutOfMovesPanel();
  SetRemainingText();
}

// Starts the machine once, however often the board is entered. Both routines run at the same time
// and are matched by their waits alone, so a change to one's timings has to be checked against the
// other.
void SlotController::OnEnter() {
  if (started_ || !table_) return;
  started_ = true;
  sound().PlaySudokoStartMachineSound();
  machineAnimation = "Start";
  start(MachineStart());
  start(Dealing(SudokuTable::DrawPermutation()));
}

// Both helpers were built with a reference to this board, so they go while its members are still
// whole. Left to the default order, the node references declared after them would be gone first.
SlotController::~SlotController() {
  sudokuHints_.reset();
  dragAndDrop_.reset();
}

SoundManager& SlotController::sound() const { return *refs().soundManager; }

// Positions run row by row from the top left, 0 to 15. Position 7 is column 7 % 4 = 3 and row 7 /
// 4 = 1, which gives (285, 95).
engine::Vec2 SlotController::CellPosition(int gridPosition) {
  return {kColumnXs[static_cast<std::size_t>(gridPosition % 4)],
          kRowHeights[static_cast<std::size_t>(gridPosition / 4)]};
}

// Gives -1 for a null node and for one that is no tile of this board.
int SlotController::TileOfNode(const engine::Node* node) const {
  for (std::size_t i = 0; i < tiles.size(); ++i)
    if (node && tiles[i]->node() == node) return static_cast<int>(i);
  return -1;
}

bool SlotController::Playable() const { return table_ && !dealing_ && table_->Playable(); }

// The hints pointer is tested because it is null until the constructor has made the hints, and
// again once the destructor has dropped them.
bool SlotController::SwapsOpen() const {
  return Playable() && !paused() && !(sudokuHints_ && sudokuHints_->hintRunning());
}

const Letters::Letter* SlotController::GetSpriteByLetter(const std::string& letter) const {
  return letters_ ? letters_->Find(letter) : nullptr;
}

void SlotController::SetRemainingText() {
  if (engine::Node* n = moves_.get(); n && table_)
    ui::setLabelText(*n,
                     std::string(kMovesCaption) + engine::persianNumber(table_->remainingMove()));
}

void SlotController::RestTile(int index, double seconds) {
  if (engine::Node* n = tile(index).node()) {
    tweens()
        .color(*n, SudokuTile::RestColor(table_->tiles()[static_cast<std::size_t>(index)].solved),
               seconds)
        .setOwner(*n);
  }
}

void SlotController::buildScene() {
  engine::Node& r = root();
  machine_ = &ui::picture(r, "SdMachine", "SdMachine", kMachineSize, kMachinePosition);
  auto& plate = ui::picture(r, "SdMovesPlate", "SdMovesPlate", kMovesPlateSize, kMovesPosition);
  moves_ = &ui::label(plate, "SdMoves", "", {0, -4},
                      {kMovesFontSize, ui::kIvory, 0, true, engine::TextAlign::Center});

  engine::Node& grid = r.createChild("SdGrid");
  grid.setPosition(kGridPosition);
  grid_ = &grid;
  for (int g = 0; g < SudokuTable::kTileCount; ++g)
    ui::picture(grid, "SdCell" + std::to_string(g), "SdCell", {kCellSize, kCellSize},
                CellPosition(g));
  // Line numbers as the player reads them: rows from the top, columns from the right.
  const ui::LabelStyle number{kLineNumberSize, ui::kGoldLight, 0, true, engine::TextAlign::Center};
  // The 3 - i turns the columns round: number 1 stands at kColumnXs[3] = 285, number 4 at
  // kColumnXs[0] = -285.
  for (int i = 0; i < 4; ++i) {
    ui::label(grid, "SdRowNumber" + std::to_string(i), engine::persianNumber(i + 1),
              {kLineNumberOffset, kRowHeights[static_cast<std::size_t>(i)]}, number);
    ui::label(grid, "SdColumnNumber" + std::to_string(i), engine::persianNumber(i + 1),
              {kColumnXs[static_cast<std::size_t>(3 - i)], kColumnNumberHeight}, number);
  }
  for (int i = 0; i < SudokuTable::kTileCount; ++i) {
    auto made = std::make_unique<SudokuTile>(grid, "SdTile" + std::to_string(i), kTileSize);
    const Vec2 cell = CellPosition(i);
    // Waits unseen above its cell until MachineStart brings it down: a tile of the top row starts
    // at 285 + 240 = 525.
    made->node()->setPosition({cell.x, cell.y + kEnterRise});
    made->node()->setAlpha(0);
    tiles.push_back(std::move(made));
    // The tile is stored first, so index i is valid in tiles when Attach gets it.
    dragAndDrop_->Attach(i);
  }
}

void SlotController::buildNoPuzzle(std::string_view why) {
  engine::Node& panel = ui::picture(root(), "SdNoPuzzle", "SdPanel", kPanelSize, kPanelPosition);
  ui::label(panel, "Title", kNoPuzzleTitle, {0, 220},
            {60, ui::kGoldLight, 820, true, engine::TextAlign::Center});
  ui::label(panel, "Content", why, {0, 40},
            {42, ui::kIvory, 720, false, engine::TextAlign::Center});
  auto& back = ui::button(panel, "SdBackToMap", "SdHintButton", kPanelButtonSize, {0, -200},
                          kBackToMap, {48, ui::kWhite, 480, true, engine::TextAlign::Center});
  onTap(back, [](const engine::PointerEventData&) { refs().levelManager->LoadMapScene(); });
}

// Built hidden with the board; OutOfMoves shows it once the tiles have fallen.
void SlotController::buildOutOfMovesPanel() {
  engine::Node& holder = root().createChild("SdOutOfMoves");
  ui::screenFill(holder, "Dim", engine::Color{0, 0, 0, 0.55f}, true);
  engine::Node& panel = ui::picture(holder, "Panel", "SdPanel", kPanelSize, kPanelPosition);
  ui::label(panel, "Title", kOutOfMovesTitle, {0, 220},
            {64, ui::kGoldLight, 820, true, engine::TextAlign::Center});
  ui::label(panel, "Content", kOutOfMovesText, {0, 40},
            {42, ui::kIvory, 720, false, engine::TextAlign::Center});
  auto& back = ui::button(panel, "SdOutOfMovesBack", "SdHintButton", kPanelButtonSize, {0, -200},
                          kBackToMap, {48, ui::kWhite, 480, true, engine::TextAlign::Center});
  onTap(back, [this](const engine::PointerEventData&) {
    // Hidden first, so its button is already gone when the map is asked for.
    if (engine::Node* n = outOfMoves_.get()) n->setActive(false);
    refs().levelManager->LoadMapScene();
  });
  holder.setActive(false);
  outOfMoves_ = &holder;
}

engine::Routine SlotController::MachineStart() {
  // Row 4 first, then rows 3, 2 and 1, each tile of a row a little after the one before it.
  for (int row = 3; row >= 0; --row) {
    const auto& line = SudokuTable::Positions(4 + row);
    for (std::size_t j = 0; j < line.size(); ++j) {
      // The grid position serves as the tile index here because buildScene put tile i in cell i.
      // Code that runs after swaps has to ask the table's TileAt instead.
      engine::Node* n = tile(line[j]).node();
      if (!n) continue;
      // The four tiles of a row start at 0, 0.05, 0.1 and 0.15 s; the next row follows 1 s after
      // this one began.
      const double delay = kTileGap * static_cast<double>(j);
      tweens()
          .moveLocalY(*n, kRowHeights[static_cast<std::size_t>(row)], kRowSlideSeconds)
          .setEase(engine::Ease::OutBounce)
          .setDelay(delay)
          .setOwner(*n);
      tweens().fade(*n, 1, kRowSlideSeconds / 2).setDelay(delay).setOwner(*n);
    }
    if (row > 0) co_await engine::Wait{kRowGap};
  }
}

engine::Routine SlotController::Dealing(std::vector<int> permutation) {
  co_await engine::Wait{kDealStartSeconds};
  if (!table_->Deal(permutation)) co_return;
  // Capped by the size of the letter table to keep the random picks within it. Without letters it
  // is 0 and the passes just wait, so the dealing takes as long as usual.
  const int spinLetters =
      letters_ ? std::min(SudokuTable::kSpinLetters, static_cast<int>(letters_->allLetters.size()))
               : 0;
  // A row spins for 20 × 0.015 = 0.3 s, then 1 s passes before the next. Counted from OnEnter, the
  // spins start at about 1, 2.3, 3.6 and 4.9 s, while the rows begin to slide in at 0, 1, 2 and 3
  // s, so each row has landed before its letters spin.
  for (int row = 3; row >= 0; --row) {
    const auto& line = SudokuTable::Positions(4 + row);
    for (int pass = 0; pass < kSpinPasses; ++pass) {
      for (int g : line) {
        if (spinLetters <= 0) break;
        const int r = Randomizer::GetRandomInt(0, spinLetters);
        tile(table_->TileAt(g))
            .ShowLetter(letters_->allLetters[static_cast<std::size_t>(r)].letterText);
      }
      co_await engine::Wait{kSpinStepSeconds};
    }
    // Replaces the random letters of the last pass with the ones the table dealt.
    for (int g : line) tile(table_->TileAt(g)).ShowLetter(table_->LetterAt(g));
    if (row > 0) co_await engine::Wait{kAfterRowDealtSeconds};
  }
  // Cleared only after the last row shows its real letters, about 5.2 s after OnEnter; until then
  // checks and swaps are refused.
  dealing_ = false;
}

void SlotController::CheckForCorrectAnswer() {
  if (!table_ || dealing_) return;
  const SudokuTable::CheckResult result = table_->CheckForCorrectAnswer();
  // Read after the check, so the label shows the moves the check has left.
  SetRemainingText();
  handle(result);
}

// A completed line goes first, even on the last move. The follow-up check in LineEffects brings
// its own result back here, and that one can still lead to OutOfMoves.
void SlotController::handle(const SudokuTable::CheckResult& result) {
  if (result.line >= 0) {
    sudokuHints_->RevealHintForSolvedRowOrColumn(result.clueIndex);
    start(LineEffects(result.line, result.won));
  } else if (result.ended) {
    start(OutOfMoves());
  }
}

// Plays one line's effects, then looks for the next line. If a swap completes two lines, the first
// run finds the second through FollowUpCheck, and handle() starts a new run for it.
engine::Routine SlotController::LineEffects(int line, bool won) {
  machineAnimation = "Correct";
  sound().PlaySudokoCorrectAnswerSound();
  sudokuHints_->StopTextAnimation();
  co_await engine::Wait{kEffectStartSeconds};
  const auto& positions = SudokuTable::Positions(line);
  for (std::size_t j = 0; j < positions.size(); ++j) {
    if (engine::Node* n = tile(table_->TileAt(positions[j])).node()) {
      tweens().color(*n, SudokuTile::kSolved, kEffectGreenSeconds).setOwner(*n);
      engine::Sequence pop = tweens().sequence();
      pop.append(tweens().scale(*n, 1.5f, kEffectGrowSeconds));
      pop.append(tweens().scale(*n, 1.0f, kEffectShrinkSeconds));
      pop.tween().setOwner(*n);
    }
    // No gap after the last tile: four tiles take 0.25 + 3 × 0.1 = 0.55 s, and the next step
    // starts while the last tile is still turning green.
    if (j + 1 < positions.size()) co_await engine::Wait{kEffectTileGap};
  }
  if (won) {
    Won();
    co_return;
  }
  // The same swap may have completed more lines: found one by one, for no move.
  if (auto next = table_->FollowUpCheck()) {
    SetRemainingText();
    handle(*next);
    // The run just started for the next line now has charge of the banner; restarting it here
    // would set it going in the middle of those effects.
    if (next->line >= 0) co_return;
  }
  // The banner was stopped for the effects; it goes on rather than stay cut off.
  if (!table_->ended()) sudokuHints_->RestartTextAnimation();
}

// The point's details can be read without a check, since a table exists only for a point that is
// set. The moves left are logged but do not change the stars.
void SlotController::Won() {
  HandyLogger::Reference().Log("Sudoku: square " + std::to_string(details_.pointDetails->levelId) +
                               " solved with " + std::to_string(table_->remainingMove()) +
                               " moves left");
  MiniGameResult result;
  result.starsClaimed = kStarsWon;
  result.starsBefore = 0;
  result.starTotal = kStarsWon;
  result.point = details_;
  result.puzzleType = PuzzleType::Suduko;
  Finish(result, WonAnimation());
}

engine::Routine SlotController::WonAnimation() {
  machineAnimation = "Won";
  sudokuHints_->StopTextAnimation();
  // A wave over the green grid, row by row in reading order, while the machine shuts.
  for (int row = 0; row < 4; ++row) {
    for (int g : SudokuTable::Positions(4 + row))
      if (engine::Node* n = tile(table_->TileAt(g)).node()) {
        engine::Sequence pop = tweens().sequence();
        pop.append(tweens().scale(*n, 1.2f, kEffectGrowSeconds));
        pop.append(tweens().scale(*n, 1.0f, kEffectShrinkSeconds));
        pop.tween().setOwner(*n);
      }
    co_await engine::Wait{kWonWaveGap};
  }
  // The four wave gaps have used 4 × 0.2 = 0.8 s, so this waits the other 1.2 s and the animation
  // lasts 2 s in all. Four gaps must not add up to more than kVictoryAfterSeconds, or the wait
  // turns negative.
  co_await engine::Wait{kVictoryAfterSeconds - 4 * kWonWaveGap};
}

engine::Routine SlotController::OutOfMoves() {
  machineAnimation = "OutOfMoves";
  HandyLogger::Reference().Log("Sudoku: the moves are spent; the tiles fall away");
  // Clears the tile in hand, so that no drag is carried into the fall.
  dragAndDrop_->draggedTile = -1;
  for (int row = 3; row >= 0; --row) {
    for (int g : SudokuTable::Positions(4 + row)) {
      if (engine::Node* n = tile(table_->TileAt(g)).node()) {
        // Stops the tile's running tweens first, as an unfinished move would pull against the
        // fall.
        tweens().killTarget(*n);
        tweens()
            .moveLocalY(*n, kFallHeight, kFallSeconds)
            .setEase(engine::Ease::InQuad)
            .setOwner(*n);
      }
      co_await engine::Wait{kTileGap};
    }
  }
  // The 16 tile gaps take 0.8 s, so the panel comes at 2 s. The last tile starts to fall at 0.75 s
  // and needs 1 s, so it is down 0.25 s before that.
  co_await engine::Wait{kOutOfMovesPanelSeconds};
  if (engine::Node* n = outOfMoves_.get()) {
    n->setActive(true);
    n->setAsLastSibling();
  }
}

}  // namespace kalvor
