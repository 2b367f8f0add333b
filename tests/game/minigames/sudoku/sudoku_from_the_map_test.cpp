// A player walks the map to a Sudoku point, enters it, solves the square by
// swaps and is paid and brought back to the map; another one runs out of moves.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/board/dice_controller.h"
#include "game/board/map_controller.h"
#include "game/board/map_record.h"
#include "game/content/content_loader.h"
#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/sudoku/slot_controller.h"
#include "game/minigames/sudoku/sudoku_drag_and_drop_manager.h"
#include "game/palace/palace_controllers.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/pending_rewards.h"
#include "game/records/progress_data.h"
#include "game/rewards/item_collect_popup.h"
#include "game/testing/game_driver.h"

namespace kalvor {
namespace {

// Sets only position, links and the two types; every other field keeps its default until
// sudokuRoad() fills in the level and the ids.
MapPointDesign point(float x, float y, std::vector<int> links, ItemType type, PuzzleType puzzle) {
  MapPointDesign p;
  p.x = x;
  p.y = y;
  p.pointInformation.nextPoint = std::move(links);
  p.pointDetails.itemType = type;
  p.pointDetails.puzzleType = puzzle;
  return p;
}

// A start point, then six Sudoku points in a row (any face lands on one),
// then the map's door.
MapDesign sudokuRoad() {
  MapDesign d;
  d.mapId = 1;
  d.height = 30;
  d.BotBound = 7.2f;
  // Both bounds stand 7.2 in from the ends of the 30 high map: 7.2 at the bottom, 22.8 at the top.
  d.TopBound = 30 - 7.2f;
  d.points.push_back(point(0, 2, {1}, ItemType::EmptyPoint, PuzzleType::None));
  for (int i = 1; i <= 6; ++i) {
    // Point i stands at y = 2 + 1.5 * i, so 3.5 for the first and 11 for the sixth, and links only
    // to the next index. The sixth links to 7, which is the door pushed after the loop.
    d.points.push_back(
        point(0, 2 + 1.5f * static_cast<float>(i), {i + 1}, ItemType::Puzzle, PuzzleType::Suduko));
    // solve() uses this id as an index into the loaded squares, so it must stay within what
    // LoadSudoku returns.
    d.points.back().pointDetails.levelId = i;  // squares 1 to 6
    d.points.back().pointDetails.levelNumber = i;
  }
  d.points.push_back(point(0, 13, {}, ItemType::Puzzle, PuzzleType::VocabDoor));
  // A point's id is its index in the vector. The links above are written as indexes and the stored
  // point conditions are looked up by pointId, so the points must keep this order.
  for (std::size_t i = 0; i < d.points.size(); ++i) {
    d.points[i].pointInformation.mapId = 1;
    d.points[i].pointInformation.pointId = static_cast<int>(i);
  }
  return d;
}

class SudokuFromTheMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store is prepared before the driver is built, because the game started by the driver
    // works on these services.
    services.storePastTheIntro();
    driver = std::make_unique<GameDriver>(services, GameDriver::contentOptions(KALVOR_CONTENT_DIR));
    ASSERT_TRUE(driver->reachMainMenu());
    // The test's own copy of the authored squares, from the same content directory as the game's;
    // solve() reads the right letters from it.
    puzzles = ContentLoader::LoadSudoku(KALVOR_CONTENT_DIR).value;
    // The road replaces the content's maps before the map scene is loaded, so that the scene is
    // built from it.
    game().mapController().mapsAndStairs.maps = {sudokuRoad()};
    game().progress().playerProgress.CurrentStairNumber = 1;
    lm().LoadMapScene();
    // The fades are waited for as well as the state, so the first tap does not meet a screen still
    // fading.
    ASSERT_TRUE(driver->runUntil([this] {
      return lm().loadingState() == LoadingState::MapLoaded && lm().fadesRunning() == 0;
    }));
    auto* dice = AssetFinder::FindPlayerItemByName(TagsAndPrefs::NormalDice);
    ItemManager::Increase(dice->PlayerAsset, 1, ItemManager::kTestSource);
  }

  Game& game() { return driver->game(); }
  LevelManager& lm() { return game().levelManager(); }
  // Null while the level manager has no Sudoku board, which the tests use both to wait for the
  // board and to see that it is gone.
  SlotController* board() { return dynamic_cast<SlotController*>(lm().board(PuzzleType::Suduko)); }
  int balance(std::string_view name) { return AssetFinder::FindPlayerItemByName(name)->Quantity; }

  // Rolls, walks onto a Sudoku point and enters it from the invitation.
  void walkIn() {
    ASSERT_TRUE(driver->tap("#RollDiceButton")) << driver->lastError();
    // The button may not exist yet while the player is still walking, so the node is checked for
    // null before it is asked whether it is active.
    ASSERT_TRUE(driver->runUntil(
        [this] {
          const engine::Node* n = driver->find("#EnterPuzzleButton");
          return n && n->activeInHierarchy();
        },
        15));
    driver->tick(1.0);  // the invitation pops in
    ASSERT_TRUE(driver->tap("#EnterPuzzleButton"));
    // The letters may be read and dragged only once the deal is over, so a board that merely
    // exists is not enough.
    ASSERT_TRUE(driver->runUntil([this] { return board() && !board()->dealing(); }, 15));
    driver->tick(0.5);
  }

  void drag(int a, int b) {
    ASSERT_TRUE(driver->drag("#SdCell" + std::to_string(a), "#SdCell" + std::to_string(b)))
        << driver->lastError();
    // Waits 0.1 s longer than the lock that follows a swap, so the next drag is not refused.
    driver->tick(SudokuDragAndDropManager::kSwapLockSeconds + 0.1);
  }

  // Drags right letters into place one place at a time; the swaps it took.
  int solve() {
    // Looked up through the point actually entered, since the dice decides which of the six
    // squares is played.
    const Sodoko& square =
        puzzles.at(static_cast<std::size_t>(lm().loadedPoint.pointDetails->levelId));
    SudokuTable& table = *board()->table();
    int swaps = 0;
    for (int g = 0; g < 16; ++g) {
      const std::string& want = square.tableContent[static_cast<std::size_t>(g)];
      if (table.LetterAt(g) == want) continue;
      // Places before g are already right, so only later ones are searched. A twin standing in its
      // own place is passed over: if g wants a letter that h rightly holds, taking it would only
      // move the gap to h. Some misplaced copy must remain, as the board holds exactly the
      // square's letters. Each swap mends at least one place, so 15 swaps are enough and the 30
      // moves cannot run out.
      for (int h = g + 1; h < 16; ++h)
        if (table.LetterAt(h) == want &&
            table.LetterAt(h) != square.tableContent[static_cast<std::size_t>(h)]) {
          // Both ends hold a wrong letter here, so no tile of a completed line is ever dragged.
          drag(h, g);
          driver->tick(1.5);
          ++swaps;
          break;
        }
    }
    return swaps;
  }

  // Reads the stored record and not the running game, so it also works after driver.reset(). An
  // unreadable record or one without map 1 gives a default MapData.
  MapData storedMap() {
    auto parsed =
        engine::parseRecord<MapsAndTowersData>(services.prefs.getString(TagsAndPrefs::MapData));
    if (parsed)
      for (const MapData& d : parsed->MapData)
        if (d.mapId == 1) return d;
    return {};
  }

  // Declared before the driver so that it is destroyed after it; it also keeps the stored prefs
  // when a test drops the driver and starts a new game.
  TestServices services{11};
  std::unique_ptr<GameDriver> driver;
  std::vector<Sodoko> puzzles;
};

TEST_F(SudokuFromTheMapTest, APlayerWalksToASudokuSolvesItAndIsPaidOnceBackOnTheMap) {
  const int stars = balance(TagsAndPrefs::Star);
  walkIn();
  // The table belongs to the board, so this reference may be used only until the board is left.
  SudokuTable& table = *board()->table();
  const int swaps = solve();
  ASSERT_TRUE(driver->runUntil([this] { return board()->hasWon(); }, 10));
  // Each swap costs one move however many lines it completes: 12 swaps leave 18.
  EXPECT_EQ(table.remainingMove(), 30 - swaps);
  // The stars are credited with the win itself, before any popup is shown.
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars + 5);
  // The victory popup, then the chest in the collection popup.
  ASSERT_TRUE(
      driver->runUntil([this] { return driver->find("#FiveStarBox")->activeInHierarchy(); }, 4));
  ItemCollectPopup& collect = game().palace().itemCollect();
  ASSERT_TRUE(driver->runUntil([&collect] { return collect.open(); }, 20));
  EXPECT_EQ(collect.source, "Suduko");
  ASSERT_TRUE(driver->openTheChests());
  ASSERT_TRUE(driver->tap("#CollectButton"));
  // Back on the map, the point booked with its five stars.
  ASSERT_TRUE(driver->runUntil(
      [this] { return lm().loadingState() == LoadingState::MapLoaded && lm().fadesRunning() == 0; },
      20));
  EXPECT_EQ(board(), nullptr);
  // Still five more than at the start: neither the chest nor the return to the map pays the stars
  // again.
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars + 5);
  EXPECT_EQ(game().mapController().mapData()->claimedStars, 5);
}

TEST_F(SudokuFromTheMapTest, AWonSquareIsDoneItsPointASolvedCheckpointThatPaysNoMore) {
  walkIn();
  // Kept now, while the entered point is still the loaded one.
  const int pointId = lm().loadedPoint.pointInformation->pointId;
  solve();
  ASSERT_TRUE(driver->runUntil([this] { return board()->hasWon(); }, 10));
  // Stored with the win: the point is solved and a checkpoint, so landing on
  // it again offers no second five stars and chest.
  const MapData stored = storedMap();
  // Guards the index below; a default MapData from storedMap() is stopped here too.
  ASSERT_GT(stored.pointConditions.size(), static_cast<std::size_t>(pointId));
  const PointCondition& c = stored.pointConditions[static_cast<std::size_t>(pointId)];
  EXPECT_EQ(c.condition, Condition::Solved);
  EXPECT_TRUE(c.checkPoint);
  EXPECT_EQ(stored.claimedStars, 5);
}

TEST_F(SudokuFromTheMapTest, AGameEndedRightAfterTheWinKeepsItsStarsAndItsChestAndPaysThemOnce) {
  const int stars = balance(TagsAndPrefs::Star);
  walkIn();
  solve();
  ASSERT_TRUE(driver->runUntil([this] { return board()->hasWon(); }, 10));
  // The game is killed between the stars and the victory popup.
  driver.reset();
  EXPECT_EQ(storedMap().claimedStars, 5);
  // A new game on the same services stands for a restart: only what was stored before the reset
  // can come back.
  driver = std::make_unique<GameDriver>(services, GameDriver::contentOptions(KALVOR_CONTENT_DIR));
  ASSERT_TRUE(driver->reachMainMenu());
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars + 5);
  // The Legendary Chest waits, stored with the stars.
  auto stored =
      engine::parseRecord<PendingRewards>(services.prefs.getString(TagsAndPrefs::PendingRewards));
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->batches.size(), 1u);
  EXPECT_EQ(stored->batches[0].source, "Suduko");
  ASSERT_EQ(stored->batches[0].items.size(), 1u);
  EXPECT_EQ(stored->batches[0].items[0].asset_id, AssetIds::LegendaryChest);
  EXPECT_EQ(stored->batches[0].items[0].amount, 1);
  // Back on the map it is shown again and collected once.
  game().mapController().mapsAndStairs.maps = {sudokuRoad()};
  // The new game has loaded the content's maps again, so the road and the stair are set a second
  // time.
  game().progress().playerProgress.CurrentStairNumber = 1;
  lm().LoadMapScene();
  // Taken from the new game; a reference from before the reset would point into the destroyed one.
  ItemCollectPopup& collect = game().palace().itemCollect();
  ASSERT_TRUE(driver->runUntil([&collect] { return collect.open(); }, 10));
  EXPECT_EQ(collect.source, "Suduko");
  ASSERT_TRUE(driver->openTheChests());
  ASSERT_TRUE(driver->tap("#CollectButton"));
  ASSERT_TRUE(driver->runUntil([&collect] { return !collect.open(); }, 20));
  // Parsed afresh, because the earlier value is a copy from before the chest was collected.
  stored =
      engine::parseRecord<PendingRewards>(services.prefs.getString(TagsAndPrefs::PendingRewards));
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->batches.empty());
  // Five idle seconds give a second collection the chance to open, if a batch were still pending.
  driver->tick(5);
  EXPECT_FALSE(collect.open());
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars + 5);
  EXPECT_EQ(storedMap().claimedStars, 5);
}

TEST_F(SudokuFromTheMapTest, AGameEndedInTheCollectionPopupStillHoldsTheChest) {
  const int stars = balance(TagsAndPrefs::Star);
  walkIn();
  solve();
  ItemCollectPopup& collect = game().palace().itemCollect();
  // The popup is open but nothing has been tapped, so the batch must still be in the store.
  ASSERT_TRUE(driver->runUntil([&collect] { return collect.open(); }, 30));
  driver.reset();  // killed before «دریافت»
  auto stored =
      engine::parseRecord<PendingRewards>(services.prefs.getString(TagsAndPrefs::PendingRewards));
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->batches.size(), 1u);
  EXPECT_EQ(stored->batches[0].items[0].asset_id, AssetIds::LegendaryChest);
  driver = std::make_unique<GameDriver>(services, GameDriver::contentOptions(KALVOR_CONTENT_DIR));
  ASSERT_TRUE(driver->reachMainMenu());
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars + 5);
  EXPECT_EQ(storedMap().claimedStars, 5);
}

TEST_F(SudokuFromTheMapTest, APlayerOutOfMovesIsToldAndGoesBackToTheMapUnpaid) {
  const int stars = balance(TagsAndPrefs::Star);
  walkIn();
  SudokuTable& table = *board()->table();
  // Swaps between two places that complete nothing (whatever the deal made).
  int a = -1, b = -1;
  // Takes the first pair of unsolved places with different letters; setting a ends both loops.
  // tiles() is indexed by tile while x and y are places, hence the way through TileAt.
  for (int x = 0; x < 16 && a < 0; ++x)
    for (int y = x + 1; y < 16 && a < 0; ++y)
      if (!table.tiles()[static_cast<std::size_t>(table.TileAt(x))].solved &&
          !table.tiles()[static_cast<std::size_t>(table.TileAt(y))].solved &&
          table.LetterAt(x) != table.LetterAt(y)) {
        a = x;
        b = y;
      }
  // a stays -1 when no pair was found, and dragging would then ask for a cell that does not exist.
  ASSERT_GE(a, 0);
  // The same two places are exchanged back and forth until the moves are spent.
  while (!board()->outOfMoves()) {
    const int before = table.remainingMove();
    drag(a, b);
    driver->tick(1.5);
    // Every drag must cost a move; a refused one fails here instead of looping without end.
    ASSERT_LT(table.remainingMove(), before);
  }
  ASSERT_TRUE(
      driver->runUntil([this] { return driver->find("#SdOutOfMoves")->activeInHierarchy(); }, 5));
  EXPECT_EQ(driver->find("#SdOutOfMoves")->find("Panel/Title")->text()->text,
            "حرکت‌ها تمام شد!");
  ASSERT_TRUE(driver->tap("#SdOutOfMovesBack"));
  ASSERT_TRUE(driver->runUntil(
      [this] { return lm().loadingState() == LoadingState::MapLoaded && lm().fadesRunning() == 0; },
      10));
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars);
  // Read from the running game's map: a lost square books no stars on it.
  EXPECT_EQ(game().mapController().mapData()->claimedStars, 0);
}

}  // namespace
}  // namespace kalvor
