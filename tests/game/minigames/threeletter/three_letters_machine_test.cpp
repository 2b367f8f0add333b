// The ThreeLetter machine's rules on simulated time, apart from its board:
// the set-up and its solved example, the answer spin and its candidates, the
// picks, the countdown with its pause, the one shut-down and the drops.

#include "game/minigames/threeletter/three_letters_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/utf8.h"
#include "game/content/content_loader.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/threeletter/three_letters_item_droper.h"
#include "game/testing/game_driver.h"

namespace kalvor {
namespace {

using Machine = ThreeLettersMachine;

// Eleven described three-letter words (the example and ten to answer).
std::vector<VocabDB::Vocabulary> words(int count = 11) {
  // The table holds twelve pairs, so count may be at most 12; a larger one would read past its
  // end. The machine takes the first word as the example, so the default of 11 leaves ten to
  // answer.
  static const char* const kWords[][2] = {
      {"نان", "خوراک روزانه"}, {"آبی", "رنگ آسمان"},  {"شیر", "نوشیدنی سفید"},
      {"سیب", "میوه گرد"},     {"موز", "میوه زرد"},   {"دست", "پنج انگشت دارد"},
      {"چشم", "عضو بینایی"},   {"گوش", "عضو شنوایی"}, {"ماه", "همدم شب"},
      {"روز", "ضد شب"},        {"باد", "هوای روان"},  {"برف", "بارش سفید"}};
  std::vector<VocabDB::Vocabulary> list;
  for (int i = 0; i < count; ++i)
    list.push_back({kWords[i][0], kWords[i][1], VocabDifficulty::Easy});
  return list;
}

// Splits by letter and not by byte, since a Persian letter takes more than one byte in UTF-8. The
// word must have at least three letters.
std::string third(const std::string& word) { return engine::utf8::letterTexts(word)[2]; }

// Records what the board would be asked to show, with the time of each moment.
struct RecordingView : Machine::View {
  // Keeps a reference to the loop, so the view must be gone before the driver that supplies the
  // loop.
  explicit RecordingView(engine::Loop& l) : loop(l) {}
  double now() const { return loop.time().elapsed(); }
  void StartSound() override { starts.push_back(now()); }
  void ShowPrize(ActiveItem kind) override { shown.push_back(kind); }
  void CatchPrize(ActiveItem kind) override { caught.push_back(kind); }
  void ShowRemaining(int seconds, float fill) override {
    remaining.push_back(seconds);
    lastFill = fill;
  }
  void WrongPickEffect(int row) override { wrongRows.push_back(row); }
  void MoveConveyor(int row) override { recycled.push_back(row); }
  void ShutdownStarted() override { shutdowns.push_back(now()); }
  // Kept and shown catches are recorded apart because they come at different moments: the batch is
  // kept when the machine shuts down and shown after the columns have slid out.
  void KeepCatches(const RewardBatch& batch) override { kept.push_back(batch); }
  void ShowCatches(const RewardBatch& batch) override {
    catches.push_back(batch);
    catchTimes.push_back(now());
  }

  engine::Loop& loop;
  // Times are in simulated seconds since the loop began, so a test compares differences between
  // them and not the bare values.
  std::vector<double> starts, shutdowns, catchTimes;
  std::vector<ActiveItem> shown, caught;
  std::vector<int> remaining, wrongRows, recycled;
  std::vector<RewardBatch> catches, kept;
  float lastFill = 1;
};

// Runs a bare machine on the loop of a game brought to its main menu. A test calls makeMachine,
// moves simulated time on with the loop, and reads the outcome from the machine's fields and from
// the recording view.
class ThreeLettersMachineTest : public ::testing::Test {
 protected:
  // Each test begins with seed 1; one that needs other draws calls startGame again with its own
  // seed before makeMachine.
  void SetUp() override { startGame(1); }

  void startGame(std::uint64_t seed) {
    // The order matters when a test starts a second game: the machine holds a raw pointer to the
    // view, both use the driver's loop, and the driver was built on the services. Each goes before
    // what it depends on.
    hookOwner.reset();
    machine.reset();
    view.reset();
    driver.reset();
    services = std::make_unique<TestServices>(seed);
    driver = std::make_unique<GameDriver>(*services);
    ASSERT_TRUE(driver->reachMainMenu());
    letters = std::make_shared<Letters>(ContentLoader::LoadLetters(KALVOR_CONTENT_DIR).value);
    ASSERT_GE(letters->allLetters.size(), 34u);
    view = std::make_unique<RecordingView>(loop());
    // The board moves the countdown on from its frame hook; here the fixture does.
    hookOwner = std::make_unique<engine::OwnerToken>();
    // The hook is added before any machine exists, so it tests the pointer on each frame. Without
    // this hook the countdown would stand still and no test would see the time run out.
    loop().addUpdate(*hookOwner, [this](const engine::Time& time) {
      if (machine) machine->Advance(engine::toSeconds(time.deltaMicros));
    });
  }

  engine::Loop& loop() { return driver->game().loop(); }

  void makeMachine(std::vector<VocabDB::Vocabulary> list = words(),
                   std::shared_ptr<const Letters> table = nullptr) {
    // A null table means the letters loaded from the content; a test passes its own to narrow the
    // draws. The view goes in as a raw pointer and stays owned by the fixture.
    machine = std::make_unique<Machine>(
        loop(), Machine::Setup{table ? table : letters, std::move(list), view.get()});
    machine->Start();
    // Taken before the loop moves again, so the countdown is due at startTime + 1.5 + 30 * 0.015,
    // which is 1.95 s later. The timing tests build on that sum.
    startTime = loop().time().elapsed();
  }
  // Until the answers of the current word are offered.
  void waitForAnswers() {
    // Both conditions are needed. Picks are already taken during the first spin, when the letters
    // still change, so playerCanClick alone would return too early; after a right pick it stays
    // false until the next spin ends.
    ASSERT_TRUE(loop().runUntil([&] { return machine->playerCanClick() && !machine->spinning(); }));
  }
  void pickRight() {
    // The button is looked up at the moment of the pick, because the letters move to other buttons
    // with each word. A negative result means that no button shows the answer.
    const int button = machine->CorrectAnswerButton();
    ASSERT_GE(button, 0);
    machine->SelectLetter(button);
  }
  int wrongButton() {
    // Compares the letters and not the button numbers: the right letter can stand on two buttons,
    // and its second copy is no wrong pick. Gives -1 if no button differs from the answer.
    for (int b = 0; b < Machine::kAnswerButtons; ++b)
      if (machine->answers[static_cast<std::size_t>(b)] != machine->CurrentAnswer()) return b;
    return -1;
  }
  int caughtAmount(std::string_view name) const {
    // Matches by item name and returns the amount of the first entry found, or 0 if nothing of
    // that name was caught. An asset may have no name, so that is checked before it is read.
    for (const auto& [asset, amount] : machine->droper.GetCatchItems().items)
      if (asset.name && *asset.name == name) return amount;
    return 0;
  }

  // Members are destroyed in reverse order, so this sequence gives the same teardown as startGame:
  // hook owner, machine, view, letters, driver, services. Keep it when adding a field.
  std::unique_ptr<TestServices> services;
  std::unique_ptr<GameDriver> driver;
  std::shared_ptr<const Letters> letters;
  std::unique_ptr<RecordingView> view;
  std::unique_ptr<Machine> machine;
  std::unique_ptr<engine::OwnerToken> hookOwner;
  double startTime = 0;
};

// Follows the first 2 s of a game: the example row is filled, the next word is laid out without
// its last letter, and the answers begin to spin.
TEST_F(ThreeLettersMachineTest, SetUpShowsTheSolvedExampleAndTakesPicksDuringTheFirstSpin) {
  const auto list = words();
  makeMachine(list);
  EXPECT_EQ(view->starts.size(), 1u);
  EXPECT_FALSE(machine->playerCanClick());
  // 1.5 s, then ten passes over the three tiles of row 0 at 0.015 s.
  loop().runFor(1.5 + 30 * 0.015 - 0.05);
  // The example is complete at 1.95 s. This looks at 1.90 s, and the next check at 2.00 s, so a
  // step that comes 0.05 s early or late is noticed.
  EXPECT_EQ(machine->GetPuzzleIndex(), 0);
  loop().runFor(0.1);
  // The index counts words already laid out: the example and the first word to answer make 2.
  EXPECT_EQ(machine->GetPuzzleIndex(), 2);
  EXPECT_EQ(machine->activeRowIndex, 1);
  const auto example = engine::utf8::letterTexts(list[0].vocab);
  for (int t = 0; t < 3; ++t)
    EXPECT_EQ(machine->rowLetters[0][static_cast<std::size_t>(t)], example[t]);
  const auto first = engine::utf8::letterTexts(list[1].vocab);
  EXPECT_EQ(machine->rowLetters[1][0], first[0]);
  EXPECT_EQ(machine->rowLetters[1][1], first[1]);
  // The third tile stays empty until a pick fills it.
  EXPECT_EQ(machine->rowLetters[1][2], "");
  EXPECT_TRUE(machine->spinning());
  EXPECT_TRUE(machine->playerCanClick());
  EXPECT_TRUE(machine->countdown.timerDecreasing);
  EXPECT_TRUE(view->shown.empty());  // the prize drops when the spin ends
  waitForAnswers();
  EXPECT_EQ(machine->hint, list[1].description);
  EXPECT_EQ(view->shown.size(), 1u);
  // The first number shown is the full time, before any second has passed.
  EXPECT_EQ(view->remaining.front(), 32);
}

TEST_F(ThreeLettersMachineTest, CandidatesHoldTheRightLetterAndFourDistinctDrawsForEverySeed) {
  for (std::uint64_t seed : {1u, 2u, 3u, 17u, 99u}) {
    SCOPED_TRACE(seed);
    startGame(seed);
    makeMachine();
    // Ten rounds use up the eleven words, as the first is the example.
    for (int word = 0; word < 10; ++word) {
      waitForAnswers();
      const std::string answer = machine->CurrentAnswer();
      EXPECT_EQ(answer, third(machine->CurrentWord()->vocab));
      std::vector<std::string> offered(machine->answers.begin(), machine->answers.end());
      EXPECT_NE(std::find(offered.begin(), offered.end(), answer), offered.end());
      // Four distinct draws plus the right letter: at most one letter twice,
      // and only the right one can be the repeat.
      std::map<std::string, int> counts;
      for (const auto& l : offered) ++counts[l];
      for (const auto& [letter, n] : counts) {
        // If the draws miss the answer, five different letters are offered. If they hold it, the
        // answer shows twice beside three others. A wrong letter shown twice would mean the draws
        // were not distinct.
        EXPECT_LE(n, letter == answer ? 2 : 1) << letter;
        EXPECT_GE(letters->IndexOf(letter), 0) << letter;
      }
      pickRight();
    }
  }
}

TEST_F(ThreeLettersMachineTest, TheRightLetterShownTwiceIsRightOnEitherButton) {
  // A table of five letters: four distinct draws hold the answer four times in five.
  auto small = std::make_shared<Letters>();
  // A letter can show twice only if the draws can hold it, so the answer must be in this table.
  // That is true of ی, ر, ب and ز, which end the words at positions 1 to 4 of the list, and of
  // position 9, again ز.
  for (const char* l : {"ن", "ی", "ر", "ب", "ز"}) small->allLetters.push_back({l});
  for (int pickSecond = 0; pickSecond < 2; ++pickSecond) {
    // Seeds 5 and 6 each give a game; the first tries the lower of the two matching buttons, the
    // second the higher.
    startGame(5 + static_cast<std::uint64_t>(pickSecond));
    makeMachine(words(), small);
    bool seen = false;
    for (int word = 0; word < 10 && !seen; ++word) {
      waitForAnswers();
      std::vector<int> right;
      for (int b = 0; b < 5; ++b)
        if (machine->answers[static_cast<std::size_t>(b)] == machine->CurrentAnswer())
          right.push_back(b);
      if (right.size() == 2) {
        seen = true;
        machine->SelectLetter(right[static_cast<std::size_t>(pickSecond)]);
        loop().runFor(0.2);
        EXPECT_FALSE(machine->shutDown());
        // Each earlier round was also a right pick with its own prize, so the count is the round
        // plus one: a pair found in round 2, counted from 0, makes three catches.
        EXPECT_EQ(view->caught.size(), static_cast<std::size_t>(word + 1));
      } else {
        pickRight();
      }
    }
    EXPECT_TRUE(seen);
  }
}

TEST_F(ThreeLettersMachineTest, AWrongFirstPickEndsWithNoCatchesAndTheTimeUpDoesNothingMore) {
  makeMachine();
  waitForAnswers();
  const int wrong = wrongButton();
  ASSERT_GE(wrong, 0);
  // Copied before the pick, so the check on the tile does not depend on what the buttons hold
  // afterwards.
  const std::string picked = machine->answers[static_cast<std::size_t>(wrong)];
  const double pickTime = loop().time().elapsed();
  machine->SelectLetter(wrong);
  EXPECT_TRUE(machine->shutDown());
  EXPECT_EQ(machine->rowLetters[1][2], picked);
  EXPECT_EQ(view->wrongRows, std::vector<int>{1});
  // Further picks are refused.
  machine->SelectLetter(machine->CorrectAnswerButton());
  EXPECT_EQ(view->wrongRows.size(), 1u);
  // Runs well past the 32 s countdown, so a second shut-down or a second showing of the catches at
  // time-up would be recorded here.
  loop().runFor(40);
  ASSERT_EQ(view->catches.size(), 1u);
  EXPECT_TRUE(view->catches[0].empty());
  EXPECT_EQ(view->shutdowns.size(), 1u);
  // Three columns slide out 0.5 s apart, then 0.5 s to the collection.
  EXPECT_NEAR(view->catchTimes[0] - pickTime, 1.5, 0.02);
  EXPECT_TRUE(view->caught.empty());
  // Asks for a shut-down again after the first has finished; 3 s is twice the 1.5 s a shut-down
  // takes, enough for a repeat to show.
  machine->ShutdownMachine();
  loop().runFor(3);
  EXPECT_EQ(view->catches.size(), 1u);
}

TEST_F(ThreeLettersMachineTest, ARightPickCatchesTheShownPrizeAndMovesTheConveyor) {
  makeMachine();
  waitForAnswers();
  ASSERT_EQ(view->shown.size(), 1u);
  const ActiveItem prize = view->shown[0];
  pickRight();
  EXPECT_FALSE(machine->playerCanClick());
  // The answer still belongs to the picked word here, because the machine moves to the next word
  // only after the tile effects.
  EXPECT_EQ(machine->rowLetters[1][2], machine->CurrentAnswer());
  loop().runFor(0.2);  // three tile effects 0.05 s apart
  ASSERT_EQ(view->caught, std::vector<ActiveItem>{prize});
  EXPECT_EQ(caughtAmount(ThreeLettersItemDroper::ItemName(prize)), 1);
  EXPECT_EQ(machine->GetPuzzleIndex(), 3);
  EXPECT_EQ(machine->activeRowIndex, 2);
  // Row 0 held the example. It is sent round as the active row goes from 1 to 2.
  EXPECT_EQ(view->recycled, std::vector<int>{0});
  EXPECT_EQ(machine->previousRowIndex, 1);
  // The next spin takes no picks until it ends.
  EXPECT_TRUE(machine->spinning());
  EXPECT_FALSE(machine->playerCanClick());
  waitForAnswers();
  EXPECT_EQ(machine->hint, machine->CurrentWord()->description);
}

TEST_F(ThreeLettersMachineTest, APickDuringTheFirstSpinReadsTheMomentaryLetterAndEndsTheSpin) {
  for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    startGame(seed);
    makeMachine();
    ASSERT_TRUE(loop().runUntil([&] { return machine->spinning(); }));
    loop().runFor(0.3);
    // Read with no loop time between this and the pick, so it is the very letter the pick is
    // judged by.
    const std::string showing = machine->answers[2];
    const bool right = showing == machine->CurrentAnswer();
    machine->SelectLetter(2);
    EXPECT_EQ(machine->rowLetters[1][2], showing);
    EXPECT_FALSE(machine->spinning());
    // Either outcome is accepted for a seed: the letter that happens to show decides whether the
    // machine goes on or shuts down.
    EXPECT_EQ(machine->shutDown(), !right);
    loop().runFor(0.3);
    // No prize had dropped: nothing is caught, and the spun word's prize never drops.
    EXPECT_TRUE(view->caught.empty());
    if (!right) {
      loop().runFor(2);
      EXPECT_TRUE(view->shown.empty());
      ASSERT_EQ(view->catches.size(), 1u);
      EXPECT_TRUE(view->catches[0].empty());
    }
  }
}

TEST_F(ThreeLettersMachineTest, TheFixedDropsComeFirstThenTheWeightedOnes) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    startGame(seed);
    makeMachine();
    for (int word = 0; word < 7; ++word) {
      waitForAnswers();
      pickRight();
    }
    loop().runFor(0.2);
    ASSERT_EQ(view->caught.size(), 7u);
    // The first five drops are a fixed set of four coins and one normal dice. Only the counts are
    // checked, so their order among the five is free.
    const std::vector<ActiveItem> fixed(view->caught.begin(), view->caught.begin() + 5);
    EXPECT_EQ(std::count(fixed.begin(), fixed.end(), ActiveItem::COIN), 4);
    EXPECT_EQ(std::count(fixed.begin(), fixed.end(), ActiveItem::NORMAL_DICE), 1);
    // Five fixed and two weighted drops make 7. The sum over these four names would fall short if
    // a weighted drop were any other item.
    EXPECT_EQ(caughtAmount(TagsAndPrefs::Coin) + caughtAmount(TagsAndPrefs::NormalDice) +
                  caughtAmount(TagsAndPrefs::GoldenDice) + caughtAmount(TagsAndPrefs::GoldenPin),
              7);
  }
}

TEST_F(ThreeLettersMachineTest, WeightedDropsFollowTheirWeightsAndNeverAreTickets) {
  ThreeLettersItemDroper droper;
  droper.Reset();
  // Uses up the five fixed drops before the counting view is attached, so that the shares below
  // come from weighted drops alone.
  for (int i = 0; i < 5; ++i) droper.DropRandomItem();
  std::map<ActiveItem, int> counts;
  struct CountingView : ThreeLettersItemDroper::View {
    std::map<ActiveItem, int>* counts;
    void ShowPrize(ActiveItem k) override { ++(*counts)[k]; }
  } counting;
  counting.counts = &counts;
  droper.setView(&counting);
  // With 20000 draws the share of a 0.60 item has a standard deviation of about 0.0035, so a
  // tolerance of 0.02 leaves over five deviations and chance alone hardly fails the test.
  constexpr int kDraws = 20000;
  for (int i = 0; i < kDraws; ++i) droper.DropRandomItem();
  EXPECT_EQ(counts[ActiveItem::TICKET], 0);
  EXPECT_NEAR(counts[ActiveItem::NORMAL_DICE] / double(kDraws), 0.60, 0.02);
  EXPECT_NEAR(counts[ActiveItem::COIN] / double(kDraws), 0.20, 0.02);
  EXPECT_NEAR(counts[ActiveItem::GOLDEN_PIN] / double(kDraws), 0.15, 0.02);
  EXPECT_NEAR(counts[ActiveItem::GOLDEN_DICE] / double(kDraws), 0.05, 0.01);
  // A catch needs a shown prize, and a prize is caught once.
  droper.GiveRewardToPlayer();
  droper.GiveRewardToPlayer();
  int total = 0;
  for (const auto& entry : droper.GetCatchItems().items) total += entry.second;
  // Two calls after 20005 drops still give one item: a new drop replaces the uncaught one, and the
  // first catch leaves nothing for the second.
  EXPECT_EQ(total, 1);
}

TEST_F(ThreeLettersMachineTest, TheCountdownShutsTheMachineAt32Seconds) {
  makeMachine();
  waitForAnswers();
  const double countdownStart = startTime + 1.5 + 30 * 0.015;
  ASSERT_TRUE(loop().runUntil([&] { return machine->shutDown(); }, 60 * 40));
  EXPECT_NEAR(loop().time().elapsed() - countdownStart, 32, 0.05);
  EXPECT_EQ(view->remaining.back(), 0);
  EXPECT_FLOAT_EQ(view->lastFill, 0);
  EXPECT_EQ(machine->countdown.currentColor, machine->countdown.endingColor);
  loop().runFor(2);
  ASSERT_EQ(view->catches.size(), 1u);
  // A prize was shown for the first word, but without a right pick it is not caught.
  EXPECT_TRUE(view->catches[0].empty());
}

TEST_F(ThreeLettersMachineTest, PauseStopsAfterTheSecondInProgressAndUnpauseGoesOn) {
  makeMachine();
  ASSERT_TRUE(loop().runUntil([&] { return machine->countdown.timerDecreasing; }));
  loop().runFor(5.5);
  // Five whole seconds are gone after 5.5 s, and 32 - 5 = 27; the half second does not count yet.
  EXPECT_EQ(machine->countdown.RemainingSeconds(), 27);
  machine->Pause();
  const engine::Color pausedColor = machine->countdown.currentColor;
  loop().runFor(0.6);  // the sixth second was begun: it counts
  EXPECT_EQ(machine->countdown.RemainingSeconds(), 26);
  loop().runFor(20);
  EXPECT_EQ(machine->countdown.RemainingSeconds(), 26);
  EXPECT_FALSE(machine->shutDown());
  // The colour stays as it was at the pause, although one more second was counted since.
  EXPECT_EQ(machine->countdown.currentColor, pausedColor);
  machine->Unpause();
  // Counting resumes with a fresh second, so 1.05 s takes off exactly one, from 26 to 25.
  loop().runFor(1.05);
  EXPECT_EQ(machine->countdown.RemainingSeconds(), 25);
  ASSERT_TRUE(loop().runUntil([&] { return machine->shutDown(); }, 60 * 30));
  EXPECT_EQ(machine->countdown.RemainingSeconds(), 0);
}

TEST_F(ThreeLettersMachineTest, TenFastRightPicksLeaveTheMachineIdleUntilTimeIsUp) {
  makeMachine(words(11));
  const double countdownStart = startTime + 1.5 + 30 * 0.015;
  for (int pick = 0; pick < 10; ++pick) {
    waitForAnswers();
    pickRight();
  }
  loop().runFor(0.2);
  EXPECT_TRUE(machine->idle());
  // The example and ten answered words make 11, the length of the list, so there is no word left
  // to lay out.
  EXPECT_EQ(machine->GetPuzzleIndex(), 11);
  EXPECT_EQ(view->caught.size(), 10u);
  // Shows that the picks end long before the 32 s are over, so the idle time that follows is real
  // waiting.
  EXPECT_LT(loop().time().elapsed() - countdownStart, 12);
  // Idle: no new word, no picks, no shut-down before the time is up.
  loop().runFor(5);
  EXPECT_FALSE(machine->playerCanClick());
  EXPECT_FALSE(machine->shutDown());
  machine->SelectLetter(0);
  // The pick on an idle machine is refused outright, not judged as a wrong one.
  EXPECT_EQ(view->wrongRows.size(), 0u);
  ASSERT_TRUE(loop().runUntil([&] { return !view->catches.empty(); }, 60 * 40));
  EXPECT_NEAR(view->shutdowns[0] - countdownStart, 32, 0.05);
  int total = 0;
  for (const auto& entry : view->catches[0].items) total += entry.second;
  EXPECT_EQ(total, 10);
  // The conveyor went round its four rows.
  EXPECT_EQ(view->recycled, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
}

TEST_F(ThreeLettersMachineTest,
       ARightPickTheTimeRunsOutOnStillCatchesItsPrizeBeforeTheCatchesAreKept) {
  makeMachine();
  waitForAnswers();
  const double countdownStart = startTime + 1.5 + 30 * 0.015;
  // Stops 0.05 s before the countdown ends. The pick's three tile effects take 0.15 s, so the time
  // runs out while they are still playing.
  loop().runFor(countdownStart + 31.95 - loop().time().elapsed());
  ASSERT_FALSE(machine->shutDown());
  ASSERT_TRUE(machine->playerCanClick());
  const ActiveItem prize = view->shown.back();
  pickRight();
  ASSERT_TRUE(loop().runUntil([&] { return machine->shutDown(); }, 10));
  // The switch-off came within the pick's tile effects: the prize is caught
  // once, before the catches are kept and shown.
  ASSERT_EQ(view->kept.size(), 1u);
  // The kept batch already holds the prize at the moment of the shut-down, before the effects
  // would have ended by themselves.
  EXPECT_EQ(view->kept[0].size(), 1u);
  loop().runFor(2);
  // Running on past the normal end of the effects shows that the same prize is not caught a second
  // time.
  EXPECT_EQ(view->caught, std::vector<ActiveItem>{prize});
  ASSERT_EQ(view->catches.size(), 1u);
  ASSERT_EQ(view->catches[0].size(), 1u);
  EXPECT_EQ(view->catches[0].items[0].first.id, view->kept[0].items[0].first.id);
  EXPECT_EQ(caughtAmount(ThreeLettersItemDroper::ItemName(prize)), 1);
}

TEST_F(ThreeLettersMachineTest, FewerThanTwoPlayableWordsShutTheMachineAtOnce) {
  std::vector<VocabDB::Vocabulary> list = {{"نان", "خوراک", VocabDifficulty::Easy},
                                           {"کتاب", "چهار حرف", VocabDifficulty::Easy}};
  makeMachine(list);
  // The second word has four letters and is left out. The one that remains would be the example,
  // with nothing to answer.
  EXPECT_EQ(machine->puzzleContent.size(), 1u);
  // No loop time has passed since Start, so the shut-down happens within that call. The empty
  // catches are still shown afterwards, as at any other end.
  EXPECT_TRUE(machine->shutDown());
  loop().runFor(2);
  ASSERT_EQ(view->catches.size(), 1u);
  EXPECT_TRUE(view->catches[0].empty());
}

}  // namespace
}  // namespace kalvor
