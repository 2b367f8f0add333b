#pragma once

// WakpadPlay: one game of the Wakpad machine without its screen. It holds the
// word list, the current word and its tiles (in reading order: tiles[0] is the
// rightmost and holds the first letter), the score, the spin lock, the
// countdown's numbers and the point's star record. The board animates what
// this decides and tells it when time has passed; nothing here waits.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/board/point_model.h"
#include "game/content/vocab_db.h"
#include "game/minigames/wakpad/wakpad_rules.h"
#include "game/minigames/wakpad/wakpad_timer.h"
#include "game/records/progress_records.h"

namespace kalvor {

class LevelContentManager;
class ProgressData;

class WakpadPlay {
 public:
  using Vocabulary = VocabDB::Vocabulary;

  // The point's settings the game reads.
  struct Settings {
    int maxScore = 0;
    int puzzleSize = 0;
    PuzzleDifficulty puzzleDifficulty = PuzzleDifficulty::Easy;
    int totalEasyVocab = 0;
    int totalNormalVocab = 0;
    int totalHardVocab = 0;
    int totalVeryHardVocab = 0;
    int levelNumber = 0;
    // The Wakpad tutorial phase: its two words first, no countdown of ours.
    bool tutorial = false;

    static Settings FromPoint(const PointDetails& details, bool tutorial);
  };

  // A fresh word list of the point's length and grades, in random order.
  using ContentSource = std::function<std::vector<Vocabulary>(const Settings&)>;
  // Stores the point's record at once.
  using SaveRecord = std::function<void(const WakpadProgressData&)>;

  struct Tile {
    int id = 0;  // the tile's identity (its node), fixed for the game
    std::string letterCharacter;
  };

  // What a spin asked the machine to show.
  struct SpinShow {
    bool accepted = false;  // false: the lock or the game's state refused it
    bool wrapped = false;   // the list ran out and was drawn again
    bool firstSpin = false;
    std::vector<std::string> clues;  // the flashing descriptions, in draw order
    std::string description;         // the current word's clue, shown after them
    int passes = 0;                  // letter passes over the tiles
  };

  // What an answer check found.
  struct Check {
    bool correct = false;
    int starClaimed = 0;  // the star whose effect plays (1 to 3), 0 for none
    bool won = false;     // star 3: the countdown stops, the final result follows
    bool wordsRemain = false;
  };

  // The final result: what is paid and shown.
  struct Result {
    int claimedStar = 0;    // c
    int previousStar = 0;   // p
    int newStars = 0;       // c - p when c > p
    bool firstWin = false;  // p was 0 and a star is paid: the first finished level
    int score = 0;
  };

  // The described words of the content manager, drawn afresh for each list.
  static ContentSource ContentFrom(const LevelContentManager& content);
  // Saves through the progress records (keyed by the loaded point).
  static SaveRecord SaveTo(ProgressData& progress);

  // The tutorial's two words, in place of the list's first two.
  static const std::vector<Vocabulary>& TutorialContent();

  WakpadPlay(Settings settings, ContentSource content, WakpadProgressData record, SaveRecord save);

  const Settings& settings() const { return settings_; }

  // Content (fills `contents`; the tutorial replaces the first two entries).
  void FillContent();
  void SetTutorialContent();
  bool hasContent() const { return !contents.empty(); }
  const Vocabulary* current() const;
  // The current word's letters, spaces removed.
  std::vector<std::string> Answer() const;

  // A spin moves to the next word. It takes the spin lock; the board calls
  // SpinLockEnded when kSpinLockSeconds have passed. A player spin is refused
  // while a solved word's effects run and once the game is over.
  SpinShow SpinTitles(bool playerSpined);
  void SpinLockEnded() { playerCanUseSpinButton = true; }
  // After the letter passes: the tutorial level or a shuffle, then one check.
  Check SetTiles();
  // Shuffles the current word onto the tiles, again until a tile is out of place.
  void RandomizeTiles();
  void SetTutorialLevel();

  // Swaps the tiles at two reading places.
  void Swap(int slotA, int slotB);
  int SlotOf(int tileId) const;
  Check CheckForCorrectAnswer();
  // The star the current score reaches, claimed against the record (0: none).
  int CheckScoreToClaimStar();
  // The solved effects ended and words remain: the next word may come.
  void SolvedEffectsEnded() { effectsRunning_ = false; }
  bool effectsRunning() const { return effectsRunning_; }

  // Countdown. StartDecreaseTimer is once per game and never in the tutorial
  // (true when it started the countdown); the tutorial starts it itself when
  // it ends. BeginCountdown (re)starts the seconds and the ring's colour run.
  bool StartDecreaseTimer();
  void StartCountdownAfterTutorial();
  void BeginCountdown();
  void StopDecreasingTimer() { timer.timerDecreasing = false; }
  // The countdown shows `secondsLeft` (the shared countdown's whole seconds):
  // _timer follows it. True when it ran the time out.
  bool SecondsLeft(int secondsLeft);
  // One second passed; true when it ran the time out.
  bool CountdownSecond() { return SecondsLeft(timer.RemainingSeconds() - 1); }
  bool timeIsUp() const { return timeUp_; }
  // Continue after the time ran out: one Ticket (source "Wakpad") buys
  // ContinueSeconds and the countdown runs again. NoTicket spends nothing:
  // the game is given up. NotNow: the time has not run out (or the game is
  // over); nothing happens.
  enum class Continue { Continued, NoTicket, NotNow };
  Continue ContinueWithTicket();

  // The final result, once: a second call (a give-up after star 3, a double
  // press) returns nothing to pay.
  bool finished() const { return finished_; }
  bool over() const { return finished_ || won_; }
  bool won() const { return won_; }
  std::optional<Result> ShowFinalResult();

  // The tutorial dialogs' answer: the first word while nothing is solved,
  // the second after, between ASCII double quotes.
  std::string GetCurrentAnswer() const;

  // Fields by their given names.
  int maxScore = 0;
  int puzzleIndex = -1;
  int score = 0;
  std::vector<Vocabulary> contents;
  std::vector<Tile> tiles;  // reading order
  bool timerStarted = false;
  WakpadProgressData _progressData;
  bool playerCanUseSpinButton = true;
  bool firstTimeSpin = true;
  WakpadTimer timer;

 private:
  Settings settings_;
  ContentSource content_;
  SaveRecord save_;
  bool effectsRunning_ = false;
  bool solvedCurrent_ = false;  // the word on the tiles was scored already
  bool won_ = false;
  bool finished_ = false;
  bool timeUp_ = false;
};

}  // namespace kalvor
