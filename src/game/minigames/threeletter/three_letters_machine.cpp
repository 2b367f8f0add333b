/*
 * Runs one game as a chain of routines on the loop. Start launches Initialization, which fills the
 * first two rows and starts GenerateAnswers and the countdown. SelectLetter then leads either to
 * RightPick, NextWord and another GenerateAnswers, or to the shutdown. puzzleIndex is the entry
 * the next word comes from, so the word being played is one before it. Wrong picks, the
 * countdown's end and Abandon all go through StopAndKeepCatches, which takes effect once.
 */
#include "game/minigames/threeletter/three_letters_machine.h"

#include <algorithm>
#include <utility>

#include "engine/utf8.h"
#include "game/core/handy_logger.h"
#include "game/core/randomizer.h"

namespace kalvor {

namespace {

// A word the machine can play: three letters (the third is the answer).
bool playable(const VocabDB::Vocabulary& word) { return engine::utf8::length(word.vocab) == 3; }

}  // namespace

// The droper and the countdown get the caller's view as it is, null included, and test it
// themselves. The machine's own calls go through view_, which falls back to silent_ and so needs
// no test.
ThreeLettersMachine::ThreeLettersMachine(engine::Loop& loop, Setup setup)
    : droper(setup.view),
      countdown([this] { ShutdownMachine(); }, setup.view),
      loop_(loop),
      letters_(setup.letters ? std::move(setup.letters) : std::make_shared<const Letters>()),
      view_(setup.view ? setup.view : &silent_) {
  // Three rows are the least the conveyor can work with. With two, the first NextWord would fill
  // row (1 + 1) % 2 = 0 and then recycle that same row.
  rowLetters.resize(static_cast<std::size_t>(std::max(setup.rows, kMinimumRows)));
  for (auto& word : setup.words) {
    if (playable(word)) {
      puzzleContent.push_back(std::move(word));
    } else {
      HandyLogger::Reference().Log(
          "ThreeLetter: the word \"" + word.vocab + "\" has not three letters and is left out",
          "red");
    }
  }
}

ThreeLettersMachine::~ThreeLettersMachine() { loop_.routines().stopOwner(owner_); }

void ThreeLettersMachine::Start() {
  // Comes before the word check, so a game that shuts down at once hands on an empty batch.
  droper.Reset();
  view_->StartAnimation();
  // Entry 0 is spent on the solved example, so a second word is needed to have anything to play.
  if (puzzleContent.size() < 2) {
    HandyLogger::Reference().Log("ThreeLetter: fewer than two words for the machine; it shuts down",
                                 "red");
    ShutdownMachine();
    return;
  }
  loop_.start(Initialization(), owner_);
}

const VocabDB::Vocabulary* ThreeLettersMachine::CurrentWord() const {
  // After the set-up puzzleIndex is 2 and the current word is entry 1. On the last of 6 words it
  // is 6 and entry 5 is still current.
  const int i = puzzleIndex - 1;
  if (i < 0 || i >= static_cast<int>(puzzleContent.size())) return nullptr;
  return &puzzleContent[static_cast<std::size_t>(i)];
}

std::string ThreeLettersMachine::CurrentAnswer() const {
  const VocabDB::Vocabulary* word = CurrentWord();
  if (!word) return {};
  return engine::utf8::letterTexts(word->vocab)[2];
}

void ThreeLettersMachine::SetTile(int row, int tile, std::string letter) {
  // The view is told first, because the move on the next line leaves the string without its
  // letter. SetAnswer keeps the same order.
  view_->ShowTile(row, tile, letter);
  rowLetters[static_cast<std::size_t>(row)][static_cast<std::size_t>(tile)] = std::move(letter);
}

void ThreeLettersMachine::SetAnswer(int button, std::string letter) {
  view_->ShowAnswer(button, letter);
  answers[static_cast<std::size_t>(button)] = std::move(letter);
}

std::string ThreeLettersMachine::SpinLetter() const {
  // The upper bound of the draw is exclusive: a table of 40 letters gives indexes 0 to 33. An
  // empty table gives a blank tile instead of a draw from an empty range.
  const int n = std::min(kSpinLetters, static_cast<int>(letters_->allLetters.size()));
  if (n <= 0) return {};
  return letters_->allLetters[static_cast<std::size_t>(Randomizer::GetRandomInt(0, n))].letterText;
}

engine::Routine ThreeLettersMachine::Initialization() {
  view_->StartSound();
  co_await engine::Wait{kInitialWait};
  for (int pass = 0; pass < kSpinPasses; ++pass) {
    for (int tile = 0; tile < kRowTiles; ++tile) {
      SetTile(0, tile, SpinLetter());
      co_await engine::Wait{kSpinStep};
    }
  }
  const auto example = engine::utf8::letterTexts(puzzleContent[0].vocab);
  for (int tile = 0; tile < kRowTiles; ++tile) SetTile(0, tile, example[tile]);
  const auto first = engine::utf8::letterTexts(puzzleContent[1].vocab);
  SetTile(1, 0, first[0]);
  SetTile(1, 1, first[1]);
  SetTile(1, 2, {});
  // Entries 0 and 1 are now on the rows, so 2 is the next to bring up. This must be set before
  // GenerateAnswers starts, since its hint and candidates come from CurrentWord.
  puzzleIndex = 2;
  activeRowIndex = 1;
  // The first spin already takes picks: a pick reads what its button shows.
  _playerCanClick = true;
  spin_ = loop_.start(GenerateAnswers(), owner_);
  // The time starts with the first answer spin, so the wait of 1.5 s and the row spin of 30 steps
  // of 0.015 s, about 1.95 s together, do not count against the player.
  countdown.StartTimer();
}

// Returns exactly five letters in random order: up to four random ones and the answer. The random
// ones may include the answer too; picks compare text, so either button is then right. With a
// table of two letters the list holds three and is padded with two more copies of the last one.
std::vector<std::string> ThreeLettersMachine::Candidates() const {
  std::vector<std::string> picked;
  const auto& all = letters_->allLetters;
  const int n = static_cast<int>(all.size());
  for (int i : Randomizer::CreateUniqueRandomInts(0, n, std::min(n, kAnswerButtons - 1)))
    picked.push_back(all[static_cast<std::size_t>(i)].letterText);
  // The right letter itself, as the table holds it; a letter missing from the
  // table is still offered so that the word stays winnable.
  const std::string answer = CurrentAnswer();
  const Letters::Letter* entry = letters_->Find(std::string_view(answer));
  if (!entry)
    HandyLogger::Reference().Log(
        "ThreeLetter: the letter " + answer + " is not in the letter table", "red");
  picked.push_back(entry ? entry->letterText : answer);
  while (static_cast<int>(picked.size()) < kAnswerButtons) picked.push_back(picked.back());
  std::vector<std::string> ordered;
  // The answer was added last, so without this shuffle it would sit on the last button.
  for (int i : Randomizer::CreateUniqueRandomInts(0, kAnswerButtons, kAnswerButtons))
    ordered.push_back(picked[static_cast<std::size_t>(i)]);
  return ordered;
}

// Flashes letters for 50 steps of 0.015 s, about 0.75 s, then puts up the prize, the hint and the
// real candidates. For later words picks stay off until the last line, so they cannot meet a word
// without its prize. A right pick in the first spin comes before any drop and catches nothing.
engine::Routine ThreeLettersMachine::GenerateAnswers() {
  for (int pass = 0; pass < kSpinPasses; ++pass) {
    for (int button = 0; button < kAnswerButtons; ++button) {
      SetAnswer(button, SpinLetter());
      co_await engine::Wait{kSpinStep};
    }
  }
  droper.DropRandomItem();
  ShowHint();
  const auto candidates = Candidates();
  for (int button = 0; button < kAnswerButtons; ++button)
    SetAnswer(button, candidates[static_cast<std::size_t>(button)]);
  _playerCanClick = true;
}

void ThreeLettersMachine::SelectLetter(int button) {
  if (!_playerCanClick || shutDown_ || button < 0 || button >= kAnswerButtons) return;
  _playerCanClick = false;
  // A pick during a spin ends it: the spin must not offer letters (or take
  // picks again) for a word that is already answered.
  spin_.stop();
  const std::string picked = answers[static_cast<std::size_t>(button)];
  // A blank button is a wrong pick. Without the empty test it would match the empty answer that
  // CurrentAnswer gives when there is no word.
  const bool right = !picked.empty() && picked == CurrentAnswer();
  SetTile(activeRowIndex, 2, picked);
  if (right) {
    // The tile effects take 3 x 0.05 = 0.15 s, and the countdown can end within them. Whichever of
    // RightPick and StopAndKeepCatches comes first clears this flag and takes the catch.
    catchDue_ = true;
    loop_.start(RightPick(), owner_);
    return;
  }
  view_->WrongPickEffect(activeRowIndex);
  ShutdownMachine();
}

engine::Routine ThreeLettersMachine::RightPick() {
  const int row = activeRowIndex;
  for (int tile = kRowTiles - 1; tile >= 0; --tile) {
    view_->RightTileEffect(row, tile);
    co_await engine::Wait{kRightTileStep};
  }
  // A switch-off meanwhile caught it already.
  if (catchDue_) {
    catchDue_ = false;
    droper.GiveRewardToPlayer();
  }
  NextWord();
}

void ThreeLettersMachine::NextWord() {
  // RightPick goes on through a shutdown, so this test keeps it from bringing up a word after the
  // game has ended.
  if (shutDown_) return;
  if (puzzleIndex >= static_cast<int>(puzzleContent.size())) {
    idle_ = true;
    return;
  }
  const int rows = rowCount();
  // With four rows the active row goes 2, 3, 0, 1 while the recycled row goes 0, 1, 2, 3. Row 0 is
  // thus recycled on the first call and filled again on the third.
  activeRowIndex = (activeRowIndex + 1) % rows;
  const auto word =
      engine::utf8::letterTexts(puzzleContent[static_cast<std::size_t>(puzzleIndex)].vocab);
  SetTile(activeRowIndex, 0, word[0]);
  SetTile(activeRowIndex, 1, word[1]);
  SetTile(activeRowIndex, 2, {});
  ++puzzleIndex;
  spin_ = loop_.start(GenerateAnswers(), owner_);
  view_->MoveConveyor(previousRowIndex);
  previousRowIndex = (previousRowIndex + 1) % rows;
}

void ThreeLettersMachine::ShowHint() {
  const VocabDB::Vocabulary* word = CurrentWord();
  hint = word ? word->description : std::string();
  view_->ShowHintText(hint);
}

void ThreeLettersMachine::ClearHint() {
  hint = puzzleIndex == kLastHintIndex ? std::string() : std::string(kClearedHint);
  view_->ShowHintText(hint);
}

int ThreeLettersMachine::CorrectAnswerButton() const {
  const std::string answer = CurrentAnswer();
  if (answer.empty()) return -1;
  for (int button = 0; button < kAnswerButtons; ++button)
    if (answers[static_cast<std::size_t>(button)] == answer) return button;
  return -1;
}

void ThreeLettersMachine::ShutdownMachine() {
  if (StopAndKeepCatches()) loop_.start(Shutdown(), owner_);
}

// Keeps the catches but skips the Shutdown routine, so no tiles slide out and ShowCatches is not
// called.
void ThreeLettersMachine::Abandon() { StopAndKeepCatches(); }

bool ThreeLettersMachine::StopAndKeepCatches() {
  if (shutDown_) return false;
  // Set before the calls below, so a view that asks for a shutdown from inside one of them gets
  // false and the catches are kept once.
  shutDown_ = true;
  _playerCanClick = false;
  spin_.stop();
  countdown.Stop();
  // A right pick the time ran out on still catches its prize, now, so that
  // the catches are final when they are kept.
  if (catchDue_) {
    catchDue_ = false;
    droper.GiveRewardToPlayer();
  }
  view_->KeepCatches(droper.GetCatchItems());
  return true;
}

engine::Routine ThreeLettersMachine::Shutdown() {
  view_->ShutdownStarted();
  for (int tile = 0; tile < kRowTiles; ++tile) {
    view_->SlideOutTiles(tile);
    // The wait follows the last tile too, so the catches show after 3 x 0.5 = 1.5 s.
    co_await engine::Wait{kShutdownTileStep};
  }
  view_->ShowCatches(droper.GetCatchItems());
}

}  // namespace kalvor
