// The sudoku board on simulated time, driven as a player would: tiles
// dragged onto tiles or tapped in turn, the hint buttons, the victory popup
// with its chest, the moves running out and the way back to the map.

#include "game/minigames/sudoku/slot_controller.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "engine/persian_digits.h"
#include "game/content/content_loader.h"
#include "game/core/level_manager.h"
#include "game/core/platform.h"
#include "game/core/scripted_random_source.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/sudoku/sudoku_drag_and_drop_manager.h"
#include "game/minigames/sudoku/sudoku_hints.h"
#include "game/palace/palace_controllers.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/rewards/item_collect_popup.h"
#include "game/shell/popup_manager.h"
#include "game/testing/flow_stand_ins.h"
#include "game/testing/game_driver.h"

namespace kalvor {
namespace {

std::vector<int> solutionWithSwaps(std::vector<std::pair<int, int>> swaps) {
  std::vector<int> p(16);
  std::iota(p.begin(), p.end(), 0);
  for (auto [a, b] : swaps)
    std::swap(p[static_cast<std::size_t>(a)], p[static_cast<std::size_t>(b)]);
  return p;
}

class SlotControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.storePastTheIntro();
    driver = std::make_unique<GameDriver>(services, GameDriver::contentOptions(KALVOR_CONTENT_DIR));
    ASSERT_TRUE(driver->reachMainMenu());
    map.levelManager = &game().levelManager();
    game().references().mapController = &map;
    details.puzzleType = PuzzleType::Suduko;
    details.levelId = 0;  // آشپز / بینی / رویا / وارد
    details.levelNumber = 9;
    info.mapId = 7;
    info.pointId = 3;
    square = ContentLoader::LoadSudoku(KALVOR_CONTENT_DIR).value.at(0);
  }

  Game& game() { return driver->game(); }
  LevelManager& lm() { return game().levelManager(); }
  SlotController* board() { return dynamic_cast<SlotController*>(lm().board(PuzzleType::Suduko)); }
  SudokuTable& table() { return *board()->table(); }

  // Enters the point and waits for the deal to end. With a permutation, the
  // deal draws it (the spin's letters draw the lowest entry).
  void enter(std::vector<int> deal = {}) {
    engine::Services saved = platform();
    if (!deal.empty()) {
      std::deque<int> script(deal.begin(), deal.end());
      scripted.Script(std::move(script));
      engine::Services s = saved;
      s.random = &scripted;
      setPlatform(s);
    }
    lm().LoadSodoko({&details, &info});
    ASSERT_TRUE(driver->runUntil([this] { return board() != nullptr; }));
    ASSERT_TRUE(driver->runUntil([this] { return !board()->dealing(); }, 15));
    setPlatform(saved);
    driver->tick(0.5);
  }

  // A finger drag from the tile at grid place a onto the tile at place b.
  void drag(int a, int b) {
    ASSERT_TRUE(driver->drag("#SdCell" + std::to_string(a), "#SdCell" + std::to_string(b)))
        << driver->lastError();
    driver->tick(SudokuDragAndDropManager::kSwapLockSeconds + 0.1);
  }
  void tapCell(int g) {
    ASSERT_TRUE(driver->tap("#SdCell" + std::to_string(g))) << driver->lastError();
  }

  // Drags right letters into place one place at a time, as a player would.
  int solveByDrags() {
    int swaps = 0;
    for (int g = 0; g < 16; ++g) {
      const std::string& want = square.tableContent[static_cast<std::size_t>(g)];
      if (table().LetterAt(g) == want) continue;
      for (int h = g + 1; h < 16; ++h) {
        if (table().LetterAt(h) == want &&
            table().LetterAt(h) != square.tableContent[static_cast<std::size_t>(h)]) {
          drag(h, g);
          driver->tick(1.5);  // the line effects
          ++swaps;
          break;
        }
      }
    }
    return swaps;
  }

  std::string movesText() { return driver->find("#SdMoves")->text()->text; }
  int balance(std::string_view name) { return AssetFinder::FindPlayerItemByName(name)->Quantity; }
  void coins(int amount) {
    auto* coin = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin);
    const int delta = amount - coin->Quantity;
    if (delta > 0) ItemManager::Increase(coin->PlayerAsset, delta, ItemManager::kTestSource);
    if (delta < 0) ItemManager::Decrease(coin->PlayerAsset, -delta, ItemManager::kTestSource);
  }

  TestServices services{7};
  std::unique_ptr<GameDriver> driver;
  test::ScriptedRandom scripted;
  MapStandIn map;
  PointDetails details;
  PointInformation info;
  Sodoko square;
};

TEST_F(SlotControllerTest, TheDealOfASquareAndSeedShowsItsLettersRowByRow) {
  lm().LoadSodoko({&details, &info});
  ASSERT_TRUE(driver->runUntil([this] { return board() != nullptr; }));
  SlotController& b = *board();
  EXPECT_EQ(movesText(), "حرکت‌های باقی‌مانده: ۳۰");
  // Row 4 is dealt first: after its spin its tiles hold their letters, row 1's none yet.
  driver->tick(SlotController::kDealStartSeconds + 0.45);
  for (int g : {12, 13, 14, 15})
    EXPECT_EQ(b.tile(table().TileAt(g)).shownLetter(), table().LetterAt(g)) << g;
  for (int g : {0, 1, 2, 3}) EXPECT_EQ(b.tile(table().TileAt(g)).shownLetter(), "") << g;
  EXPECT_TRUE(b.dealing());
  EXPECT_FALSE(b.Playable());
  ASSERT_TRUE(driver->runUntil([&b] { return !b.dealing(); }, 10));
  // Seed 7 deals the first square so (places 0 to 15, top-left first).
  std::vector<std::string> shown;
  for (int g = 0; g < 16; ++g) {
    EXPECT_EQ(b.tile(table().TileAt(g)).shownLetter(), table().LetterAt(g));
    shown.push_back(table().LetterAt(g));
  }
  const std::vector<std::string> seven{"و", "ش", "ی", "ز", "ا", "ی", "ی", "د",
                                       "آ", "ب", "پ", "ر", "و", "ا", "ر", "ن"};
  EXPECT_EQ(shown, seven);
  // The tiles stand in their cells.
  for (int g = 0; g < 16; ++g)
    EXPECT_EQ(b.tile(table().TileAt(g)).node()->position(), SlotController::CellPosition(g));
}

TEST_F(SlotControllerTest, ASwapCompletingRowsAndColumnsCostsOneMoveAndShowsTheirClues) {
  enter(solutionWithSwaps({{0, 15}, {5, 10}}));
  ASSERT_EQ(table().SolvedCount(), 0);
  drag(15, 0);  // the two corner letters back where they belong
  EXPECT_EQ(movesText(), "حرکت‌های باقی‌مانده: ۲۹");
  ASSERT_TRUE(driver->runUntil([this] { return table().SolvedCount() == 4; }, 6));
  driver->tick(2);
  EXPECT_EQ(table().remainingMove(), 29);
  for (int line : {4, 7, 0, 3}) EXPECT_TRUE(table().Solved(line)) << line;
  // Their tiles are green; the clues are in their places: row 1, row 4, and
  // the leftmost and rightmost columns (columnHints[3] and [0]).
  EXPECT_EQ(board()->tile(table().TileAt(0)).node()->color(), SudokuTile::kSolved);
  SudokuHints& hints = board()->hints();
  EXPECT_EQ(hints.rowHintText(0), "سطر ۱: " + square.rowHints[0]);
  EXPECT_EQ(hints.rowHintText(3), "سطر ۴: " + square.rowHints[3]);
  EXPECT_EQ(hints.columnHintText(0), "ستون ۱: " + square.columnHints[0]);
  EXPECT_EQ(hints.columnHintText(3), "ستون ۴: " + square.columnHints[3]);
  EXPECT_EQ(hints.rowHintText(1), "سطر ۲: ؟");

  // A green tile stays where it is.
  drag(0, 5);
  EXPECT_EQ(table().remainingMove(), 29);
  // Tap, then tap: the second swap mends the rest (rows 2, 3, columns 2, 3) for one more move.
  tapCell(5);
  EXPECT_EQ(board()->dragAndDrop().draggedTile, table().TileAt(5));
  tapCell(10);
  ASSERT_TRUE(driver->runUntil([this] { return board()->hasWon(); }, 8));
  EXPECT_EQ(table().remainingMove(), 28);
}

TEST_F(SlotControllerTest, ADropOffTheTilesReturnsTheTileStillSelectedAndASwapOfNothingCostsOne) {
  enter(solutionWithSwaps({{0, 15}, {5, 10}}));
  const int tile1 = table().TileAt(1);
  ASSERT_TRUE(driver->drag("#SdCell1", "#SdMovesPlate"));
  driver->tick(0.5);
  EXPECT_EQ(board()->tile(tile1).node()->position(), SlotController::CellPosition(1));
  EXPECT_EQ(board()->dragAndDrop().draggedTile, tile1);
  EXPECT_EQ(table().remainingMove(), 30);
  // The selected tile swaps with the next one tapped: nothing mended, one move.
  tapCell(2);
  // The two glide; for half a second no tile is taken.
  EXPECT_FALSE(board()->dragAndDrop().playerCanDrag);
  tapCell(3);
  EXPECT_EQ(board()->dragAndDrop().draggedTile, -1);
  driver->tick(0.6);
  EXPECT_TRUE(board()->dragAndDrop().playerCanDrag);
  EXPECT_EQ(table().TileAt(2), tile1);
  EXPECT_EQ(board()->tile(tile1).node()->position(), SlotController::CellPosition(2));
  EXPECT_EQ(table().remainingMove(), 29);
  EXPECT_EQ(table().SolvedCount(), 0);
  // Tapping the selected tile again lets it go.
  tapCell(3);
  tapCell(3);
  EXPECT_EQ(board()->dragAndDrop().draggedTile, -1);
  // A paused board (a dialog over it) takes no swap.
  lm().PauseMiniGame(true);
  drag(1, 3);
  EXPECT_EQ(table().remainingMove(), 29);
  lm().PauseMiniGame(false);
  drag(1, 3);
  EXPECT_EQ(table().remainingMove(), 28);
}

TEST_F(SlotControllerTest, EqualLettersCountInEitherPlace) {
  // The two ی of places 4 and 6 change places; only places 0 and 1 are wrong.
  enter(solutionWithSwaps({{4, 6}, {0, 1}}));
  drag(1, 0);
  ASSERT_TRUE(driver->runUntil([this] { return board()->hasWon(); }, 10));
  EXPECT_EQ(table().remainingMove(), 29);
}

TEST_F(SlotControllerTest, TheWinPaysFiveStarsAndALegendaryChestOnce) {
  enter();
  const int stars = balance(TagsAndPrefs::Star);
  const int swaps = solveByDrags();
  EXPECT_LE(swaps, 15);
  ASSERT_TRUE(driver->runUntil([this] { return board()->hasWon(); }, 10));
  EXPECT_TRUE(table().AllSolved());
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars + 5);
  EXPECT_EQ(map.wins, (std::vector<std::vector<int>>{{5, 0, 5}}));
  EXPECT_EQ(board()->machineAnimation, "Won");
  // Every solved line showed its clue but the last one.
  int hidden = 0;
  for (int i = 0; i < 4; ++i) {
    hidden += board()->hints().rowHintText(i).ends_with(": ؟") ? 1 : 0;
    hidden += board()->hints().columnHintText(i).ends_with(": ؟") ? 1 : 0;
  }
  EXPECT_EQ(hidden, 1);
  // The back key cannot leave between the stars and the popup.
  driver->back();
  EXPECT_FALSE(game().popupManager().IsOpen(game().popupManager().exitMiniGamePopup()));
  ASSERT_TRUE(
      driver->runUntil([this] { return driver->find("#FiveStarBox")->activeInHierarchy(); }, 4));
  ItemCollectPopup& collect = game().palace().itemCollect();
  ASSERT_TRUE(driver->runUntil([&collect] { return collect.open(); }, 20));
  EXPECT_EQ(collect.source, "Suduko");
  // The player opens the chest and collects; the stars were paid once.
  ASSERT_TRUE(driver->openTheChests());
  EXPECT_FALSE(collect.amounts().empty());  // what the Legendary Chest held
  ASSERT_TRUE(driver->tap("#CollectButton"));
  ASSERT_TRUE(driver->runUntil([&collect] { return !collect.open(); }, 20));
  driver->tick(5);
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars + 5);
  EXPECT_EQ(map.wins.size(), 1u);
}

TEST_F(SlotControllerTest, OutOfMovesTheTilesFallNoSwapIsTakenAndTheMapIsOffered) {
  enter(solutionWithSwaps({{0, 15}, {5, 10}}));
  const int stars = balance(TagsAndPrefs::Star);
  for (int i = 0; i < 30; ++i) drag(i % 2 == 0 ? 1 : 2, i % 2 == 0 ? 2 : 1);
  EXPECT_EQ(movesText(), "حرکت‌های باقی‌مانده: ۰");
  EXPECT_TRUE(board()->outOfMoves());
  ASSERT_TRUE(
      driver->runUntil([this] { return driver->find("#SdOutOfMoves")->activeInHierarchy(); }, 4));
  for (const auto& t : board()->tiles)
    EXPECT_FLOAT_EQ(t->node()->position().y, SlotController::kFallHeight);
  // The machine is off: a swap or a hint changes nothing and spends nothing.
  const std::string before = table().LetterAt(1);
  board()->dragAndDrop().Tap(table().TileAt(1));
  board()->dragAndDrop().Tap(table().TileAt(2));
  board()->hints().LetterHintSelected();
  board()->hints().ClueHintSelected();
  driver->tick(3);
  EXPECT_EQ(table().LetterAt(1), before);
  EXPECT_EQ(table().remainingMove(), 0);
  EXPECT_EQ(movesText(), "حرکت‌های باقی‌مانده: ۰");
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars);
  EXPECT_TRUE(map.wins.empty());
  // The notice leads back to the map.
  ASSERT_TRUE(driver->tap("#SdOutOfMovesBack"));
  ASSERT_TRUE(driver->runUntil(
      [this] { return lm().loadingState() == LoadingState::MapLoaded && lm().fadesRunning() == 0; },
      10));
  EXPECT_EQ(board(), nullptr);
}

TEST_F(SlotControllerTest, TheLetterHintIsFreeAndSpendsAMove) {
  for (int money : {0, 900}) {
    SCOPED_TRACE(money);
    enter();
    coins(money);
    ASSERT_TRUE(driver->tap("#SdLetterHint"));
    EXPECT_TRUE(board()->hints().hintRunning());
    // While the hint points at tiles, they take no swap.
    tapCell(0);
    tapCell(1);
    EXPECT_EQ(board()->dragAndDrop().draggedTile, -1);
    ASSERT_TRUE(driver->runUntil([this] { return !board()->hints().hintRunning(); }, 8));
    driver->tick(0.2);
    EXPECT_EQ(balance(TagsAndPrefs::Coin), money);
    int placed = 0;
    for (int g = 0; g < 16; ++g) {
      const auto& t = table().tiles()[static_cast<std::size_t>(table().TileAt(g))];
      if (t.solved) {
        ++placed;
        EXPECT_EQ(table().LetterAt(g), square.tableContent[static_cast<std::size_t>(g)]);
      }
    }
    EXPECT_GE(placed, 1);
    EXPECT_EQ(table().remainingMove(), 29);
    lm().LoadMapScene();
    ASSERT_TRUE(driver->runUntil([this] { return board() == nullptr; }, 10));
    driver->tick(1);
  }
}

TEST_F(SlotControllerTest, TheClueHintIsFreeShowsAClueInTheBannerAndThePanel) {
  for (int money : {0, 900}) {
    SCOPED_TRACE(money);
    enter();
    coins(money);
    ASSERT_TRUE(driver->tap("#SdClueHint"));
    ASSERT_TRUE(driver->runUntil([this] { return board()->hints().hintPopupShown(); }, 8));
    EXPECT_EQ(balance(TagsAndPrefs::Coin), money);
    EXPECT_EQ(table().remainingMove(), 30);
    const std::vector<int> open = table().GetUnrevealedHintIndexes();
    ASSERT_EQ(open.size(), 7u);
    int line = -1;
    for (int k = 0; k < 8; ++k)
      if (table().Revealed(k)) line = k;
    EXPECT_NE(line, 7);  // row 4 is never the pick while others are open
    const std::string clue = table().ClueOf(line);
    EXPECT_NE(board()->hints().bannerText().find(clue), std::string::npos);
    ASSERT_TRUE(driver->tap("#SdHintPanelClose"));
    EXPECT_FALSE(board()->hints().hintPopupShown());
    lm().LoadMapScene();
    ASSERT_TRUE(driver->runUntil([this] { return board() == nullptr; }, 10));
    driver->tick(1);
  }
}

TEST_F(SlotControllerTest, APointWithoutASquareSaysSoAndLeadsBackToTheMap) {
  details.levelId = 400;
  lm().LoadSodoko({&details, &info});
  ASSERT_TRUE(driver->runUntil([this] { return board() != nullptr; }));
  driver->tick(0.5);
  EXPECT_EQ(board()->table(), nullptr);
  ASSERT_TRUE(driver->find("#SdNoPuzzle")->activeInHierarchy());
  ASSERT_TRUE(driver->tap("#SdBackToMap"));
  ASSERT_TRUE(driver->runUntil([this] { return board() == nullptr; }, 10));
}

}  // namespace
}  // namespace kalvor
