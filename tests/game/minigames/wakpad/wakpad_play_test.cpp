// The Wakpad game without its screen: time limits and star thresholds, the
// shuffle, swaps and the answer check, the claims against the saved best
// result, the countdown with added time and the Ticket, and the swap rules.

#include "game/minigames/wakpad/wakpad_play.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/utf8.h"
#include "game/board/maps_and_stairs.h"
#include "game/content/level_content_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/wakpad/wakpad_drag_and_drop_manager.h"
#include "game/minigames/wakpad/wakpad_rules.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/progress_data.h"
#include "game/records/records_fixture.h"

namespace kalvor {
namespace {

using Vocabulary = WakpadPlay::Vocabulary;

// Takes words from the pool in order and starts again at its top, since the index is i % 12: a
// count of 3 gives the first three, all Easy, while 13 would repeat the first word. Every word has
// four letters, to match the default puzzleSize. The clues in the pool are all different, and the
// spin tests rely on that when they look for repeated clues.
std::vector<Vocabulary> fourLetterWords(int count) {
  static const std::vector<Vocabulary> pool = {
      {"کتاب", "نوشته‌ای که می‌خوانیم", VocabDifficulty::Easy},
      {"دفتر", "برای نوشتن", VocabDifficulty::Easy},
      {"مداد", "با آن می‌نویسیم", VocabDifficulty::Easy},
      {"پرده", "جلوی پنجره", VocabDifficulty::Easy},
      {"بابا", "پدر", VocabDifficulty::Easy},
      {"شیشه", "در پنجره است", VocabDifficulty::Normal},
      {"گلاب", "آب گل", VocabDifficulty::Normal},
      {"ماهی", "در آب شنا می‌کند", VocabDifficulty::Normal},
      {"درخت", "ریشه و شاخه دارد", VocabDifficulty::Normal},
      {"آسان", "ساده", VocabDifficulty::Hard},
      {"ستون", "پایهٔ بنا", VocabDifficulty::Hard},
      {"جاده", "راه میان شهرها", VocabDifficulty::Hard},
  };
  std::vector<Vocabulary> out;
  for (int i = 0; i < count; ++i) out.push_back(pool[static_cast<std::size_t>(i) % pool.size()]);
  return out;
}

// Shared base for the game tests and, through WakpadSwapTest, for the swap tests. It builds a game
// on known words, steps it through whole words without a screen, and records what the game hands
// to its save callback, so a test can compare claims, saves and Tickets.
class WakpadPlayTest : public test_support::RecordsTest {
 protected:
  // The word count goes in as Easy words and the other grade totals keep their defaults. A game
  // built with make() gets its fixed list whatever these totals say, because that word source
  // ignores its settings argument.
  WakpadPlay::Settings settings(int maxScore, int puzzleSize = 4, int words = 12) {
    WakpadPlay::Settings s;
    s.maxScore = maxScore;
    s.puzzleSize = puzzleSize;
    s.totalEasyVocab = words;
    return s;
  }

  // A game on a fixed word list; every save of the record is kept.
  WakpadPlay make(WakpadPlay::Settings s, WakpadProgressData record = {},
                  std::vector<Vocabulary> words = fourLetterWords(12)) {
    // The word source holds its own copy of the list, so drawing again yields the same words. The
    // save callback captures the fixture, so the returned game must not be used after the fixture
    // is gone.
    return WakpadPlay(
        s, [words](const WakpadPlay::Settings&) { return words; }, record,
        [this](const WakpadProgressData& r) { saves.push_back(r); });
  }

  // Puts the current word on the tiles in its own order.
  static void layOut(WakpadPlay& play) {
    // Writes the letters straight into the tiles instead of swapping them, so the tile ids stay
    // where they are. The current word must have at least as many letters as there are tiles, or
    // the index runs past the answer.
    const auto answer = play.Answer();
    for (std::size_t i = 0; i < play.tiles.size(); ++i) play.tiles[i].letterCharacter = answer[i];
  }

  // Spins to the next word (lock released), solves it with its effects ended.
  static WakpadPlay::Check solveNext(WakpadPlay& play) {
    // A solved word leaves its effects running and its spin the lock held, so both are ended
    // before the next spin is asked for. On a fresh game neither is active and the two calls do no
    // harm. The spin has to come before SetTiles, because the spin chooses the word that the tiles
    // then show.
    play.SolvedEffectsEnded();
    play.SpinLockEnded();
    // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function that returns
    // void and this one returns the check.
    EXPECT_TRUE(play.SpinTitles(false).accepted);
    play.SetTiles();
    layOut(play);
    return play.CheckForCorrectAnswer();
  }

  // Sets an absolute amount by applying the difference through ItemManager: with 3 held and 1
  // wanted, delta is -2 and two are taken away. An equal amount changes nothing. A failed ASSERT
  // leaves this helper, but the calling test carries on.
  void setTickets(int amount) {
    auto* ticket = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Ticket);
    ASSERT_NE(ticket, nullptr);
    const int delta = amount - ticket->Quantity;
    if (delta > 0) ItemManager::Increase(ticket->PlayerAsset, delta, ItemManager::kTestSource);
    if (delta < 0) ItemManager::Decrease(ticket->PlayerAsset, -delta, ItemManager::kTestSource);
  }
  int tickets() { return AssetFinder::FindPlayerItemByName(TagsAndPrefs::Ticket)->Quantity; }

  std::vector<WakpadProgressData> saves;
};

// ---- the fixed numbers

TEST(WakpadRules, TimeLimitAndAddedTimeFollowTheWordLength) {
  struct Case {
    int size, maxScore;
    float limit;
    int solved, ticket;
  };
  // In each row the limit is the seconds for a solved word times the number of words: 4 letters
  // give 3 * 10 = 30, 5 letters give 4 * 8 = 32. Four letters are the special case with 3 s and 10
  // s; the lengths 3, 5 and 6 all get 4 s and 14 s.
  for (const Case c : {Case{4, 10, 30, 3, 10}, Case{5, 8, 32, 4, 14}, Case{4, 4, 12, 3, 10},
                       Case{6, 5, 20, 4, 14}, Case{3, 7, 28, 4, 14}}) {
    SCOPED_TRACE(std::to_string(c.size) + " letters, " + std::to_string(c.maxScore) + " words");
    EXPECT_EQ(wakpad::PuzzleTime(c.size, c.maxScore), c.limit);
    EXPECT_EQ(wakpad::SolvedWordSeconds(c.size), c.solved);
    EXPECT_EQ(wakpad::ContinueSeconds(c.size), c.ticket);
  }
}

TEST(WakpadRules, StarsComeAtAQuarterAHalfAndAllByIntegerDivision) {
  // For each maxScore: the star each score reaches, from score 0 on.
  const std::map<int, std::vector<int>> cases = {
      {10, {0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 3}},
      {7, {0, 1, 0, 2, 0, 0, 0, 3}},
      {4, {0, 1, 2, 0, 3}},
      // A quarter of 3 is 0: no star 1 is ever reached, the first word gives star 2.
      {3, {1, 2, 0, 3}},
      {1, {1, 3}},
  };
  for (const auto& [maxScore, stars] : cases) {
    for (int score = 0; score < static_cast<int>(stars.size()); ++score) {
      SCOPED_TRACE("maxScore " + std::to_string(maxScore) + " score " + std::to_string(score));
      // A star belongs to the exact score that reaches it, and 0 means no star at this score, not
      // the best so far: with 10 words, score 2 gives 1 and score 3 gives 0 again. With one word
      // the quarter and the half are both 0, and score 0 gives star 1, so the quarter takes
      // precedence over the half.
      EXPECT_EQ(wakpad::StarForScore(score, maxScore), stars[static_cast<std::size_t>(score)]);
    }
  }
  EXPECT_EQ(wakpad::Thresholds(10).quarter, 2);
  EXPECT_EQ(wakpad::Thresholds(10).half, 5);
  EXPECT_EQ(wakpad::Thresholds(7).quarter, 1);
  EXPECT_EQ(wakpad::Thresholds(7).half, 3);
}

TEST(WakpadRules, SkinsAndLightsByDifficulty) {
  EXPECT_EQ(wakpad::SkinFor(PuzzleDifficulty::Easy), wakpad::WakpadSkin::GOLDEN);
  EXPECT_EQ(wakpad::SkinFor(PuzzleDifficulty::Normal), wakpad::WakpadSkin::VIOLET);
  EXPECT_EQ(wakpad::SkinFor(PuzzleDifficulty::Hard), wakpad::WakpadSkin::BRONZE);
  EXPECT_EQ(wakpad::NeonIdleClip(wakpad::WakpadSkin::VIOLET), "Wakpad_Neon_Violet_IDLE");
  EXPECT_EQ(wakpad::WinClip(wakpad::WakpadSkin::BRONZE), "Wakpad_Win_Bronze");
}

// ---- content, shuffle, swaps, the answer

TEST_F(WakpadPlayTest, TheShuffleNeverLeavesTheWordSolved) {
  // Words with repeated letters have several right orders; each must still start wrong.
  const std::vector<Vocabulary> words = {{"بابا", "پدر", VocabDifficulty::Easy},
                                         {"ددار", "؟", VocabDifficulty::Easy},
                                         {"کتاب", "خواندنی", VocabDifficulty::Easy}};
  WakpadPlay play = make(settings(3), {}, words);
  play.FillContent();
  for (int round = 0; round < 300; ++round) {
    // Setting the index by hand skips the spin, so each of the three words is shuffled 100 times.
    play.puzzleIndex = round % 3;
    play.RandomizeTiles();
    const auto answer = play.Answer();
    std::vector<std::string> shown;
    bool solved = true;
    for (std::size_t i = 0; i < play.tiles.size(); ++i) {
      shown.push_back(play.tiles[i].letterCharacter);
      // Compares letters and not tile ids. In a word with a repeated letter two tiles can trade
      // places and the row still reads correctly, which a comparison of ids would miss.
      solved = solved && shown[i] == answer[i];
    }
    ASSERT_FALSE(solved) << "round " << round;
    // Sorted copies show that the shuffle keeps the same letters with the same counts; a lost or
    // doubled letter would make the word unsolvable.
    std::vector<std::string> sortedShown = shown, sortedAnswer = answer;
    std::sort(sortedShown.begin(), sortedShown.end());
    std::sort(sortedAnswer.begin(), sortedAnswer.end());
    ASSERT_EQ(sortedShown, sortedAnswer);
    EXPECT_FALSE(play.CheckForCorrectAnswer().correct);
  }
}

TEST_F(WakpadPlayTest, WordsTheRowCannotPlayAreLeftOutAndSpacesDoNotCount) {
  // The first word has one letter four times, so no order of it is wrong and the shuffle could
  // never start it unsolved. The second has six letters for a row of four. The third has four
  // letters once its space is dropped, so it stays, and its stored text keeps the space.
  const std::vector<Vocabulary> words = {
      {"سسسس", "بی‌ترتیب نمی‌شود", VocabDifficulty::Easy},
      {"کتابها", "بلند", VocabDifficulty::Easy},
      {"سر تا", "با فاصله", VocabDifficulty::Easy},
      {"دفتر", "برای نوشتن", VocabDifficulty::Easy}};
  // The capture has to exist before FillContent, which is where the unplayable words are logged.
  engine::log::Capture log;
  WakpadPlay play = make(settings(2), {}, words);
  play.FillContent();
  ASSERT_EQ(play.contents.size(), 2u);
  EXPECT_EQ(play.contents[0].vocab, "سر تا");
  EXPECT_EQ(play.contents[1].vocab, "دفتر");
  EXPECT_TRUE(log.contains("cannot be played"));
  play.puzzleIndex = 0;
  EXPECT_EQ(play.Answer(), (std::vector<std::string>{"س", "ر", "ت", "ا"}));
}

TEST_F(WakpadPlayTest, TheAnswerIsCheckedAfterASwapAndCountsOnce) {
  WakpadPlay play = make(settings(10));
  play.FillContent();
  ASSERT_TRUE(play.SpinTitles(false).accepted);
  play.SetTiles();
  // Tiles in reading order: tiles[0] (the rightmost) holds the first letter.
  layOut(play);
  // This exchange makes the row wrong only if the word's first and third letters differ. A word
  // such as بابا would still read correctly after it.
  play.Swap(0, 2);
  EXPECT_FALSE(play.CheckForCorrectAnswer().correct);
  EXPECT_EQ(play.score, 0);
  play.Swap(2, 0);
  const auto check = play.CheckForCorrectAnswer();
  EXPECT_TRUE(check.correct);
  EXPECT_TRUE(check.wordsRemain);
  EXPECT_EQ(play.score, 1);
  // Swapped away and back during its effects, the word is not scored again.
  play.Swap(1, 3);
  play.Swap(1, 3);
  EXPECT_FALSE(play.CheckForCorrectAnswer().correct);
  EXPECT_EQ(play.score, 1);
  // Tiles keep their identity through swaps.
  const int id = play.tiles[1].id;
  // The two swaps above cancelled out, so this single one carries the tile from slot 1 to slot 3,
  // and SlotOf finds it there by its id.
  play.Swap(1, 3);
  EXPECT_EQ(play.SlotOf(id), 3);
}

// ---- spins

TEST_F(WakpadPlayTest, TheSpinLockRefusesASecondSpinUntilItEnds) {
  WakpadPlay play = make(settings(10));
  play.FillContent();
  const auto first = play.SpinTitles(false);
  ASSERT_TRUE(first.accepted);
  // The first spin shows word 0 instead of moving on from it; later spins advance the index.
  EXPECT_TRUE(first.firstSpin);
  EXPECT_EQ(first.passes, wakpad::kAutoSpinPasses);
  EXPECT_EQ(first.clues.size(), 7u);
  EXPECT_EQ(first.description, play.contents[0].description);
  // A refused spin must leave the game untouched, so the index is checked as well as the result.
  EXPECT_FALSE(play.SpinTitles(true).accepted);
  EXPECT_EQ(play.puzzleIndex, 0);
  play.SpinLockEnded();
  const auto player = play.SpinTitles(true);
  ASSERT_TRUE(player.accepted);
  EXPECT_FALSE(player.firstSpin);
  EXPECT_EQ(player.passes, wakpad::kPlayerSpinPasses);
  // A player's spin flashes ten clues. With the last entry left out, the twelve words offer
  // eleven, which is enough for ten without a repeat.
  ASSERT_EQ(player.clues.size(), 10u);
  // Distinct clues, never the list's last entry.
  std::vector<std::string> clues = player.clues;
  std::sort(clues.begin(), clues.end());
  // std::unique removes only neighbouring repeats, so the clues are sorted first; it returns end()
  // when there was nothing to remove.
  EXPECT_EQ(std::unique(clues.begin(), clues.end()), clues.end());
  EXPECT_EQ(std::count(player.clues.begin(), player.clues.end(), play.contents[11].description), 0);
  EXPECT_EQ(play.score, 0);  // a spin skips the word, the score stays
}

TEST_F(WakpadPlayTest, AShortListFlashesWhatItHasAndARunOutListIsDrawnAgain) {
  int draws = 0;
  // Built directly instead of through make() so that the source can count how often it is asked
  // for words. The save callback is left empty, as no word is solved here.
  WakpadPlay play(settings(2, 4, 3),
                  [&draws](const WakpadPlay::Settings&) {
                    ++draws;
                    return fourLetterWords(3);
                  },
                  {}, {});
  play.FillContent();
  EXPECT_EQ(draws, 1);
  for (int i = 0; i < 3; ++i) {
    play.SpinLockEnded();
    const auto spin = play.SpinTitles(true);
    ASSERT_TRUE(spin.accepted);
    // Three words without the last one leave two clues, fewer than a player's spin would otherwise
    // flash.
    EXPECT_EQ(spin.clues.size(), 2u);
    EXPECT_FALSE(spin.wrapped);
  }
  play.SpinLockEnded();
  // The three spins above used indexes 0, 1 and 2. This one would pass the end of the list, so the
  // source is asked a second time and the index returns to 0.
  const auto wrapped = play.SpinTitles(true);
  ASSERT_TRUE(wrapped.accepted);
  EXPECT_TRUE(wrapped.wrapped);
  EXPECT_EQ(draws, 2);
  EXPECT_EQ(play.puzzleIndex, 0);
  // The wrapped spin shows the new list's first word: its clue and its tiles.
  EXPECT_EQ(wrapped.description, play.contents[0].description);
  EXPECT_FALSE(play.SetTiles().correct);
}

TEST_F(WakpadPlayTest, APlayerSpinWaitsForTheSolvedEffectsAndNothingMovesAfterTheEnd) {
  WakpadPlay play = make(settings(2));
  play.FillContent();
  solveNext(play);
  ASSERT_TRUE(play.effectsRunning());
  // With the lock released, the running effects are the one thing left to refuse the player's
  // spin.
  play.SpinLockEnded();
  EXPECT_FALSE(play.SpinTitles(true).accepted);
  // The automatic spin that ends the effects is not refused by them.
  EXPECT_TRUE(play.SpinTitles(false).accepted);
  play.SetTiles();
  layOut(play);
  EXPECT_TRUE(play.CheckForCorrectAnswer().won);
  // The lock is released again so that it cannot be the cause of the refusals. The automatic spin
  // was accepted during effects earlier, so its refusal here comes from the end of the game.
  play.SpinLockEnded();
  EXPECT_FALSE(play.SpinTitles(true).accepted);
  EXPECT_FALSE(play.SpinTitles(false).accepted);
}

// ---- stars against the saved best

TEST_F(WakpadPlayTest, AWholeGameClaimsEachStarOnceAndStarThreeEndsIt) {
  WakpadPlay play = make(settings(10));
  play.FillContent();
  // The countdown has to be running before the first word, otherwise the check that star 3 stops
  // it would prove nothing.
  ASSERT_TRUE(play.StartDecreaseTimer());
  std::vector<int> claimed;
  for (int word = 1; word <= 10; ++word) {
    const auto check = solveNext(play);
    ASSERT_TRUE(check.correct) << "word " << word;
    claimed.push_back(check.starClaimed);
    EXPECT_EQ(check.won, word == 10);
    EXPECT_EQ(check.wordsRemain, word < 10);
  }
  // For 10 words the stars fall on the 2nd, the 5th (10 / 2) and the 10th word. The twelve words
  // in the list are enough to get there without drawing again.
  EXPECT_EQ(claimed, (std::vector<int>{0, 1, 0, 0, 2, 0, 0, 0, 0, 3}));
  // Saved after each claim.
  ASSERT_EQ(saves.size(), 3u);
  EXPECT_EQ(saves[0].ClaimedStar, 1);
  EXPECT_EQ(saves[1].ClaimedStar, 2);
  EXPECT_EQ(saves[2].ClaimedStar, 3);
  // The countdown stopped with star 3.
  EXPECT_FALSE(play.timer.timerDecreasing);
  EXPECT_FALSE(play.CountdownSecond());
  const auto result = play.ShowFinalResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->claimedStar, 3);
  EXPECT_EQ(result->previousStar, 0);
  EXPECT_EQ(result->newStars, 3);
  EXPECT_TRUE(result->firstWin);
  EXPECT_EQ(result->score, 10);
  // A give-up after the end pays nothing twice.
  EXPECT_FALSE(play.ShowFinalResult());
}

TEST_F(WakpadPlayTest, OnlyStarsAboveTheEarlierBestArePaid) {
  struct Case {
    const char* name;
    int previous;
    int words;  // solved before the final result
    std::vector<int> claims;
    int claimedStar, newStars;
  };
  // maxScore 10: stars at 2, 5 and 10.
  const std::vector<Case> cases = {
      {"best 1, give up after a half", 1, 6, {0, 0, 0, 0, 2, 0}, 2, 1},
      {"best 1, give up between quarter and half", 1, 3, {0, 0, 0}, 0, 0},
      {"best 2, give up after a half", 2, 6, {0, 1, 0, 0, 0, 0}, 1, 0},
      {"best 3, all words again", 3, 10, {0, 1, 0, 0, 2, 0, 0, 0, 0, 3}, 3, 0},
      {"best 2, all words", 2, 10, {0, 1, 0, 0, 0, 0, 0, 0, 0, 3}, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fields are filled by position: PreviousClaimedStar, MapId, PointId, ClaimedStar.
    WakpadPlay play = make(settings(10), WakpadProgressData{c.previous, 1, 5, 0});
    play.FillContent();
    std::vector<int> claims;
    for (int w = 0; w < c.words; ++w) claims.push_back(solveNext(play).starClaimed);
    EXPECT_EQ(claims, c.claims);
    const auto result = play.ShowFinalResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->claimedStar, c.claimedStar);
    EXPECT_EQ(result->previousStar, c.previous);
    EXPECT_EQ(result->newStars, c.newStars);
    EXPECT_FALSE(result->firstWin);
  }
}

TEST_F(WakpadPlayTest, AStarClaimedInALeftGameIsPaidByTheNextOne) {
  // The last game reached star 2 and was left (back key or a kill): the
  // record kept ClaimedStar 2. A quarter reached now does not lower it.
  WakpadPlay play = make(settings(10), WakpadProgressData{0, 1, 5, 2});
  play.FillContent();
  solveNext(play);
  // The check reports the star reached by this word, while the record keeps the higher of the two,
  // 2 over 1, and is still saved. The final result pays from the record: 2 - 0 = 2 new stars.
  EXPECT_EQ(solveNext(play).starClaimed, 1);
  EXPECT_EQ(play._progressData.ClaimedStar, 2);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].ClaimedStar, 2);
  const auto result = play.ShowFinalResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->newStars, 2);
  EXPECT_TRUE(result->firstWin);
}

// ---- the countdown

TEST_F(WakpadPlayTest, TheTimeRunsOutAfterTheLimitAndSolvedWordsGiveTimeBack) {
  WakpadPlay play = make(settings(4));  // 12 s
  play.FillContent();
  EXPECT_EQ(play.timer._puzzleTime, 12);
  ASSERT_TRUE(play.StartDecreaseTimer());
  EXPECT_FALSE(play.StartDecreaseTimer());  // once per game
  // Eleven seconds pass without the end; the twelfth call returns true. Later calls return false,
  // so the end of the time is reported once and a caller cannot act on it twice.
  for (int s = 1; s < 12; ++s) ASSERT_FALSE(play.CountdownSecond()) << s;
  EXPECT_EQ(play.timer.RemainingSeconds(), 1);
  EXPECT_FLOAT_EQ(play.timer.Fill(), 1.0f / 12);
  EXPECT_TRUE(play.CountdownSecond());
  EXPECT_TRUE(play.timeIsUp());
  EXPECT_FALSE(play.timer.timerDecreasing);
  EXPECT_FALSE(play.CountdownSecond());
  EXPECT_EQ(play.timer.RemainingSeconds(), 0);
}

TEST_F(WakpadPlayTest, AddedTimeCanPushTheTimerBelowZero) {
  WakpadTimer timer(12);
  timer.StartColourRun();
  // The timer counts elapsed seconds upward: 1 after this call, then 1 - 3 - 3 = -5 after both
  // additions. Remaining time is 12 - (-5) = 17, and the fill of 17 / 12 is capped at 1.
  timer.Second();
  timer.AddTime(3);
  timer.AddTime(3);
  EXPECT_FLOAT_EQ(timer._timer, -5);
  EXPECT_FLOAT_EQ(timer.Fill(), 1);         // the ring shows full
  EXPECT_EQ(timer.RemainingSeconds(), 17);  // more than the limit
  // The ring's colour runs toward red over the limit, back on added time.
  WakpadTimer ring(10);
  ring.StartColourRun();
  ring.AdvanceColour(5);
  EXPECT_NEAR(ring.colourPosition(), 0.5f, 1e-5);
  // Seconds and colour advance by separate calls, so the countdown must be brought level with the
  // colour by hand. Five elapsed seconds less the three added leave 2 of 10, which is the position
  // 0.2 that the colour returns to.
  for (int s = 0; s < 5; ++s) ring.Second();
  ring.AddTime(3);  // 3 s back at the whole run's pace: 0.2
  ring.AdvanceColour(3);
  EXPECT_NEAR(ring.colourPosition(), 0.2f, 1e-5);
  // Then toward red over the 8 s left.
  ring.AdvanceColour(4);
  EXPECT_NEAR(ring.colourPosition(), 0.6f, 1e-5);
  ring.AdvanceColour(100);
  EXPECT_EQ(ring.currentColor(), WakpadTimer::endingColor);
}

TEST_F(WakpadPlayTest, ContinuingCostsOneTicketAndGivingUpNeedsNone) {
  WakpadPlay play = make(settings(4));
  play.FillContent();
  play.StartDecreaseTimer();
  // A Ticket can be used only while the time is up: the offer is refused while the countdown runs,
  // and again once the final result has been taken.
  EXPECT_EQ(play.ContinueWithTicket(), WakpadPlay::Continue::NotNow);
  for (int s = 0; s < 12; ++s) play.CountdownSecond();
  ASSERT_TRUE(play.timeIsUp());

  setTickets(1);
  EXPECT_EQ(play.ContinueWithTicket(), WakpadPlay::Continue::Continued);
  EXPECT_EQ(tickets(), 0);
  EXPECT_FALSE(play.timeIsUp());
  EXPECT_TRUE(play.timer.timerDecreasing);
  EXPECT_EQ(play.timer.RemainingSeconds(), 10);  // four letters: 10 s more
  // The ten bought seconds run out like the first twelve, and the time can be up a second time in
  // the same game.
  for (int s = 0; s < 10; ++s) play.CountdownSecond();
  ASSERT_TRUE(play.timeIsUp());
  // No Ticket left: nothing is spent, the game is given up.
  EXPECT_EQ(play.ContinueWithTicket(), WakpadPlay::Continue::NoTicket);
  EXPECT_EQ(tickets(), 0);
  // A refusal for want of a Ticket does not end the game by itself; the result is still there to
  // be taken by this call.
  const auto result = play.ShowFinalResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->claimedStar, 0);
  EXPECT_EQ(result->newStars, 0);
  EXPECT_EQ(play.ContinueWithTicket(), WakpadPlay::Continue::NotNow);
}

TEST_F(WakpadPlayTest, FiveLetterWordsBuyFourteenSeconds) {
  // Two words are fewer than the eight needed to win, which does not matter here: the limit comes
  // from the settings, 8 * 4 = 32 s, and no word is played.
  WakpadPlay play = make(settings(8, 5), {},
                         {{"باران", "از ابر می‌بارد", VocabDifficulty::Easy},
                          {"کبوتر", "پرنده‌ای", VocabDifficulty::Easy}});
  play.FillContent();
  EXPECT_EQ(play.timer._puzzleTime, 32);
  play.StartDecreaseTimer();
  for (int s = 0; s < 32; ++s) play.CountdownSecond();
  setTickets(2);
  ASSERT_EQ(play.ContinueWithTicket(), WakpadPlay::Continue::Continued);
  EXPECT_EQ(play.timer.RemainingSeconds(), 14);
  EXPECT_EQ(tickets(), 1);
}

// ---- the tutorial

TEST_F(WakpadPlayTest, TheTutorialPlaysItsTwoWordsWithOneExchangeEach) {
  auto s = settings(4);
  s.tutorial = true;
  WakpadPlay play = make(s);
  play.FillContent();
  ASSERT_GE(play.contents.size(), 2u);
  // The tutorial's words are not in the list handed to make(). They take the first two places, and
  // the size stays at 12 instead of growing to 14.
  EXPECT_EQ(play.contents[0].vocab, "درسا");
  EXPECT_EQ(play.contents[0].description, "نامی دخترانه");
  EXPECT_EQ(play.contents[1].vocab, "قرمز");
  EXPECT_EQ(play.contents[1].description, "از رنگ های اصلی");
  EXPECT_EQ(play.contents.size(), 12u);  // the rest of the list stays
  EXPECT_EQ(play.GetCurrentAnswer(), "\"درسا\"");
  EXPECT_FALSE(play.StartDecreaseTimer());  // the tutorial starts it itself

  ASSERT_TRUE(play.SpinTitles(false).accepted);
  // In the tutorial SetTiles makes one fixed exchange instead of a random shuffle, so the exact
  // row can be checked and a single swap solves it.
  EXPECT_FALSE(play.SetTiles().correct);
  auto shown = [&play] {
    std::string s;
    for (const auto& t : play.tiles) s += t.letterCharacter;
    return s;
  };
  EXPECT_EQ(shown(), "داسر");  // letters 1 and 3 exchanged
  play.Swap(3, 1);             // the finger's drag: tile 3 onto tile 1
  EXPECT_TRUE(play.CheckForCorrectAnswer().correct);
  // The answer text already names the second word once the first is solved, before the effects end
  // and before the next spin.
  EXPECT_EQ(play.GetCurrentAnswer(), "\"قرمز\"");

  play.SolvedEffectsEnded();
  play.SpinLockEnded();
  ASSERT_TRUE(play.SpinTitles(false).accepted);
  EXPECT_FALSE(play.SetTiles().correct);
  EXPECT_EQ(shown(), "مرقز");  // letters 0 and 2 exchanged
  play.Swap(0, 2);
  EXPECT_TRUE(play.CheckForCorrectAnswer().correct);

  // StartDecreaseTimer refuses in a tutorial game, so this call is what sets the countdown going
  // once both words are done.
  play.StartCountdownAfterTutorial();
  EXPECT_TRUE(play.timerStarted);
  EXPECT_TRUE(play.timer.timerDecreasing);
}

// ---- the shipped words

TEST_F(WakpadPlayTest, EveryShippedWordOfTheWakpadLengthsCanBePlayed) {
  LevelContentManager content{analytics};
  ASSERT_TRUE(content.LoadContent(KALVOR_CONTENT_DIR).empty());
  content.Start();
  for (int length : {4, 5}) {
    SCOPED_TRACE(std::to_string(length) + " letters");
    const auto& words = content.DescribedVocabularies(length);
    ASSERT_GE(words.size(), 12u);
    WakpadPlay play = make(settings(1, length), {}, words);
    engine::log::Capture log;
    play.FillContent();
    // Equal sizes mean that FillContent dropped none of the content's words, either for their
    // length or for consisting of one repeated letter.
    EXPECT_EQ(play.contents.size(), words.size());
    EXPECT_FALSE(log.contains("cannot be played"));
  }
}

TEST_F(WakpadPlayTest, EveryWakpadPointOfTheMapsDrawsWordsEnoughToWin) {
  LevelContentManager content{analytics};
  ASSERT_TRUE(content.LoadContent(KALVOR_CONTENT_DIR).empty());
  content.Start();
  MapsAndStairs maps;
  ASSERT_TRUE(maps.Load(KALVOR_CONTENT_DIR).empty());
  int points = 0;
  for (const MapDesign& map : maps.maps) {
    for (const MapPointDesign& point : map.points) {
      const PointDetails& d = point.pointDetails;
      if (d.puzzleType != PuzzleType::Wakpad) continue;
      ++points;
      SCOPED_TRACE("map " + std::to_string(map.mapId) + " point " +
                   std::to_string(point.pointInformation.pointId));
      WakpadPlay play(WakpadPlay::Settings::FromPoint(d, false), WakpadPlay::ContentFrom(content),
                      {}, {});
      play.FillContent();
      // Checked after the unplayable words are left out. With at least maxScore words a player can
      // win without the list being drawn again.
      EXPECT_GE(static_cast<int>(play.contents.size()), d.maxScore);
      EXPECT_GT(wakpad::PuzzleTime(d.puzzleSize, d.maxScore), 0);
    }
  }
  // Keeps the loop from passing with nothing to check. The number has to be changed whenever a
  // Wakpad point is added to the maps or removed from them.
  EXPECT_EQ(points, 47);
}

TEST_F(WakpadPlayTest, TheBestResultIsStoredPerMapAndPoint) {
  LevelContentManager content{analytics};
  ASSERT_TRUE(content.LoadContent(KALVOR_CONTENT_DIR).empty());
  content.Start();
  PointDetails details;
  details.puzzleType = PuzzleType::Wakpad;
  details.maxScore = 4;
  details.puzzleSize = 4;
  details.totalEasyVocab = 3;
  details.totalNormalVocab = 2;
  details.totalHardVocab = 1;
  PointInformation here, there;
  here.mapId = there.mapId = 4;
  here.pointId = 14;
  there.pointId = 20;
  // LoadedPoint holds pointers, and ProgressData is given the address of this object. Pointing
  // pointInformation at another point is enough to switch records, and all of these objects must
  // outlive the ProgressData.
  LoadedPoint loaded{&details, &here};
  ProgressData progress(&loaded);

  auto playTo = [&](int words) {
    WakpadPlay play(WakpadPlay::Settings::FromPoint(details, false),
                    WakpadPlay::ContentFrom(content), progress.LoadWakpadProgressData(),
                    WakpadPlay::SaveTo(progress));
    play.FillContent();
    EXPECT_EQ(play.contents.size(), 6u);  // the point's grades: 3 + 2 + 1
    for (int w = 0; w < words; ++w) solveNext(play);
    // ShowFinalResult gives a result once per game, so each call of playTo builds a new game and
    // takes its result a single time before dereferencing it.
    return *play.ShowFinalResult();
  };
  EXPECT_EQ(playTo(2).newStars, 2);  // a half of 4
  // With maxScore 4 the stars fall on 1 and 2 words, so two words claim star 2.
  // PreviousClaimedStar is still 0 in the stored record: taking the final result does not move the
  // claimed star over.
  EXPECT_EQ(
      storedJson(TagsAndPrefs::WakpadProgressData),
      engine::Json::parse(R"([{"PreviousClaimedStar":0,"MapId":4,"PointId":14,"ClaimedStar":2}])"));
  loaded.pointInformation = &there;
  EXPECT_EQ(playTo(1).newStars, 1);
  EXPECT_EQ(storedJson(TagsAndPrefs::WakpadProgressData).size(), 2u);

  // As after a restart, the first point's record is read back.
  restart();
  loaded.pointInformation = &here;
  // A new ProgressData after the restart has to take the record from storage, so the star cannot
  // come from the object used before.
  ProgressData again(&loaded);
  const WakpadProgressData& record = again.LoadWakpadProgressData();
  EXPECT_EQ(record.ClaimedStar, 2);
  EXPECT_EQ(record.PointId, 14);
}

// ---- swapping

class WakpadSwapTest : public WakpadPlayTest {
 protected:
  // Shows the first word on the tiles before swapping is switched on. The swap tests look at tile
  // ids and callbacks and never at the letters, so the random shuffle does not affect them.
  void SetUp() override {
    play.FillContent();
    play.SpinTitles(false);
    play.SetTiles();
    manager.SwitchOn();
  }

  // The tile ids in slot order. SetTiles changes letters and not ids, so a fresh row reads "0123",
  // and a swap of slots 1 and 3 gives "0321".
  std::string order() const {
    std::string s;
    for (const auto& t : play.tiles) s += std::to_string(t.id);
    return s;
  }

  // Declared before the manager, which is constructed with this game; members are initialised in
  // the order of their declaration.
  WakpadPlay play = make(settings(10));
  std::vector<std::string> calls;
  std::map<int, engine::Color> colours;
  int checks = 0;
  // The callbacks are given by position: colour, lift, lower, home, swap, and the check after a
  // swap. The last one only counts its calls, so no word is scored in these tests.
  Wakpad_DragAndDropManager manager{
      play,
      {[this](int id, engine::Color c) { colours[id] = c; },
       [this](int id) { calls.push_back("lift " + std::to_string(id)); },
       [this](int id) { calls.push_back("lower " + std::to_string(id)); },
       [this](int id) { calls.push_back("home " + std::to_string(id)); },
       [this](int a, int b) {
         calls.push_back("swap " + std::to_string(a) + " " + std::to_string(b));
       },
       [this] { ++checks; }}};
};

TEST_F(WakpadSwapTest, TapOneTileThenAnotherSwapsThem) {
  manager.Tap(0);
  EXPECT_EQ(manager.draggedTile, 0);
  EXPECT_EQ(colours[0], manager.dragColor);
  manager.Tap(0);  // the same tile again: unselected
  EXPECT_EQ(manager.draggedTile, -1);
  EXPECT_EQ(colours[0], manager.dropColor);
  manager.Tap(1);
  manager.Tap(3);
  EXPECT_EQ(order(), "0321");
  EXPECT_EQ(calls.back(), "swap 1 3");
  EXPECT_FALSE(manager.playerCanDrag);
  // No swap until the pause after the check has passed.
  manager.Tap(0);
  manager.BeginDrag(2);
  EXPECT_EQ(manager.draggedTile, 1);
  EXPECT_EQ(checks, 0);
  manager.SwapFrameAfter();
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(manager.draggedTile, -1);
  EXPECT_EQ(colours[1], manager.dropColor);
  manager.Tap(0);
  EXPECT_EQ(manager.draggedTile, -1);
  manager.SwapPauseEnded();
  EXPECT_TRUE(manager.playerCanDrag);
  manager.Tap(0);
  EXPECT_EQ(manager.draggedTile, 0);
}

TEST_F(WakpadSwapTest, ADropOnATileSwapsAndADropBesideThemGoesHome) {
  manager.BeginDrag(2);
  EXPECT_EQ(calls.back(), "lift 2");
  EXPECT_TRUE(manager.Drag(2));
  manager.EndDrag(2);  // no tile beneath
  EXPECT_EQ(order(), "0123");
  EXPECT_EQ(calls[calls.size() - 2], "lower 2");
  EXPECT_EQ(calls.back(), "home 2");
  EXPECT_EQ(manager.draggedTile, -1);

  manager.BeginDrag(2);
  manager.Drag(2);
  // The drop arrives before the end of the drag. EndDrag must then neither swap again nor send the
  // tile home, which is why the swap is counted.
  manager.DropOn(0);
  manager.EndDrag(2);
  EXPECT_EQ(order(), "2103");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "swap 2 0"), 1);
  manager.SwapFrameAfter();
  EXPECT_EQ(checks, 1);
  manager.SwapPauseEnded();
  // A drag that begins with no motion yet cannot drop: the tile goes home.
  manager.BeginDrag(3);
  manager.DropOn(1);
  manager.EndDrag(3);
  EXPECT_EQ(order(), "2103");
  // Home comes before lower here, the reverse of the drop beside the tiles above.
  EXPECT_EQ(calls.back(), "lower 3");
  EXPECT_EQ(calls[calls.size() - 2], "home 3");
}

TEST_F(WakpadSwapTest, TimeOutSendsTheSelectedTileBackAndKeepsSwappingOff) {
  manager.BeginDrag(1);
  manager.Drag(1);
  // Switching off in the middle of a drag sends the tile home and lowers it at once. The drag
  // events that still arrive afterwards must change nothing, so Drag returns false and the drop
  // leaves the order as it was.
  manager.SwitchOff();
  EXPECT_EQ(calls.back(), "lower 1");
  EXPECT_EQ(calls[calls.size() - 2], "home 1");
  EXPECT_FALSE(manager.Drag(1));
  manager.DropOn(2);
  EXPECT_EQ(order(), "0123");
  manager.Tap(2);
  EXPECT_EQ(manager.draggedTile, -1);

  // A swap whose pause ends after the time ran out leaves swapping off.
  manager.SwitchOn();
  manager.Tap(0);
  manager.Tap(1);
  // The time runs out between the swap and its two follow-up calls. Those calls still arrive, and
  // SwapPauseEnded must not turn dragging back on; that takes another SwitchOn.
  manager.SwitchOff();
  manager.SwapFrameAfter();
  manager.SwapPauseEnded();
  EXPECT_FALSE(manager.playerCanDrag);
  manager.SwitchOn();  // continued with a Ticket
  EXPECT_TRUE(manager.playerCanDrag);
}

}  // namespace
}  // namespace kalvor
