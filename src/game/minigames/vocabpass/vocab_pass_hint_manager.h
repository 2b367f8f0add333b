#pragma once

// VocabPass_HintManager: the hint panel of the VocabPass board. The letter
// hint reveals one hidden letter of the shown box for 125 coins (the last one
// turns the columns to the word); the word hint reveals the whole word for
// nothing. Found words and revealed letters are saved per map point, so a
// board left half-way resumes with them.

#include <string>
#include <vector>

#include "engine/loop/routine.h"
#include "engine/scene/geometry.h"
#include "game/records/progress_records.h"

namespace kalvor {

class VocabPassController;
class VP_Hint_ScrollManager;
struct VP_HintBox;
class Scroll_Manager;

class VocabPass_HintManager {
 public:
  static constexpr double kLoadDelaySeconds = 1.0;
  static constexpr double kMoveOnSeconds = 1.0;
  static constexpr double kTileGapSeconds = 0.1;
  static constexpr double kTileShrinkSeconds = 0.15;
  static constexpr double kTileGrowSeconds = 0.35;
  static constexpr engine::Color kRevealedTile{0, 1, 0, 1};

  explicit VocabPass_HintManager(VocabPassController& board);

  // The loading sequence (a frame after the board chose its level).
  engine::Routine Loading();

  void UseLetterHint();
  void UseVocabHint();
  void ShowNextHintBox();
  void ShowPreviousHintBox();
  void SetQuestionBoxSolved(const std::string& playerAnswer);
  void SetPuzzleSolved() { puzzleSolved = true; }
  void MoveColumnsToAnswerPosition(const std::string& answer);
  void RevealTiles(VP_HintBox& box, const std::string& answer, double startDelayTime);
  void CheckMachineSolvedBefore();
  void ShowUsedHint();

  // The record of this point as held now (a copy; stored through ProgressData).
  const VP_UsedHintsData& hintsData() const { return _hintsData; }

  std::vector<std::string> questions;
  std::vector<std::string> answers;
  bool puzzleSolved = false;
  bool loaded = false;

  // Loads the point's record and repairs what no longer fits the level (a
  // record of another level starts afresh; unknown words and positions go),
  // storing the repaired record at once.
  void LoadRecord();
  void SaveRecord();
  // Notes the shown box in the record; stores it when `store` is set.
  void NoteShownBox(bool store);
  // On a return, puts the row back on the box that was on show.
  void ResumeShownBox();

 private:
  // The box a hint goes to: the shown one, or the nearest unsolved; null
  // (and a log line) when every box is solved.
  VP_HintBox* TargetBox();
  engine::Routine WaitThenMoveQuestionBox();
  engine::Routine RevealRoutine(std::string answer, std::vector<int> positions, double delay,
                                std::string boxAnswer);
  void RevealTile(VP_HintBox& box, int position, const std::string& letter);
  bool withDescription() const;

  VocabPassController& board_;
  VP_UsedHintsData _hintsData;
};

}  // namespace kalvor
