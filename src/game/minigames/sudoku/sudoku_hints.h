#pragma once

// SudokuHints: the two hint buttons of the sudoku, its clue places and the
// scrolling clue banner. The letter hint puts one right letter in place (its
// check spends a move); the clue hint reveals one line's clue chosen at
// random. Neither spends an item. A solved line's clue is shown here too. The
// revealed flags are the table's; this shows them.

#include <array>
#include <string>
#include <vector>

#include "engine/loop/routine.h"
#include "engine/scene/node.h"

namespace kalvor {

class SlotController;

class SudokuHints {
 public:
  static constexpr double kRouletteFastStep = 0.1;
  static constexpr double kRouletteSlowStep = 0.2;
  static constexpr double kUnflashSeconds = 0.1;
  static constexpr double kPickFlashSeconds = 0.5;
  static constexpr double kPlaceGlideSeconds = 0.5;
  static constexpr double kClueFlashSeconds = 0.15;
  static constexpr double kClueStepSeconds = 0.1;
  static constexpr double kTurnGap = 0.15;
  static constexpr double kPanelAfterSeconds = 1.5;
  static constexpr int kBannerCycles = 4;

  static constexpr std::string_view kLetterHintText = "یک حرف (یک حرکت)";
  static constexpr std::string_view kClueHintText = "یک توضیح (رایگان)";
  static constexpr std::string_view kHiddenClue = "؟";

  // Builds the buttons, the banner and the panel under the board's root.
  explicit SudokuHints(SlotController& board);

  void LetterHintSelected();
  void ClueHintSelected();
  // A solved line's clue, by its clue index (-1 does nothing); the banner stays.
  void RevealHintForSolvedRowOrColumn(int index);
  // One clue in its place and in the banner: row 0-3 from the top, column 0-3
  // from the right (the order of columnHints).
  void HintRow(int rowNumber);
  void HintColumn(int columnNumber);
  std::vector<int> GetUnrevealedHintIndexes() const;
  void ShowHintPopup();
  void HideHintPopup();
  void StopTextAnimation();
  // Starts the banner's scrolling again from its start point.
  void RestartTextAnimation();

  bool hintRunning() const { return running_; }
  bool hintPopupShown() const;
  // What the banner and the clue places read (tests, look).
  std::string bannerText() const;
  std::string rowHintText(int row) const;
  std::string columnHintText(int column) const;
  // The banner's stay and start points (x, canvas units).
  static constexpr float kBannerStartX = 0;
  static constexpr float kBannerStayX = 1030;

 private:
  engine::Routine LetterHint();
  engine::Routine ClueHint();
  engine::Routine Banner(int generation);
  engine::Routine TurnTile(int index);
  void flash(int index, engine::Color colour, double seconds, double back);
  void setBanner(std::string text);
  void finish();
  static std::string RowName(int row);
  static std::string ColumnName(int column);

  SlotController& board_;
  engine::NodeRef letterButton_;
  engine::NodeRef clueButton_;
  engine::NodeRef strip_;
  engine::NodeRef scrollingHintText;
  engine::NodeRef hintPopup;
  std::array<engine::NodeRef, 4> rowHintTexts;
  std::array<engine::NodeRef, 4> columnHintTexts;  // rightmost column first
  bool running_ = false;
  int bannerGeneration_ = 0;
};

}  // namespace kalvor
