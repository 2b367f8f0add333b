// The door puzzle's rules without a board: the deal, moving words, the window
// check and solving, and the two hints with their prices and cooldown. Time
// is the engine loop's, stepped frame by frame; the deals draw from a seeded
// source.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/random.h"
#include "game/content/content_loader.h"
#include "game/core/platform.h"
#include "game/minigames/vocabdoor/drag_and_drop_manager_vocab.h"
#include "game/minigames/vocabdoor/hints_vocab.h"
#include "game/minigames/vocabdoor/vocab_controller.h"
#include "game/minigames/vocabdoor/vocab_loader.h"

namespace kalvor {
namespace {

using State = ColumnState_Vocab::State;

// The result comes back even when the load fails, because EXPECT only records the failure and lets
// the function go on. A test then runs on whatever value the failed load holds.
std::vector<VocabDoor> contentSets() {
  auto load = ContentLoader::LoadVocabDoors(KALVOR_CONTENT_DIR);
  EXPECT_TRUE(load.ok());
  return load.value;
}

// What the rules told the look, in order.
struct RecordingView : VocabDoorView {
  // The calls are kept in the order they came, not just counted, since the tests check which of
  // two windows solved first. Both numbers count from 0, while the comments in the tests speak of
  // windows 1 to 4.
  std::vector<std::pair<int, int>> solved;  // window, category
  // A counter rather than a flag, so that a win announced twice shows up as 2.
  int wins = 0;
  std::vector<int> returned, shown, blinked;
  std::vector<std::pair<int, std::string>> named;
  void WindowSolved(int window, int category) override { solved.emplace_back(window, category); }
  void Won() override { ++wins; }
  void TileReturned(int tile) override { returned.push_back(tile); }
  void WordShown(int tile) override { shown.push_back(tile); }
  void WindowBlinked(int window) override { blinked.push_back(window); }
  void WindowNamed(int window, const std::string& name) override {
    named.emplace_back(window, name);
  }
};

// Wires the real loader, controller, drag manager and hints to the recording view and a purse kept
// in plain fields. No time passes unless a test runs the loop, so jumps, locks and cooldowns stay
// pending until then. A test first deals, then moves words by tile id, runs the loop and reads the
// view's lists.
class VocabDoorRules : public ::testing::Test {
 protected:
  VocabDoorRules()
      : loader(contentSets()),
        controller(loader, view),
        drag(controller, loop, owner, view),
        hints(controller, loop, owner, purse(), view) {
    // The controller is built before the hints, which take it in their constructor, so the link
    // back can only be set here, once both exist.
    controller.setHints(&hints);
  }

  void SetUp() override { seed(7); }

  // The fixture owns the generator and the platform gets only a plain pointer to it, so each new
  // generator has to be handed over again through setPlatform. Seeding again also restarts the
  // sequence: draws already made no longer count.
  void seed(std::uint64_t value) {
    random = std::make_unique<engine::SeededRandom>(value);
    engine::Services services;
    services.random = random.get();
    setPlatform(services);
  }

  // The closures read the fixture's fields at the moment they are called, so a test can change
  // coins at any time and the next purchase sees the new balance.
  Hints_Vocab::Setup purse() {
    Hints_Vocab::Setup setup;
    setup.coins = [this] { return coins; };
    setup.pay = [this](int price) {
      // A balance equal to the price is enough: 125 coins pay for a 125-coin hint and leave 0.
      // With 124 nothing is taken, the notice is counted and false tells the caller not to give
      // the hint.
      if (coins < price) {
        ++coinNotices;
        return false;
      }
      coins -= price;
      return true;
    };
    // Shares its counter with a refused payment, so the tests see one number of notices whichever
    // way the notice was asked for.
    setup.showCoinNotice = [this] { ++coinNotices; };
    setup.designEvent = [this](std::string_view id) { events.emplace_back(id); };
    return setup;
  }

  // A fresh deal of one set, then the board's start: hints reset, clue filled.
  void deal(int set) {
    hints.ResetHints();
    // The names and tiles below are read from what this call fills in, so it must come before
    // them. The ASSERT leaves only this helper when it fails; the calling test goes on.
    ASSERT_TRUE(loader.InitialLevel(set));
    hints.clue = loader.CategoryNames();
    controller.PlaceTiles();
  }

  // Category c's word w (c = 3: the unrelated words).
  std::string word(int c, int w) const {
    return loader.vocabColumns[static_cast<std::size_t>(c)].vocabs[static_cast<std::size_t>(w)];
  }

  // Set 0 laid out so that one swap between windows 1 and 2 completes both
  // (each holds three of its words and one of the other's), and the same for
  // windows 3 and 4 with the third category and the unrelated words.
  void nearlySolved() {
    // The deal supplies the categories and the clue list; its shuffled slots are then overwritten.
    // The misplaced pairs are slot 3 of window index 0 with slot 0 of index 1, and slot 3 of index
    // 2 with slot 0 of index 3.
    deal(0);
    const std::vector<std::string> slots{
        word(0, 0), word(0, 1), word(0, 2), word(1, 0),   // window 1
        word(0, 3), word(1, 1), word(1, 2), word(1, 3),   // window 2
        word(2, 0), word(2, 1), word(2, 2), word(3, 0),   // window 3
        word(2, 3), word(3, 1), word(3, 2), word(3, 3)};  // window 4
    layOut(slots);
  }

  // Needs sixteen words, window by window, and each should be a word of the current deal used
  // once. The list index gives the place: 11 is window 11 / 4 = 2, slot 11 % 4 = 3. The categories
  // and the clue list stay as dealt.
  void layOut(const std::vector<std::string>& slots) {
    const std::array series{&loader.vocabSeries_01, &loader.vocabSeries_02, &loader.vocabSeries_03,
                            &loader.vocabSeries_04};
    for (int k = 0; k < 16; ++k)
      (*series[static_cast<std::size_t>(k / 4)])[static_cast<std::size_t>(k % 4)] = slots[k];
    // Writing the loader's series does not move existing tiles; placing them again brings the new
    // layout onto the board. Tile ids read before this call should not be used after it.
    controller.PlaceTiles();
  }

  int tileAt(int window, int slot) {
    VocabTile* t = controller.TileAt(window, slot);
    // An empty place gives -1 instead of a null dereference, so a wrong expectation fails as a
    // comparison.
    return t ? t->id : -1;
  }

  // Tap one word, then another, and let the jump and the drop lock pass.
  void tapSwap(int windowA, int slotA, int windowB, int slotB) {
    // Both ids are read before the first tap, because the second tap starts the swap and the slots
    // then hold other tiles.
    const int a = tileAt(windowA, slotA);
    const int b = tileAt(windowB, slotB);
    drag.Tap(a);
    drag.Tap(b);
    // The lock outlasts even the long jump of half a second, so on return both words have landed,
    // their windows are checked and the next tap is accepted.
    loop.runFor(DragAndDropManager_Vocab::kDropLockSeconds);
  }

  // Members are built in this order and destroyed in reverse. The loop, owner, view, loader and
  // controller are passed to the objects below them, so they must stay above to outlive them.
  engine::Loop loop;
  engine::OwnerToken owner;
  std::unique_ptr<engine::SeededRandom> random;
  RecordingView view;
  VocabLoader loader;
  VocabController controller;
  DragAndDropManager_Vocab drag;
  int coins = 10000;
  int coinNotices = 0;
  std::vector<std::string> events;
  Hints_Vocab hints;
};

// ---- the deal

TEST_F(VocabDoorRules, OneSetDealsItsSixteenWordsInAKnownOrderForTheSeed) {
  deal(1);
  const VocabDoor& set = loader.vocabs[1];
  EXPECT_EQ(loader.vocabColumns[0].categoryName, set.vocabSeries_01[0]);
  EXPECT_EQ(loader.vocabColumns[1].categoryName, set.vocabSeries_02[0]);
  EXPECT_EQ(loader.vocabColumns[2].categoryName, set.vocabSeries_03[0]);
  EXPECT_EQ(loader.vocabColumns[3].categoryName, "کلمات بی ربط");
  // In a content series entry 0 is the category name and 1 to 4 are its words. The unrelated words
  // come after those: two from the first series and one from each of the others, 2 + 1 + 1 = 4.
  EXPECT_EQ(loader.vocabColumns[3].vocabs,
            (std::vector<std::string>{set.vocabSeries_01[5], set.vocabSeries_01[6],
                                      set.vocabSeries_02[5], set.vocabSeries_03[5]}));
  EXPECT_EQ(hints.clue, loader.CategoryNames());
  ASSERT_EQ(loader.allVocabs.size(), 16u);
  EXPECT_EQ(loader.allVocabs[0], set.vocabSeries_01[1]);
  EXPECT_EQ(loader.allVocabs[15], set.vocabSeries_03[5]);

  std::vector<std::string> dealt;
  for (int w = 0; w < 4; ++w)
    for (int s = 0; s < 4; ++s) dealt.push_back(loader.Slot(w, s));
  // Comparing sorted copies proves that the deal only reorders the words, with none lost or
  // doubled. The copies leave the dealt order untouched for the checks that follow.
  std::vector<std::string> sorted = dealt, words = loader.allVocabs;
  std::sort(sorted.begin(), sorted.end());
  std::sort(words.begin(), words.end());
  // The four words below depend on the generator, the content of set 1 and the number and order of
  // draws in the deal; changing any of these can change them.
  EXPECT_EQ(sorted, words);
  // Seed 7 deals set 1 this way, every time.
  EXPECT_EQ(std::vector<std::string>(dealt.begin(), dealt.begin() + 4),
            (std::vector<std::string>{"پرتقال", "خرس", "راننده", "گرگ"}));
  EXPECT_NE(dealt, loader.allVocabs);

  // The first deal has used up draws, so the same seed must be set again before a second loader
  // can repeat it.
  seed(7);
  VocabLoader again(loader.vocabs);
  ASSERT_TRUE(again.InitialLevel(1));
  EXPECT_EQ(again.vocabSeries_01, loader.vocabSeries_01);
  EXPECT_EQ(again.vocabSeries_04, loader.vocabSeries_04);
  seed(8);
  ASSERT_TRUE(again.InitialLevel(1));
  EXPECT_TRUE(again.vocabSeries_01 != loader.vocabSeries_01 ||
              again.vocabSeries_02 != loader.vocabSeries_02);
}

TEST_F(VocabDoorRules, RandomDealTakesEachCategoryFromADifferentSet) {
  loader.randomVocabulary = true;
  for (std::uint64_t s : {1u, 2u, 3u, 4u, 5u}) {
    seed(s);
    ASSERT_TRUE(loader.InitialLevel(0));
    const auto& r = loader.randomSeries;
    // All three pairs are compared, since r[0] != r[1] and r[1] != r[2] alone would still allow
    // r[0] == r[2]. Each index picks the set for one series, and the unrelated words come from the
    // same sets as their series.
    EXPECT_TRUE(r[0] != r[1] && r[1] != r[2] && r[0] != r[2]);
    const VocabDoor& a = loader.vocabs[static_cast<std::size_t>(r[0])];
    const VocabDoor& b = loader.vocabs[static_cast<std::size_t>(r[1])];
    const VocabDoor& c = loader.vocabs[static_cast<std::size_t>(r[2])];
    EXPECT_EQ(loader.vocabColumns[0].categoryName, a.vocabSeries_01[0]);
    EXPECT_EQ(loader.vocabColumns[1].categoryName, b.vocabSeries_02[0]);
    EXPECT_EQ(loader.vocabColumns[2].categoryName, c.vocabSeries_03[0]);
    EXPECT_EQ(loader.vocabColumns[1].vocabs,
              std::vector<std::string>(b.vocabSeries_02.begin() + 1, b.vocabSeries_02.begin() + 5));
    EXPECT_EQ(loader.vocabColumns[3].vocabs,
              (std::vector<std::string>{a.vocabSeries_01[5], a.vocabSeries_01[6],
                                        b.vocabSeries_02[5], c.vocabSeries_03[5]}));
  }
}

TEST_F(VocabDoorRules, TutorialDealsSetZeroInOrderWithItsSixSlots) {
  ASSERT_TRUE(loader.InitialTutorialLevel());
  // The keys are flat slot numbers, window times 4 plus slot: 9 is slot 1 of window index 2. Slots
  // not listed keep the unshuffled order of allVocabs.
  const std::map<int, std::string> overwritten{{0, "نوشابه"}, {4, "آبگوشت"}, {8, "شربت"},
                                               {9, "کلاس"},   {12, "شیر"},   {13, "قرمه سبزی"}};
  std::vector<std::string> dealt;
  for (int k = 0; k < 16; ++k) {
    dealt.push_back(loader.Slot(k / 4, k % 4));
    auto it = overwritten.find(k);
    EXPECT_EQ(dealt.back(), it != overwritten.end() ? it->second : loader.allVocabs[k]) << k;
  }
  // The six fixed words must be the very words they push out, only rearranged; a word from
  // elsewhere or a repeated one would make the sorted lists differ.
  std::sort(dealt.begin(), dealt.end());
  std::vector<std::string> words = loader.allVocabs;
  std::sort(words.begin(), words.end());
  EXPECT_EQ(dealt, words);
}

TEST_F(VocabDoorRules, ContentThatCannotServeADealIsRefused) {
  engine::log::Capture log;
  EXPECT_FALSE(loader.InitialLevel(-1));
  // The set count is the first index past the end, so this and -1 test both edges of the range.
  EXPECT_FALSE(loader.InitialLevel(static_cast<int>(loader.vocabs.size())));
  // Six entries suit the second and third series, whose last used index is 5, but the first needs
  // a seventh for its second unrelated word at index 6.
  VocabLoader shortSet({VocabDoor{{"a", "b", "c", "d", "e", "f"},
                                  {"a", "b", "c", "d", "e", "f"},
                                  {"a", "b", "c", "d", "e", "f"}}});
  EXPECT_FALSE(shortSet.InitialLevel(0));
  EXPECT_FALSE(shortSet.InitialTutorialLevel());
  // A random deal takes its three categories from three different sets, which two sets cannot
  // provide.
  VocabLoader twoSets(std::vector<VocabDoor>(loader.vocabs.begin(), loader.vocabs.begin() + 2));
  twoSets.randomVocabulary = true;
  EXPECT_FALSE(twoSets.InitialLevel(0));
  EXPECT_TRUE(log.contains("VocabDoor content"));
}

// ---- moving words and solving

TEST_F(VocabDoorRules, SwapsWithinOneWindowNeverSolveIt) {
  nearlySolved();
  // Whatever the order, window index 0 keeps three words of category 0 and one of category 1, so
  // no category is complete. Only the count of four is checked afterwards, not which slot each
  // word ends in.
  for (auto [a, b] : {std::pair{0, 1}, {0, 3}, {1, 2}, {2, 3}, {3, 0}, {1, 3}}) tapSwap(0, a, 0, b);
  EXPECT_TRUE(view.solved.empty());
  EXPECT_EQ(controller.columnStates[0].state, State::None);
  EXPECT_EQ(controller.TilesIn(0), 4);
}

TEST_F(VocabDoorRules, ASwapCompletingTwoWindowsSolvesBothAndTheDoorIsWonOnce) {
  nearlySolved();
  const int fromFirst = tileAt(0, 3);
  const int fromSecond = tileAt(1, 0);
  drag.BeginDrag(fromFirst);
  drag.DropOn(fromSecond);
  // The dropped word is in place at once; window 1 waits for the displaced one.
  EXPECT_EQ(controller.tiles[static_cast<std::size_t>(fromFirst)].window, 1);
  // The displaced word counts for no window while it is in the air, so window index 0 has three
  // words and cannot be solved yet.
  EXPECT_EQ(controller.TilesIn(0), 3);
  EXPECT_EQ(view.solved, (std::vector<std::pair<int, int>>{{1, 1}}));
  // The displaced word goes from slot 0 of one window to slot 3 of its neighbour, which is far
  // enough for the long jump. Its landing triggers the second check.
  loop.runFor(DragAndDropManager_Vocab::kLongJumpSeconds);
  EXPECT_EQ(view.solved, (std::vector<std::pair<int, int>>{{1, 1}, {0, 0}}));
  EXPECT_EQ(controller.columnStates[0].state, State::Solved);
  EXPECT_FALSE(controller.tiles[static_cast<std::size_t>(fromFirst)].interactable);
  EXPECT_EQ(view.wins, 0);

  // Lets the drop lock of the first swap run out; otherwise the taps of the next swap would be
  // ignored.
  loop.runFor(1);
  tapSwap(2, 3, 3, 0);
  EXPECT_EQ(view.solved.size(), 4u);
  EXPECT_EQ(view.wins, 1);
  EXPECT_TRUE(controller.won());
  // A solved window takes no more words, and the won door no more moves.
  drag.Tap(tileAt(0, 0));
  EXPECT_FALSE(drag.VocabSelected);
  // Asking again about a window that is already solved must not report a second win.
  controller.CheckForCorrectAnswer(3);
  EXPECT_EQ(view.wins, 1);
}

TEST_F(VocabDoorRules, TheUnrelatedWordsAreACategoryOfTheirOwn) {
  nearlySolved();
  tapSwap(2, 3, 3, 0);
  ASSERT_EQ(view.solved.size(), 2u);
  EXPECT_EQ(view.solved[0], (std::pair{3, 3}));  // the drop's window first
  EXPECT_EQ(view.solved[1], (std::pair{2, 2}));
  EXPECT_EQ(loader.vocabColumns[3].categoryName, "کلمات بی ربط");
  EXPECT_TRUE(loader.vocabColumns[3].solved);
  // Solving a category removes its name from the clue list, so a later clue cannot spend coins on
  // it. The names left keep their order.
  EXPECT_EQ(hints.clue, (std::vector<std::string>{loader.vocabColumns[0].categoryName,
                                                  loader.vocabColumns[1].categoryName}));
}

TEST_F(VocabDoorRules, ADropOnTheAreaPutsTheWordBack) {
  nearlySolved();
  const int tile = tileAt(0, 3);
  ASSERT_TRUE(drag.BeginDrag(tile));
  drag.DropOutside();
  EXPECT_EQ(view.returned, std::vector<int>{tile});
  EXPECT_FALSE(drag.VocabSelected);
  // Putting a word back starts no drop lock, unlike a swap: the next pick-up works without running
  // the loop.
  EXPECT_TRUE(drag.playerCanDrag);
  EXPECT_EQ(tileAt(0, 3), tile);
  // A drop on the dragged word itself, or on a solved window, is a drop on the area.
  ASSERT_TRUE(drag.BeginDrag(tile));
  drag.DropOn(tile);
  EXPECT_EQ(view.returned.size(), 2u);
  EXPECT_TRUE(drag.BeginDrag(tile));
}

TEST_F(VocabDoorRules, TapThenTapSwapsAcrossWindowsAndTappingTwiceLetsGo) {
  nearlySolved();
  const int a = tileAt(2, 1), b = tileAt(3, 2);
  drag.Tap(a);
  drag.Tap(a);
  EXPECT_FALSE(drag.VocabSelected);
  drag.Tap(a);
  EXPECT_TRUE(drag.VocabSelected);
  drag.Tap(b);
  // Half a second covers the longest jump, so both words have landed, though the drop lock is
  // still on.
  loop.runFor(0.5);
  EXPECT_EQ(tileAt(3, 2), a);
  EXPECT_EQ(tileAt(2, 1), b);
  EXPECT_EQ(controller.WordsIn(3)[2], word(2, 1));
}

TEST_F(VocabDoorRules, NothingIsPickedUpForThreeQuartersOfASecondAfterADrop) {
  nearlySolved();
  drag.Tap(tileAt(1, 1));
  drag.Tap(tileAt(2, 1));
  // The word tried next took no part in the swap and its window is unsolved, so only the lock can
  // refuse it. Both ways of picking up are tried, and 0.7 + 0.05 then reaches the full 0.75
  // seconds.
  loop.runFor(0.7);
  EXPECT_FALSE(drag.BeginDrag(tileAt(1, 2)));
  drag.Tap(tileAt(1, 2));
  EXPECT_FALSE(drag.VocabSelected);
  loop.runFor(0.05);
  EXPECT_TRUE(drag.playerCanDrag);
  EXPECT_TRUE(drag.BeginDrag(tileAt(1, 2)));
}

// The height is negative, an arc downwards, only when the tile starts higher than it lands; a
// level start arcs up. The time follows the straight distance: 262 across and 420 up is about 495,
// over 420, so it takes the long half second.
TEST(VocabDoorJump, HeightAndLengthFollowWhereTheTileStarts) {
  struct Case {
    DragAndDropManager_Vocab::SlotPlace from, to;
    float height;
    double seconds;
  } cases[] = {
      {{0, 0}, {1, 2}, -100, 0.25},  // above and right of its landing place: down
      {{1, 0}, {0, 2}, -100, 0.25},  // above and left: down
      {{0, 3}, {1, 0}, 100, 0.5},    // below: up; 262 across and 420 up is more than 420
      {{0, 1}, {3, 1}, 100, 0.5},    // level: up, three windows across
      {{2, 2}, {2, 1}, 100, 0.25},   // one slot up in its window
  };
  for (const Case& c : cases) {
    const VocabJump jump = DragAndDropManager_Vocab::JumpOf(0, c.from, c.to);
    EXPECT_EQ(jump.height, c.height) << c.from.window << c.from.slot;
    EXPECT_EQ(jump.seconds, c.seconds) << c.from.window << c.from.slot;
  }
}

// ---- hints

TEST_F(VocabDoorRules, RelativeWordsHintShowsTwoWordsAtATimeOfTheFirstUnsolvedCategory) {
  nearlySolved();
  hints.ShowRelativeVocabs();
  EXPECT_EQ(coins, 10000 - 125);
  EXPECT_EQ(view.shown, (std::vector<int>{tileAt(0, 0), tileAt(0, 1)}));
  EXPECT_TRUE(controller.tiles[static_cast<std::size_t>(tileAt(0, 0))].hinted);
  loop.runFor(4);
  hints.ShowRelativeVocabs();
  // The fourth word lies in window 2.
  EXPECT_EQ(view.shown, (std::vector<int>{tileAt(0, 0), tileAt(0, 1), tileAt(0, 2), tileAt(1, 0)}));
  EXPECT_EQ(events, (std::vector<std::string>(2, "Hint_VocabDoor:Relative:")));
  // All four words of the category are already shown, so a third request shows nothing and costs
  // nothing, even though the cooldown is over. The hint does not move on until that category is
  // solved.
  loop.runFor(4);
  hints.ShowRelativeVocabs();
  EXPECT_EQ(view.shown.size(), 4u);
  EXPECT_EQ(coins, 10000 - 250);

  tapSwap(0, 3, 1, 0);  // solves categories 0 and 1
  loop.runFor(4);
  hints.ShowRelativeVocabs();
  ASSERT_EQ(view.shown.size(), 6u);
  EXPECT_EQ(controller.tiles[static_cast<std::size_t>(view.shown[4])].text, word(2, 0));
  EXPECT_EQ(controller.tiles[static_cast<std::size_t>(view.shown[5])].text, word(2, 1));
  EXPECT_EQ(coins, 10000 - 375);
}

TEST_F(VocabDoorRules, AnyHintWithinFourSecondsOfTheLastDoesNothing) {
  nearlySolved();
  hints.ShowRelativeVocabs();
  loop.runFor(3.9);
  hints.ShowRelativeVocabs();
  hints.ShowClue();
  // Refused requests do not restart the cooldown. The time is now 3.9 + 3 = 6.9 seconds after the
  // paid hint; a restart at 3.9 would have lasted until 7.9 and the flag below would still be set.
  loop.runFor(3);
  EXPECT_EQ(coins, 10000 - 125);
  EXPECT_TRUE(view.named.empty());
  EXPECT_FALSE(hints.isOnCooldown);
  hints.ShowClue();
  EXPECT_EQ(coins, 10000 - 125 - 500);
}

TEST_F(VocabDoorRules, ClueNamesAWindowWhichOnlyThatCategorySolvesAndLocksTheOthers) {
  deal(0);
  // Window 2 holds category 0's words, window 1 category 1's but one.
  layOut({word(1, 0), word(1, 1), word(1, 2), word(2, 0),  //
          word(0, 0), word(0, 1), word(0, 2), word(3, 0),  //
          word(1, 3), word(2, 1), word(2, 2), word(2, 3),  //
          word(0, 3), word(3, 1), word(3, 2), word(3, 3)});
  hints.ShowClue();
  // The price is taken at the request, before the blinking ends and a window is named.
  EXPECT_EQ(coins, 10000 - 500);
  EXPECT_TRUE(view.named.empty());  // the free windows blink first
  // Three rounds over four free windows at 0.1 seconds each, plus 0.2 per round, make 1.8 seconds
  // and 3 * 4 = 12 blinks. The name is given only after the last round.
  loop.runFor(3 * (4 * 0.1 + 0.2));
  EXPECT_EQ(view.blinked.size(), 12u);
  ASSERT_EQ(view.named.size(), 1u);
  EXPECT_EQ(view.named[0], (std::pair{0, loader.vocabColumns[0].categoryName}));
  EXPECT_EQ(controller.columnStates[0].state, State::Revealed);
  for (int w : {1, 2, 3}) EXPECT_EQ(controller.columnStates[w].state, State::Locked) << w;
  EXPECT_TRUE(loader.vocabColumns[0].categoryRevealed);
  EXPECT_EQ(events, std::vector<std::string>{"Hint_VocabDoor:Clue:"});

  // Category 0's four words in window 2: matched, but the window is not theirs.
  engine::log::Capture log;
  // This swap also brings the fourth unrelated word into window index 3. Two windows now hold a
  // full category, and neither may solve while it is locked.
  tapSwap(1, 3, 3, 0);
  EXPECT_TRUE(view.solved.empty());
  EXPECT_TRUE(log.contains("Hint And Content not matched"));
  // Category 2's four in window 3, locked, and category 1's in window 1, named
  // for category 0: neither is solved.
  tapSwap(2, 0, 0, 3);
  // By now every window holds four words of one category, so it is the clue's naming and locks
  // alone that keep them unsolved.
  EXPECT_TRUE(view.solved.empty());
  // Window 1 named for category 0 takes its words; the locks go with the solve.
  tapSwap(0, 0, 1, 0);
  tapSwap(0, 1, 1, 1);
  tapSwap(0, 2, 1, 2);
  // The tapped word reaches window index 1 first and completes category 1 there, but that window
  // is still locked. The displaced word then lands in window index 0 and completes category 0, so
  // that solve comes first.
  tapSwap(0, 3, 1, 3);
  ASSERT_FALSE(view.solved.empty());
  EXPECT_EQ(view.solved[0], (std::pair{0, 0}));
  EXPECT_EQ(controller.columnStates[0].state, State::Solved);
  EXPECT_NE(controller.columnStates[1].state, State::Locked);
}

TEST_F(VocabDoorRules, WithTwoFreeWindowsOneClueNamesBoth) {
  nearlySolved();
  tapSwap(0, 3, 1, 0);  // windows 1 and 2 solved
  loop.runFor(1);
  hints.ShowClue();
  // With two free windows the same blinking takes 3 * (2 * 0.1 + 0.2) = 1.2 seconds, so both names
  // are out by now. Naming one of the last two settles the other, hence one price for both.
  loop.runFor(2);
  ASSERT_EQ(view.named.size(), 2u);
  EXPECT_EQ(view.named[0], (std::pair{2, loader.vocabColumns[2].categoryName}));
  EXPECT_EQ(view.named[1], (std::pair{3, std::string("کلمات بی ربط")}));
  EXPECT_TRUE(hints.clue.empty());
  EXPECT_EQ(controller.columnStates[2].usedHint, loader.vocabColumns[2].categoryName);
  // Once every category is named, another clue has nothing to name.
  loop.runFor(4);
  hints.ShowClue();
  // The cooldown has passed, so it is the empty clue list that stops the second request, before
  // any payment.
  EXPECT_EQ(coins, 10000 - 500);
}

TEST_F(VocabDoorRules, TheTutorialsClueNamesEveryWindowInOrderForNothing) {
  ASSERT_TRUE(loader.InitialTutorialLevel());
  hints.ResetHints();
  hints.clue = loader.CategoryNames();
  controller.PlaceTiles();
  // An empty purse shows that this clue never goes through payment: a charge would fail and count
  // a notice.
  coins = 0;
  hints.ShowClueForTutorial();
  loop.runFor(3);
  ASSERT_EQ(view.named.size(), 4u);
  for (int w = 0; w < 4; ++w) {
    EXPECT_EQ(view.named[static_cast<std::size_t>(w)],
              (std::pair{w, loader.vocabColumns[static_cast<std::size_t>(w)].categoryName}));
    EXPECT_EQ(controller.columnStates[static_cast<std::size_t>(w)].state, State::Revealed);
  }
  EXPECT_EQ(coinNotices, 0);
  EXPECT_FALSE(hints.isOnCooldown);
  EXPECT_TRUE(events.empty());
}

TEST_F(VocabDoorRules, TooFewCoinsOpenTheNoticeAndSpendNothing) {
  nearlySolved();
  struct Case {
    int coins;
    bool clue;
    int left;
    int notices;
  } cases[] = {{124, false, 124, 1}, {125, false, 0, 0}, {499, true, 499, 1}, {500, true, 0, 0}};
  for (const Case& c : cases) {
    // A bought hint starts the cooldown, which would silence the next case before its price is
    // checked. The cases sit at each price and one coin below it.
    loop.runFor(4);
    coins = c.coins;
    coinNotices = 0;
    c.clue ? hints.ShowClue() : hints.ShowRelativeVocabs();
    EXPECT_EQ(coins, c.left) << c.coins;
    EXPECT_EQ(coinNotices, c.notices) << c.coins;
  }
}

TEST_F(VocabDoorRules, TheRelativeHintFindsAWordWhereverItLiesNow) {
  nearlySolved();
  const std::string first = word(0, 0);
  tapSwap(0, 0, 3, 3);
  // The lookup goes by the word's text and returns the id of its tile, so it finds the word after
  // it has left its original window.
  EXPECT_EQ(hints.FindVocab(first), tileAt(3, 3));
  hints.ShowRelativeVocabs();
  EXPECT_EQ(view.shown.front(), tileAt(3, 3));
  // Displaced, it stays green; picking it up takes the green away.
  const int hinted = tileAt(3, 3);
  // The word from slot 2 of window index 2 is tapped first, so the hinted one is only pushed
  // aside, never picked up, and keeps its mark.
  tapSwap(2, 2, 3, 3);
  EXPECT_TRUE(controller.tiles[static_cast<std::size_t>(hinted)].hinted);
  drag.Tap(hinted);
  EXPECT_FALSE(controller.tiles[static_cast<std::size_t>(hinted)].hinted);
}

}  // namespace
}  // namespace kalvor
