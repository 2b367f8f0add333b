/*
 * Sells and shows hints for the letter machine and carries the player's progress across sessions.
 * The manager works on its own copy of the saved record: found words, revealed letter positions
 * per word and the word on view. LoadRecord fills and repairs that copy and has to run before
 * Loading, whose later steps index words by the stored positions. Loading then builds the row of
 * boxes, replays the record onto it and opens the hint methods. From there a hint or a found word
 * changes the record, the row and sometimes the columns, and SaveRecord writes the copy back.
 */
#include "game/minigames/vocabpass/vocab_pass_hint_manager.h"

#include <algorithm>
#include <set>

#include "engine/analytics.h"
#include "engine/utf8.h"
#include "game/core/analytics_ids.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/randomizer.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/vocabpass/vocab_pass_controller.h"
#include "game/minigames/vocabpass/vp_hint_scroll_manager.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/play_step.h"
#include "game/records/progress_data.h"
#include "game/shell/sound_manager.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {

namespace {

std::vector<int> fullList(int length) {
  std::vector<int> all;
  for (int i = 0; i < length; ++i) all.push_back(i);
  return all;
}

// Counts letters, not bytes, so that lengths agree with indexes into letterTexts: a four-letter
// word with one two-byte letter gives 4, where size() gives 5.
int letterCount(const std::string& word) {
  return static_cast<int>(engine::utf8::letterTexts(word).size());
}

}  // namespace

VocabPass_HintManager::VocabPass_HintManager(VocabPassController& board) : board_(board) {}

bool VocabPass_HintManager::withDescription() const { return board_.withClues(); }

// Needs board_.answers to hold the level's whole word list. CheckMachineSolvedBefore takes found
// words out of that list, so a call after it would drop those words here as unknown.
void VocabPass_HintManager::LoadRecord() {
  ProgressData& progress = *refs().progressManager;
  if (!board_.details.isSet()) return;
  _hintsData = progress.LoadVpUsedHintsData();
  const PointInformation& info = *board_.details.pointInformation;
  const int levelId = board_.details.pointDetails->levelId;
  const std::string where =
      "map " + std::to_string(info.mapId) + " point " + std::to_string(info.pointId);
  bool changed = false;
  if (_hintsData.LevelID != levelId) {
    // The level choice fell back to another level: the old found words and
    // hints belong to a level this point no longer plays.
    HandyLogger::Reference().Log("VocabPass: the saved record of " + where + " names level " +
                                 std::to_string(_hintsData.LevelID) + ", the point plays level " +
                                 std::to_string(levelId) + "; the record starts afresh");
    _hintsData = VP_UsedHintsData{};
    _hintsData.MapId = info.mapId;
    _hintsData.PointId = info.pointId;
    _hintsData.LevelID = levelId;
    changed = true;
  }
  // Words and positions that no longer fit the level (changed content) go.
  const std::vector<std::string>& words = board_.answers;
  auto isWord = [&](const std::string& w) {
    return std::find(words.begin(), words.end(), w) != words.end();
  };
  std::vector<std::string> found;
  for (const std::string& w : _hintsData.FoundVocabs) {
    // A duplicate would count twice towards the words needed, since CheckMachineSolvedBefore goes
    // by the length of this list.
    if (!isWord(w) || std::find(found.begin(), found.end(), w) != found.end()) {
      changed = true;
      continue;
    }
    found.push_back(w);
  }
  _hintsData.FoundVocabs = std::move(found);
  for (auto it = _hintsData.UsedHintIndexes.begin(); it != _hintsData.UsedHintIndexes.end();) {
    if (!isWord(it->first)) {
      it = _hintsData.UsedHintIndexes.erase(it);
      changed = true;
      continue;
    }
    const int length = letterCount(it->first);
    std::vector<int> kept;
    // Later code indexes letters by these positions without a check and takes the list's size as
    // the number of letters revealed. For a four-letter word, {1, 1, 4} is cut to {1}: the second
    // 1 is a duplicate and 4 is past the end.
    for (int p : it->second)
      if (p >= 0 && p < length && std::find(kept.begin(), kept.end(), p) == kept.end())
        kept.push_back(p);
    if (kept.size() != it->second.size()) changed = true;
    it->second = std::move(kept);
    ++it;
  }
  if (changed) {
    HandyLogger::Reference().Log("VocabPass: repaired the saved record of " + where);
    SaveRecord();
  }
}

void VocabPass_HintManager::SaveRecord() {
  ProgressData& progress = *refs().progressManager;
  if (!board_.details.isSet()) return;
  // The progress list is read afresh at each load: the board keeps its own
  // copy and writes it into the entry of its point just before storing.
  VP_UsedHintsData& entry = progress.LoadVpUsedHintsData();
  if (entry.MapId != _hintsData.MapId || entry.PointId != _hintsData.PointId) {
    HandyLogger::Reference().Log(
        "VocabPass: the loaded point is not this board's; the record is not saved");
    return;
  }
  entry = _hintsData;
  progress.SaveVPUsedHintData(entry);
}

// The order matters. The row is built from the full answer list before found words are removed
// from it, and `loaded` stays false through the delay so that both hint methods refuse to run.
// ResumeShownBox comes before CheckMachineSolvedBefore because the latter places solved boxes
// relative to the box on view.
engine::Routine VocabPass_HintManager::Loading() {
  co_await engine::NextFrame{};
  VP_Hint_ScrollManager& row = *board_.vpHintScrollManager;
  answers = board_.answers;
  questions.clear();
  const bool clues = withDescription();
  if (clues)
    for (const auto& v : board_.vocabPassData.possibleVocabs) questions.push_back(v.description);
  row.CreateQuestionBoxes(clues, questions, answers, board_.answerNeedToPassLevel,
                          board_.vocabPassData.possibleVocabs);
  row.InitialRow();
  board_.SetRemainingText(board_.answerNeedToPassLevel);
  // Runs beside this routine, so its wait does not add to the one below. The board is passed as a
  // parameter, which the coroutine frame copies; a capture would die with the temporary lambda.
  board_.Launch([](VocabPassController* b) -> engine::Routine {
    co_await engine::Wait{VP_Hint_ScrollManager::kRowReadySeconds};
    b->vpHintScrollManager->RowReady();
  }(&board_));
  co_await engine::Wait{kLoadDelaySeconds};
  loaded = true;
  ShowUsedHint();
  ResumeShownBox();
  CheckMachineSolvedBefore();
}

void VocabPass_HintManager::ResumeShownBox() {
  const std::string& shown = _hintsData.ShownVocab;
  if (shown.empty()) return;
  const auto& found = _hintsData.FoundVocabs;
  if (std::find(found.begin(), found.end(), shown) != found.end()) return;
  VP_Hint_ScrollManager& row = *board_.vpHintScrollManager;
  VP_HintBox* box = row.GetSolvedHintBox(shown);
  if (!box) return;
  // Marked in progress, the box stays the one the row settles on, even when
  // found words are moved beside it.
  const int index = row.GetHintBoxIndex(box);
  row.MoveToBoxPosition(index);
  row.SetBoxAsInProgress(index);
}

// Remembers the word of the active box for ResumeShownBox. An unchanged word causes no write; with
// `store` false the change waits in the copy until the next SaveRecord.
void VocabPass_HintManager::NoteShownBox(bool store) {
  const VP_HintBox* box = board_.vpHintScrollManager->GetActiveHintBox();
  if (!box || box->reservedAnswer == _hintsData.ShownVocab) return;
  _hintsData.ShownVocab = box->reservedAnswer;
  if (store) SaveRecord();
}

void VocabPass_HintManager::ShowUsedHint() {
  for (const auto& [word, positions] : _hintsData.UsedHintIndexes) {
    // Fully revealed words are passed over; those that were also found get their letters from
    // CheckMachineSolvedBefore.
    if (static_cast<int>(positions.size()) == letterCount(word)) continue;
    if (VP_HintBox* box = board_.vpHintScrollManager->GetSolvedHintBox(word)) {
      const auto letters = engine::utf8::letterTexts(word);
      for (int p : positions) RevealTile(*box, p, letters[static_cast<std::size_t>(p)]);
    }
  }
}

// Replays the found words onto a fresh board. The count is compared with the full requirement
// before the loop lowers it: with 5 needed and 3 found, the loop leaves 2 to find, while 5 found
// goes straight to LevelSolvedBefore. Meant for one run per load, as a second would subtract the
// same words again.
void VocabPass_HintManager::CheckMachineSolvedBefore() {
  VP_Hint_ScrollManager& row = *board_.vpHintScrollManager;
  if (static_cast<int>(_hintsData.FoundVocabs.size()) >= board_.answerNeedToPassLevel) {
    HandyLogger::Reference().Log("Solved Or All hints used before!!!");
    board_.LevelSolvedBefore();
    return;
  }
  for (const std::string& word : _hintsData.FoundVocabs) {
    if (board_.answerNeedToPassLevel > 0) --board_.answerNeedToPassLevel;
    board_.SetRemainingText(board_.answerNeedToPassLevel);
    auto& list = board_.answers;
    list.erase(std::remove(list.begin(), list.end(), word), list.end());
    board_.foundBefore.push_back(word);
    // Read anew for each word, because the reorder that ends a pass can shift the boxes.
    const int shown = row.GetActiveHintBoxIndex();
    VP_HintBox* box = row.GetSolvedHintBox(word);
    if (!box) continue;
    const int index = row.GetHintBoxIndex(box);
    row.SetBoxAsSolved(index);
    RevealTiles(*box, word, 0);
    if (!withDescription() && index != shown) row.ChangeBoxSortOrderToLastSolved(index, shown);
  }
  board_.Launch(WaitThenMoveQuestionBox());
}

// Picks the box a hint applies to, and may scroll the row to do so: when the active box is solved,
// the nearest unsolved one takes its place. Callers must handle null.
VP_HintBox* VocabPass_HintManager::TargetBox() {
  VP_Hint_ScrollManager& row = *board_.vpHintScrollManager;
  VP_HintBox* box = row.GetActiveHintBox();
  if (box && box->solved) {
    row.MoveToBoxPosition(row.FindNearestUnsolvedBox());
    box = row.GetActiveHintBox();
  }
  if (box && box->solved) {
    // Every box is solved: nothing is left to reveal and nothing is spent.
    HandyLogger::Reference().Log("All hints used before!!!");
    return nullptr;
  }
  return box;
}

void VocabPass_HintManager::UseLetterHint() {
  if (puzzleSolved || !loaded) return;
  VP_HintBox* box = TargetBox();
  if (!box) return;
  const std::string word = box->reservedAnswer;
  const auto letters = engine::utf8::letterTexts(word);
  const int length = static_cast<int>(letters.size());
  if (length == 0) return;
  int position = 0;
  // A lookup with find adds no entry, so an attempt that is not paid for leaves the record as it
  // was.
  auto found = _hintsData.UsedHintIndexes.find(word);
  if (found != _hintsData.UsedHintIndexes.end() &&
      static_cast<int>(found->second.size()) >= length) {
    HandyLogger::Reference().Log("All hints used before!!!");
    return;
  }
  {
    // The coins and the letter they buy: one commit, or neither.
    const VP_UsedHintsData before = _hintsData;
    PlayStep step("letter hint");
    // Paid only when a letter will show; too few coins open the coin notice.
    if (!ItemManager::PayOrNotice(VocabPassController::kLetterHintPrice, "VocabPass",
                                  board_.showCoinRefill))
      return;
    if (found != _hintsData.UsedHintIndexes.end()) {
      position = Randomizer::GetRandomInt(0, length, found->second);
      found->second.push_back(position);
    } else {
      position = Randomizer::GetRandomInt(0, length);
      _hintsData.UsedHintIndexes[word] = {position};
    }
    ++_hintsData.TotalUsedHintsLetter;
    SaveRecord();
    // If the commit fails, the in-memory record goes back too; otherwise a later SaveRecord would
    // store a letter that was not paid for. The tile is revealed after this point for the same
    // reason.
    if (!step.Commit()) {
      _hintsData = before;
      return;
    }
  }
  RevealTile(*box, position, letters[static_cast<std::size_t>(position)]);
  board_.sound().PlayVocabPassHintLetter();
  // The last missing letter also solves the word on the machine: for a three-letter word with two
  // positions known, this purchase makes the size 3 and the columns turn to spell it.
  if (static_cast<int>(_hintsData.UsedHintIndexes[word].size()) >= length)
    MoveColumnsToAnswerPosition(word);
  TellTutorial(tutorial::HintUsed{});
  if (board_.details.isSet()) {
    const PointDetails& d = *board_.details.pointDetails;
    board_.services().analytics->designEvent("Hint_VocabPass:Level_" +
                                             AnalyticsIds::Number(d.levelNumber) + "_Id_" +
                                             AnalyticsIds::Number(d.levelId));
  }
}

// Reveals the whole word and turns the columns to it; no coins are taken in this method. The
// stored list becomes complete, {0, 1, 2, 3} for four letters, so a later letter hint on the same
// word stops before paying.
void VocabPass_HintManager::UseVocabHint() {
  if (puzzleSolved || !loaded) return;
  VP_HintBox* box = TargetBox();
  if (!box) return;
  const std::string word = box->reservedAnswer;
  const auto letters = engine::utf8::letterTexts(word);
  const int length = static_cast<int>(letters.size());
  for (int i = 0; i < length && i < board_.contentColumnSize; ++i)
    RevealTile(*box, i, letters[static_cast<std::size_t>(i)]);
  MoveColumnsToAnswerPosition(word);
  ++_hintsData.TotalUsedHintsVocab;
  _hintsData.UsedHintIndexes[word] = fullList(length);
  SaveRecord();
}

void VocabPass_HintManager::ShowNextHintBox() {
  HandyLogger::Reference().Log(std::string("Level have description : ") +
                               (withDescription() ? "True" : "False"));
  board_.vpHintScrollManager->MoveToNextBoxPosition(withDescription());
  NoteShownBox(true);
}

void VocabPass_HintManager::ShowPreviousHintBox() {
  board_.vpHintScrollManager->MoveToPreviousBoxPosition(withDescription());
  NoteShownBox(true);
}

// Records a newly found word and marks its box. It displays answerNeedToPassLevel without lowering
// it, so the caller must have done that already. With clues the row moves to the solved box;
// without them the box is moved within the row instead.
void VocabPass_HintManager::SetQuestionBoxSolved(const std::string& playerAnswer) {
  VP_Hint_ScrollManager& row = *board_.vpHintScrollManager;
  _hintsData.FoundVocabs.push_back(playerAnswer);
  const int length = letterCount(playerAnswer);
  // Completes the list of a word that had hints; a word found without any gets no entry.
  if (_hintsData.UsedHintIndexes.count(playerAnswer)) {
    if (VP_HintBox* box = row.GetSolvedHintBox(playerAnswer))
      row.MoveToBoxPosition(row.GetHintBoxIndex(box));
    _hintsData.UsedHintIndexes[playerAnswer] = fullList(length);
  }
  VP_HintBox* box = row.GetSolvedHintBox(playerAnswer);
  if (box) {
    const int index = row.GetHintBoxIndex(box);
    if (withDescription()) {
      row.MoveToBoxPosition(index);
      board_.SetRemainingText(board_.answerNeedToPassLevel);
      row.SetBoxAsSolved(index);
      RevealTiles(*box, playerAnswer, 0);
    } else {
      const int shown = row.GetActiveHintBoxIndex();
      board_.SetRemainingText(board_.answerNeedToPassLevel);
      row.SetBoxAsSolved(index);
      RevealTiles(*box, playerAnswer, 0);
      // Comes last because it can move boxes, after which `box` and `index` may no longer refer to
      // this word.
      if (index != shown) row.ChangeBoxSortOrderToLastSolved(index, shown);
    }
  }
  board_.Launch(WaitThenMoveQuestionBox());
  SaveRecord();
}

// Column i takes letter i, and columns beyond the word go to position 0: with five columns and a
// three-letter word, columns 3 and 4 do. A negative tile index is also raised to 0. The
// notification then asks for the centre line to be checked.
void VocabPass_HintManager::MoveColumnsToAnswerPosition(const std::string& answer) {
  const auto letters = engine::utf8::letterTexts(answer);
  for (std::size_t i = 0; i < board_.scroll_Managers.size(); ++i) {
    Scroll_Manager& column = *board_.scroll_Managers[i];
    if (i < letters.size()) {
      column.MoveToAnswerPosition(std::max(column.GetTileIndexPosByCharacter(letters[i]), 0));
    } else {
      column.MoveToAnswerPosition(0);
    }
  }
  NotificationCenter::DefaultCenter().PostNotification(this,
                                                       NotificationsName::CheckForCorrectAnswer);
}

// Limits the positions to the word, the columns and the box's tiles: 6 letters, 5 columns and 4
// tiles give 0 to 3. The routine receives the box's word rather than the box, which may move
// before it runs.
void VocabPass_HintManager::RevealTiles(VP_HintBox& box, const std::string& answer,
                                        double startDelayTime) {
  const int length = std::min(letterCount(answer), board_.contentColumnSize);
  std::vector<int> positions;
  for (int i = 0; i < length && i < static_cast<int>(box.hintTiles.size()); ++i)
    positions.push_back(i);
  board_.Launch(RevealRoutine(answer, positions, startDelayTime, box.reservedAnswer));
}

// Parameters are taken by value because the routine outlives its caller's references. Even with no
// delay it gives up one frame, so a reorder made right after RevealTiles is finished before the
// first lookup.
engine::Routine VocabPass_HintManager::RevealRoutine(std::string answer, std::vector<int> positions,
                                                     double delay, std::string boxAnswer) {
  if (delay > 0)
    co_await engine::Wait{delay};
  else
    co_await engine::NextFrame{};
  const auto letters = engine::utf8::letterTexts(answer);
  for (int p : positions) {
    // Boxes move within the row's list: find the box afresh each time.
    VP_HintBox* box = board_.vpHintScrollManager->GetSolvedHintBox(boxAnswer);
    if (!box) co_return;
    if (p < static_cast<int>(letters.size()))
      RevealTile(*box, p, letters[static_cast<std::size_t>(p)]);
    co_await engine::Wait{kTileGapSeconds};
  }
}

void VocabPass_HintManager::RevealTile(VP_HintBox& box, int position, const std::string& letter) {
  if (position < 0 || position >= static_cast<int>(box.hintTiles.size())) return;
  VP_HintTIle& tile = box.hintTiles[static_cast<std::size_t>(position)];
  engine::Node* back = tile.backGroundImage.get();
  if (!back) return;
  const bool again = tile.revealed;
  tile.revealed = true;
  if (engine::Node* l = tile.letterImage.get()) {
    if (auto* text = l->text()) {
      text->text = letter;
      text->color = engine::Color{0, 0, 0, 1};
    }
  }
  back->setColor(kRevealedTile);
  // A repeat reveal, such as a bought letter in a word found later, refreshes text and colours but
  // does not play the shrink and grow again.
  if (again) return;
  auto& tweens = board_.tweens();
  back->setScale(1.0f);
  auto grow = [back, &tweens] { tweens.scale(*back, 1.0f, kTileGrowSeconds).setOwner(*back); };
  tweens.scale(*back, 0.0f, kTileShrinkSeconds).setOwner(*back).onComplete(grow);
}

// The pause leaves the solved box on view for a moment before the row moves on. The nearest box is
// looked up after the wait, so it reflects any reordering in between.
engine::Routine VocabPass_HintManager::WaitThenMoveQuestionBox() {
  co_await engine::Wait{kMoveOnSeconds};
  VP_Hint_ScrollManager& row = *board_.vpHintScrollManager;
  const int nearest = row.FindNearestUnsolvedBox();
  row.SetBoxAsInProgress(nearest);
  row.MoveToBoxPosition(nearest);
  NoteShownBox(false);  // stored with the next found word or hint
}

}  // namespace kalvor
