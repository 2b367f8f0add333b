/*
 * Builds the hint buttons, the clue panel and the moving banner, and plays both hints as routines
 * spread over many frames. A button handler checks that a hint may start, sets running_ and
 * launches the routine; the routine takes a plan from the table, animates it and calls finish() on
 * each way out, or both buttons would stay dead. The banner has its own routine, which ends once
 * bannerGeneration_ no longer matches the number it was launched with. Texts come from the table's
 * clues, and line numbers are converted to row or column numbers on the way.
 */
#include "game/minigames/sudoku/sudoku_hints.h"

#include "engine/persian_digits.h"
#include "engine/scene/hit_shape.h"
#include "game/core/handy_logger.h"
#include "game/core/notification_center.h"
#include "game/minigames/sudoku/slot_controller.h"
#include "game/minigames/sudoku/sudoku_drag_and_drop_manager.h"
#include "game/shell/sound_manager.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Vec2;

// Layout (canvas units, y up): the clue strip across the screen above the
// machine, the two buttons at the bottom, the clue panel over the board.
constexpr float kStripY = 1500;
constexpr Vec2 kStripSize{1080, 130};
constexpr float kBannerFontSize = 50;
constexpr Vec2 kButtonSize{460, 150};
constexpr Vec2 kLetterButtonPosition{780, 150};  // reading starts on the right
constexpr Vec2 kClueButtonPosition{300, 150};
constexpr float kButtonFontSize = 40;
constexpr Vec2 kPanelSize{980, 1240};
constexpr Vec2 kPanelPosition{540, 960};
constexpr float kPanelLineWidth = 860;
constexpr float kPanelFontSize = 40;
constexpr float kPanelFirstLine = 380;
// Rows stand at 380, 284, 188 and 92. Columns continue the same count from 4 with 30 more units of
// gap, at -34, -130, -226 and -322.
constexpr float kPanelLinePitch = 96;
constexpr Vec2 kCloseSize{360, 120};

constexpr std::string_view kFirstBanner =
    "سطرها از راست به چپ و ستون‌ها "
    "از بالا به پایین خوانده می‌شوند";
constexpr std::string_view kPanelTitle = "توضیح سطرها و ستون‌ها";
constexpr std::string_view kClose = "بستن";

}  // namespace

SudokuHints::SudokuHints(SlotController& board) : board_(board) {
  engine::Node& r = board_.root();
  auto& strip = ui::button(r, "SdClueStrip", "SdClueStrip", kStripSize, {540, kStripY});
  board_.onTap(strip, [this](const engine::PointerEventData&) { ShowHintPopup(); });
  strip_ = &strip;
  // The banner hangs from a holder at the strip's height whose x is the canvas's.
  engine::Node& holder = r.createChild("SdClueBanner");
  holder.setPosition({0, kStripY});
  scrollingHintText = &ui::label(holder, "SdClueText", kFirstBanner, {kBannerStayX, 0},
                                 {kBannerFontSize, ui::kIvory, 0, true, engine::TextAlign::Center});

  const ui::LabelStyle buttonStyle{kButtonFontSize, ui::kWhite, 420, true,
                                   engine::TextAlign::Center};
  auto& letter = ui::button(r, "SdLetterHint", "SdHintButton_Letter", kButtonSize,
                            kLetterButtonPosition, kLetterHintText, buttonStyle);
  board_.onTap(letter, [this](const engine::PointerEventData&) { LetterHintSelected(); });
  letterButton_ = &letter;
  auto& clue = ui::button(r, "SdClueHint", "SdHintButton_Clue", kButtonSize, kClueButtonPosition,
                          kClueHintText, buttonStyle);
  board_.onTap(clue, [this](const engine::PointerEventData&) { ClueHintSelected(); });
  clueButton_ = &clue;

  engine::Node& popup = r.createChild("SdHintPanel");
  ui::screenFill(popup, "Dim", engine::Color{0, 0, 0, 0.6f}, true);
  engine::Node& panel = ui::picture(popup, "Panel", "SdPanel", kPanelSize, kPanelPosition);
  ui::label(panel, "Title", kPanelTitle, {0, 520},
            {56, ui::kGoldLight, 900, true, engine::TextAlign::Center});
  const ui::LabelStyle lineStyle{kPanelFontSize, ui::kIvory, kPanelLineWidth, false,
                                 engine::TextAlign::Right};
  for (int i = 0; i < 4; ++i) {
    rowHintTexts[static_cast<std::size_t>(i)] = &ui::label(
        panel, "SdRowClue" + std::to_string(i), RowName(i) + ": " + std::string(kHiddenClue),
        {0, kPanelFirstLine - kPanelLinePitch * static_cast<float>(i)}, lineStyle);
    columnHintTexts[static_cast<std::size_t>(i)] = &ui::label(
        panel, "SdColumnClue" + std::to_string(i), ColumnName(i) + ": " + std::string(kHiddenClue),
        {0, kPanelFirstLine - kPanelLinePitch * static_cast<float>(i + 4) - 30}, lineStyle);
  }
  auto& close = ui::button(panel, "SdHintPanelClose", "SdHintButton", kCloseSize, {0, -500}, kClose,
                           {46, ui::kWhite, 320, true, engine::TextAlign::Center});
  board_.onTap(close, [this](const engine::PointerEventData&) { HideHintPopup(); });
  popup.setActive(false);
  hintPopup = &popup;

  board_.Launch(Banner(++bannerGeneration_));
}

std::string SudokuHints::RowName(int row) { return "سطر " + engine::persianNumber(row + 1); }
std::string SudokuHints::ColumnName(int column) {
  return "ستون " + engine::persianNumber(column + 1);
}

bool SudokuHints::hintPopupShown() const {
  const engine::Node* n = hintPopup.get();
  return n && n->activeSelf();
}

std::string SudokuHints::bannerText() const { return ui::labelText(scrollingHintText); }
std::string SudokuHints::rowHintText(int row) const {
  return ui::labelText(rowHintTexts[static_cast<std::size_t>(row)]);
}
std::string SudokuHints::columnHintText(int column) const {
  return ui::labelText(columnHintTexts[static_cast<std::size_t>(column)]);
}

// Without a table the list is empty, which ClueHintSelected treats as nothing left to reveal.
std::vector<int> SudokuHints::GetUnrevealedHintIndexes() const {
  return board_.table() ? board_.table()->GetUnrevealedHintIndexes() : std::vector<int>{};
}

void SudokuHints::RevealHintForSolvedRowOrColumn(int index) {
  const SudokuTable* table = board_.table();
  if (!table || index < 0 || index >= SudokuTable::kLineCount) return;
  const std::string& clue = table->ClueOf(SudokuTable::LineOfClueIndex(index));
  if (index >= 4) {
    if (engine::Node* n = rowHintTexts[static_cast<std::size_t>(index - 4)].get())
      ui::setLabelText(*n, RowName(index - 4) + ": " + clue);
  } else if (engine::Node* n = columnHintTexts[static_cast<std::size_t>(index)].get()) {
    ui::setLabelText(*n, ColumnName(index) + ": " + clue);
  }
}

void SudokuHints::HintRow(int rowNumber) {
  const SudokuTable* table = board_.table();
  if (!table || rowNumber < 0 || rowNumber > 3) return;
  const std::string text = RowName(rowNumber) + ": " + table->ClueOf(4 + rowNumber);
  if (engine::Node* n = rowHintTexts[static_cast<std::size_t>(rowNumber)].get())
    ui::setLabelText(*n, text);
  setBanner(text);
}

void SudokuHints::HintColumn(int columnNumber) {
  const SudokuTable* table = board_.table();
  if (!table || columnNumber < 0 || columnNumber > 3) return;
  // columnNumber counts from the right, as columnHints do: line 3 - columnNumber.
  const std::string text = ColumnName(columnNumber) + ": " + table->ClueOf(3 - columnNumber);
  if (engine::Node* n = columnHintTexts[static_cast<std::size_t>(columnNumber)].get())
    ui::setLabelText(*n, text);
  setBanner(text);
}

void SudokuHints::setBanner(std::string text) {
  engine::Node* n = scrollingHintText.get();
  if (!n) return;
  // Shown at once where it is read, whatever the scrolling was doing.
  StopTextAnimation();
  ui::setLabelText(*n, text);
  // Half the width is taken off so that the right edge rests at 1030 whatever the length: a text
  // 600 wide is placed at 730. The width has to be read after the new text is set.
  n->setPosition({kBannerStayX - n->size().x / 2, 0});
}

void SudokuHints::ShowHintPopup() {
  if (engine::Node* n = hintPopup.get()) {
    n->setActive(true);
    n->setAsLastSibling();
  }
}

void SudokuHints::HideHintPopup() {
  if (engine::Node* n = hintPopup.get()) n->setActive(false);
  RestartTextAnimation();
}

void SudokuHints::RestartTextAnimation() {
  // Stopping raises the counter and the launch raises it again: from 1 it goes to 2 and then 3, so
  // the old routine finds a mismatch and only the new one, holding 3, goes on.
  StopTextAnimation();
  board_.Launch(Banner(++bannerGeneration_));
}

// Both steps are needed: killing the tween halts a glide in progress, while the new generation
// ends a routine that is sitting in a wait and has no tween to kill.
void SudokuHints::StopTextAnimation() {
  ++bannerGeneration_;
  if (engine::Node* n = scrollingHintText.get()) board_.tweens().killTarget(*n);
}

// Slides the text in from the left, holds it for 3 s, then runs kBannerCycles rounds of leaving to
// the right and coming in again. For a text 600 wide, in is -300, stay is 730 and the exit point
// is 1630. The generation is compared again after the waits, since setBanner or a restart may have
// taken the label over meanwhile; going on would move a text this routine no longer owns.
engine::Routine SudokuHints::Banner(int generation) {
  co_await engine::NextFrame{};
  engine::Node* n = scrollingHintText.get();
  if (!n || generation != bannerGeneration_) co_return;
  auto& t = board_.tweens();
  const float w = n->size().x;
  const float in = kBannerStartX - w / 2;
  const float stay = kBannerStayX - w / 2;
  n->setPosition({in, 0});
  co_await t.moveLocalX(*n, stay, 1.0).setOwner(*n);
  if (generation != bannerGeneration_) co_return;
  co_await engine::Wait{3.0};
  for (int cycle = 0; cycle < kBannerCycles; ++cycle) {
    if (generation != bannerGeneration_ || !scrollingHintText.get()) co_return;
    co_await t.moveLocalX(*n, kBannerStayX + w, 3.0).setOwner(*n);
    if (generation != bannerGeneration_) co_return;
    n->setPosition({in, 0});
    co_await t.moveLocalX(*n, stay, 1.0).setOwner(*n);
    if (generation != bannerGeneration_) co_return;
    if (cycle + 1 < kBannerCycles) co_await engine::Wait{1.0};
  }
  // After the last round the text is parked off the left edge, so the strip ends up empty.
  if (generation == bannerGeneration_) n->setPosition({in, 0});
}

// Colours a tile and brings it back to its rest colour. Whether the tile is solved is read when
// the flash starts, so a tile solved during the flash still fades to the old rest colour. The
// sequence belongs to the node.
void SudokuHints::flash(int index, engine::Color colour, double seconds, double back) {
  engine::Node* n = board_.tile(index).node();
  const SudokuTable* table = board_.table();
  if (!n || !table) return;
  const bool solved = table->tiles()[static_cast<std::size_t>(index)].solved;
  auto& t = board_.tweens();
  engine::Sequence s = t.sequence();
  s.append(t.color(*n, colour, seconds));
  s.append(t.color(*n, SudokuTile::RestColor(solved), back));
  s.tween().setOwner(*n);
}

// ---- the letter hint

void SudokuHints::LetterHintSelected() {
  if (running_ || !board_.Playable()) return;
  int unsolved = 0;
  for (const auto& tile : board_.table()->tiles()) unsolved += tile.solved ? 0 : 1;
  // The same limit as in PlanLetterHint, tested here so that running_ is not set for a hint that
  // cannot be planned.
  if (unsolved < 3) {
    HandyLogger::Reference().Log("Sudoku: fewer than three tiles are unsolved; no letter hint");
    return;
  }
  running_ = true;
  board_.Launch(LetterHint());
}

// Plans first, plays the roulette and the two picks, and only then changes the table, so the tiles
// stay in their places while the lights run. The table reference is held across the waits, so the
// table must outlive the routine.
engine::Routine SudokuHints::LetterHint() {
  SudokuTable& table = *board_.table();
  // No swap while the roulette runs: it would move the tiles it points at.
  SudokuDragAndDropManager& drag = board_.dragAndDrop();
  // Drops the player's selection. If a finger still holds that tile, EndDrag sees that it is no
  // longer selected and sends it to the place the table then gives.
  if (drag.draggedTile >= 0) {
    board_.RestTile(drag.draggedTile, SudokuDragAndDropManager::kUnselectSeconds);
    drag.draggedTile = -1;
  }
  const auto plan = table.PlanLetterHint();
  if (!plan) {
    finish();
    co_return;
  }
  // The first half runs fast and the rest slowly: with 16 unsolved tiles the plan has 15 entries,
  // so 7 steps of 0.1 s and 8 of 0.2 s, 2.3 s in all.
  const std::size_t half = plan->roulette.size() / 2;
  for (std::size_t i = 0; i < plan->roulette.size(); ++i) {
    const double step = i < half ? kRouletteFastStep : kRouletteSlowStep;
    flash(plan->roulette[i], SudokuTile::kLetterHintFlash, step, kUnflashSeconds);
    board_.sound().PlaySudokoHintLetterSound();
    co_await engine::Wait{step};
  }
  // The first pick is only a feint; the place of the second, chosen, is the one that gets its
  // right letter.
  for (int pick : {plan->firstPick, plan->chosen}) {
    flash(pick, SudokuTile::kLetterHintFlash, kPickFlashSeconds, kUnflashSeconds);
    board_.sound().PlaySudokoHintLetterSound();
    co_await engine::Wait{kPickFlashSeconds};
  }
  co_await engine::Wait{kUnflashSeconds};
  if (plan->source < 0) {
    HandyLogger::Reference().Log("Sudoku: no unsolved tile holds the letter the hint wants");
    finish();
    co_return;
  }
  // Both places are read before ApplyLetterHint exchanges them; read later, each glide would aim
  // at the place its tile is leaving. If source and chosen are the same tile, the places are
  // equal.
  const int chosenPlace = table.tiles()[static_cast<std::size_t>(plan->chosen)].gridPosition;
  const int sourcePlace = table.tiles()[static_cast<std::size_t>(plan->source)].gridPosition;
  // Refused if the table stopped being playable during the roulette; nothing has moved yet, so
  // ending here is enough.
  if (!table.ApplyLetterHint(*plan)) {
    finish();
    co_return;
  }
  auto& t = board_.tweens();
  if (engine::Node* n = board_.tile(plan->chosen).node())
    t.moveLocal(*n, SlotController::CellPosition(sourcePlace), kPlaceGlideSeconds).setOwner(*n);
  if (engine::Node* n = board_.tile(plan->source).node()) {
    t.moveLocal(*n, SlotController::CellPosition(chosenPlace), kPlaceGlideSeconds).setOwner(*n);
    t.color(*n, SudokuTile::kSolved, kPlaceGlideSeconds).setOwner(*n);
  }
  co_await engine::Wait{kPlaceGlideSeconds};
  // Cleared before the notification, so that listeners find no hint running. The check is the same
  // one a player's swap asks for.
  finish();
  NotificationCenter::DefaultCenter().PostNotification(&board_,
                                                       NotificationsName::CheckForCorrectAnswer);
}

void SudokuHints::finish() { running_ = false; }

// ---- the clue hint

void SudokuHints::ClueHintSelected() {
  // Both hints share running_, so neither can start while the other plays.
  if (running_ || !board_.Playable()) return;
  if (GetUnrevealedHintIndexes().empty()) return;
  running_ = true;
  board_.Launch(ClueHint());
}

// Reveals one clue. PlanClueHint marks the line as revealed at once, and its text goes into the
// panel and the banner before the lights start; the roulette, the tile turns and the panel that
// follow are only show.
engine::Routine SudokuHints::ClueHint() {
  co_await engine::NextFrame{};
  SudokuTable& table = *board_.table();
  const auto plan = table.PlanClueHint();
  if (!plan) {
    finish();
    co_return;
  }
  StopTextAnimation();
  if (SudokuTable::IsRow(plan->line))
    HintRow(plan->line - 4);
  else
    HintColumn(3 - plan->line);
  // Each line is shown by its first tile. A flash takes 0.15 s each way but the next starts after
  // 0.1 s, so neighbouring flashes overlap.
  for (int line : plan->roulette) {
    flash(table.TileAt(SudokuTable::Positions(line)[0]), SudokuTile::kClueHintFlash,
          kClueFlashSeconds, kClueFlashSeconds);
    board_.sound().PlaySudokoHintDescriptionSound();
    co_await engine::Wait{kClueStepSeconds};
  }
  board_.sound().PlayVocabDoorHintCategorySound();
  for (int g : SudokuTable::Positions(plan->line)) {
    // Launched without waiting, so the four turns overlap as a wave. A turn takes 1.7 s and the
    // last one starts at 0.45 s, ending at 2.15 s; the panel opens after 4 x 0.15 + 1.5 = 2.1 s,
    // just as the wave ends.
    board_.Launch(TurnTile(table.TileAt(g)));
    co_await engine::Wait{kTurnGap};
  }
  co_await engine::Wait{kPanelAfterSeconds};
  finish();
  ShowHintPopup();
  RestartTextAnimation();
}

// Turns the tile once enlarged, colours it, then turns it again at normal size. Each step waits
// for the one before, and the scale ends at 1.
engine::Routine SudokuHints::TurnTile(int index) {
  engine::Node* n = board_.tile(index).node();
  if (!n) co_return;
  auto& t = board_.tweens();
  // A turn about the upright axis, drawn flat: the width closes and opens again.
  co_await t.scale(*n, 1.25f, 0.2).setOwner(*n);
  co_await t.scale(*n, Vec2{0, 1.25f}, 0.2).setOwner(*n);
  co_await t.scale(*n, Vec2{1.25f, 1.25f}, 0.2).setOwner(*n);
  co_await t.color(*n, SudokuTile::kClueHintFlash, 0.25).setOwner(*n);
  co_await t.scale(*n, 1.0f, 0.2).setOwner(*n);
  co_await t.scale(*n, Vec2{0, 1}, 0.2).setOwner(*n);
  co_await t.scale(*n, Vec2{1, 1}, 0.2).setOwner(*n);
  const SudokuTable* table = board_.table();
  // Read at the end of the turn, so that a tile solved meanwhile gets the solved colour.
  const bool solved = table && table->tiles()[static_cast<std::size_t>(index)].solved;
  co_await t.color(*n, SudokuTile::RestColor(solved), 0.25).setOwner(*n);
}

}  // namespace kalvor
