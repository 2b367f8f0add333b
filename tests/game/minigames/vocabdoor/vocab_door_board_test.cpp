// The door board in the whole game, driven as a player would: from the
// stairs into stair 2's map, onto the door point, through the enter-puzzle
// popup onto the board; words moved by taps and drags through the input
// queue, hints bought with real coins, the win booked and the climb to the
// next stair shown by the stairs screen. The shut door keeps the player out.

#include "game/minigames/vocabdoor/vocab_door_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/log.h"
#include "game/board/map_controller.h"
#include "game/board/map_record.h"
#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/palace/stair_rules.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/progress_data.h"
#include "game/records/progress_records.h"
#include "game/shell/popup_manager.h"
#include "game/testing/game_driver.h"

namespace kalvor {
namespace {

using State = ColumnState_Vocab::State;

// Stair 1 teaches the game and has no door: stair 2's is the first.
constexpr int kStair2Door = 18;  // the last of stair 2's nineteen points

class VocabDoorBoardTest : public ::testing::Test {
 protected:
  // A player past the tutorial (stair 1 passed by its two stars) whose piece
  // stands on stair 2's door with `claimed` of the map's VocabPass stars.
  void StartOnTheDoor(int claimed, int coins = 0) {
    services.storePastTheIntro();
    MapData first;
    first.mapId = 1;
    first.maxStars = 2;
    first.requireStars = 2;
    first.claimedStars = 2;
    MapData map;
    map.mapId = 2;
    map.lastActivePoint = kStair2Door;
    map.maxStars = 4;
    map.requireStars = 3;
    map.claimedStars = claimed;
    MapsAndTowersData record;
    record.MapData = {first, map};
    services.prefs.setString(TagsAndPrefs::MapData, engine::toJsonText(record));
    PlayerProgress progress;
    progress.StairsProgressDatas = {{1, first.maxStars, first.claimedStars},
                                    {2, map.maxStars, claimed}};
    progress.CurrentStairIndex = 1;
    progress.CurrentStairNumber = 2;
    services.prefs.setString("ProgressData", engine::toJsonText(progress));
    driver = std::make_unique<GameDriver>(services, GameDriver::contentOptions(KALVOR_CONTENT_DIR));
    ASSERT_TRUE(driver->reachMainMenu());
    if (coins > 0) give(TagsAndPrefs::Coin, coins);
    ASSERT_TRUE(driver->tap("#PlayButton")) << driver->lastError();
    ASSERT_TRUE(settle());
    driver->tick(2.5);  // towers, camera glide, camera enabled
    ASSERT_TRUE(driver->tap("#Door_2")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] {
      return lm().loadingState() == LoadingState::MapLoaded && lm().fadesRunning() == 0;
    }));
    driver->tick(0.5);
  }

  // The door point under the piece, touched.
  void TouchTheDoor() {
    ASSERT_TRUE(driver->tap("Map/StairMap/Points/Point_18")) << driver->lastError();
    driver->tick(1);  // the dark background, then the popup scales in
  }

  void EnterTheBoard() {
    TouchTheDoor();
    ASSERT_TRUE(driver->find("#EnterPuzzleButton")->activeSelf());
    ASSERT_TRUE(driver->tap("#EnterPuzzleButton")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return board() && board()->ready(); }));
  }

  bool settle() {
    return driver->runUntil([this] { return lm().fadesRunning() == 0; });
  }
  Game& game() { return driver->game(); }
  LevelManager& lm() { return game().levelManager(); }
  VocabDoorBoard* board() {
    return dynamic_cast<VocabDoorBoard*>(lm().board(PuzzleType::VocabDoor));
  }
  std::string tilePath(int tile) { return "#VdTile" + std::to_string(tile); }
  int tileAt(int window, int slot) { return board()->controller.TileAt(window, slot)->id; }
  void give(std::string_view item, int amount) {
    auto* entry = AssetFinder::FindPlayerItemByName(item);
    ASSERT_NE(entry, nullptr);
    if (amount > 0) ItemManager::Increase(entry->PlayerAsset, amount, ItemManager::kTestSource);
    if (amount < 0) ItemManager::Decrease(entry->PlayerAsset, -amount, ItemManager::kTestSource);
  }
  static int balance(std::string_view item) {
    auto* entry = AssetFinder::FindPlayerItemByName(item);
    return entry ? entry->Quantity : -1;
  }
  bool logged(std::string kind, std::string status, std::vector<std::string> ids) const {
    for (const auto& e : services.analytics.events)
      if (e.kind == kind && e.status == status && e.ids == ids) return true;
    return false;
  }
  MapData storedMap() {
    for (const MapData& d : ReadMapRecord(services.prefs).MapData)
      if (d.mapId == 2) return d;
    return {};
  }

  // Taps one word, then the other, and waits out the jump and the drop lock.
  void tapSwap(int a, int b) {
    ASSERT_TRUE(driver->tap(tilePath(a))) << driver->lastError();
    ASSERT_TRUE(driver->tap(tilePath(b))) << driver->lastError();
    driver->tick(0.8);
  }

  // Fills the first unsolved window with the first unsolved category's
  // words, one tapped swap at a time, until the door is won.
  void solveByTaps() {
    VocabDoorBoard& b = *board();
    for (int moves = 0; moves < 40 && !b.hasWon(); ++moves) {
      int window = 0;
      while (b.controller.columnStates[window].state == State::Solved) ++window;
      const auto& categories = b.loader.vocabColumns;
      const auto category = std::find_if(categories.begin(), categories.end(),
                                         [](const auto& c) { return !c.solved; });
      auto belongs = [&](const VocabTile& t) {
        return std::find(category->vocabs.begin(), category->vocabs.end(), t.text) !=
               category->vocabs.end();
      };
      int stranger = -1, wanted = -1;
      for (const VocabTile& t : b.controller.tiles) {
        if (t.window == window && !belongs(t) && stranger < 0) stranger = t.id;
        if (t.window != window && t.interactable && belongs(t) && wanted < 0) wanted = t.id;
      }
      ASSERT_GE(stranger, 0);
      ASSERT_GE(wanted, 0);
      tapSwap(stranger, wanted);
    }
    ASSERT_TRUE(b.hasWon());
  }

  TestServices services;
  std::unique_ptr<GameDriver> driver;
};

TEST_F(VocabDoorBoardTest, AnOpenDoorIsWonOnTheBoardAndThePlayerStandsOnTheNextStair) {
  StartOnTheDoor(3);
  EnterTheBoard();
  VocabDoorBoard& b = *board();
  // Stair 2's door (the first after the tutorial) deals set 0; every tile reads its word.
  EXPECT_EQ(b.loader.vocabColumns[0].categoryName, "حیوانات");
  for (int k = 0; k < 16; ++k)
    EXPECT_EQ(driver->find(tilePath(k))->find("Letter")->text()->text, b.controller.tiles[k].text);
  EXPECT_TRUE(logged("progression", "Start", {"Map", "0002", "Level_0199_DoorId_0000"}));
  const int stars = balance(TagsAndPrefs::Star);
  const int coins = balance(TagsAndPrefs::Coin);

  solveByTaps();
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars + 1);
  EXPECT_EQ(game().progress().playerProgress.CurrentStairNumber, 3);
  // The win is booked once, whatever asks again.
  b.WonState();
  b.controller.CheckForVictory();
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars + 1);
  EXPECT_EQ(game().progress().playerProgress.CurrentStairNumber, 3);
  const MapData stored = storedMap();
  ASSERT_EQ(stored.pointConditions.size(), 19u);
  EXPECT_EQ(stored.pointConditions[kStair2Door].condition, Condition::Solved);
  EXPECT_EQ(stored.claimedStars, 4);
  EXPECT_TRUE(logged("progression", "Complete", {"Map", "0002", "Level_0199_DoorId_0000"}));
  EXPECT_TRUE(logged("design", "", {"Finished_Levels:0199"}));
  EXPECT_TRUE(logged("design", "", {"Finished_Maps:0002"}));
  // The victory popup pays the door's 250 coins and leads to the stairs.
  ASSERT_TRUE(driver->runUntil([this] {
    return lm().loadingState() == LoadingState::StairsLoaded && lm().fadesRunning() == 0;
  }));
  driver->tick(1.3);
  EXPECT_EQ(balance(TagsAndPrefs::Coin), coins + 250);
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars + 1);
  EXPECT_EQ(game().progress().playerProgress.CurrentStairNumber, 3);
  EXPECT_TRUE(driver->find("#Stair_3")->find("Player")->activeSelf());
  EXPECT_FALSE(driver->find("#Door_2")->activeSelf());
  // The board left its screen: it runs nothing until the map clears it.
  EXPECT_FALSE(lm().canvases().miniGameCanvas(PuzzleType::VocabDoor)->visible());
  ASSERT_NE(board(), nullptr);
  EXPECT_FALSE(board()->running());
}

// A door's win the store refuses did not happen: no star, no booking, no new stair.
TEST_F(VocabDoorBoardTest, ARefusedDoorWinKeepsThePlayerOnTheStair) {
  StartOnTheDoor(3);
  EnterTheBoard();
  const int stars = balance(TagsAndPrefs::Star);
  services.prefs.refuseGroups(true);
  solveByTaps();
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars);
  EXPECT_EQ(game().progress().playerProgress.CurrentStairNumber, 2);
  EXPECT_NE(storedMap().pointConditions[kStair2Door].condition, Condition::Solved);
  EXPECT_FALSE(board()->finished());
}

TEST_F(VocabDoorBoardTest, AShutDoorTellsTheMissingStarsAndSendsThePieceBack) {
  StartOnTheDoor(1);
  TouchTheDoor();
  engine::Node* text = driver->find("#DoorText");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->activeSelf());
  EXPECT_NE(text->text()->text.find("۲ دیگر نیاز دارید"), std::string::npos) << text->text()->text;
  EXPECT_FALSE(driver->find("#EnterPuzzleButton")->activeSelf());
  ASSERT_TRUE(driver->tap("#CloseEnterPuzzle"));
  driver->tick(1);
  EXPECT_EQ(game().mapController().CurrentPoint().pointInformation->pointId, 0);
  EXPECT_EQ(lm().board(PuzzleType::VocabDoor), nullptr);
  EXPECT_EQ(lm().loadingState(), LoadingState::MapLoaded);
}

TEST_F(VocabDoorBoardTest, WordsMoveByDragAndByTapAndADropOnTheAreaPutsOneBack) {
  StartOnTheDoor(3);
  EnterTheBoard();
  VocabDoorBoard& b = *board();
  const int a = tileAt(0, 0), c = tileAt(2, 3);
  ASSERT_TRUE(driver->drag(tilePath(a), tilePath(c))) << driver->lastError();
  driver->tick(0.8);
  EXPECT_EQ(tileAt(2, 3), a);
  EXPECT_EQ(tileAt(0, 0), c);
  // The dropped word sits in its new slot, upright and whole.
  engine::Node* moved = driver->find(tilePath(a));
  EXPECT_EQ(moved->parent(), b.windowNode(2));
  EXPECT_FLOAT_EQ(moved->rotation(), 0);
  EXPECT_FLOAT_EQ(moved->alpha(), 1);
  EXPECT_TRUE(moved->raycast());

  // Onto the empty area: back where it was picked up.
  const engine::Vec2 before = moved->worldPosition();
  ASSERT_TRUE(driver->drag(tilePath(a), "#VdRelativeHint"));
  driver->tick(0.5);
  EXPECT_EQ(tileAt(2, 3), a);
  EXPECT_FLOAT_EQ(moved->worldPosition().x, before.x);
  EXPECT_FLOAT_EQ(moved->worldPosition().y, before.y);
  EXPECT_FALSE(b.dragAndDrop.VocabSelected);

  // Tap, then tap a word of another window.
  const int d = tileAt(1, 2), e = tileAt(3, 1);
  tapSwap(d, e);
  EXPECT_EQ(tileAt(3, 1), d);
  EXPECT_EQ(tileAt(1, 2), e);
}

TEST_F(VocabDoorBoardTest, HintsAreBoughtWithCoinsAndTooFewOpenTheCoinNotice) {
  StartOnTheDoor(3);
  // Enough for one hint of each kind, not for a second clue.
  give(TagsAndPrefs::Coin, 625 - balance(TagsAndPrefs::Coin));
  const int coins = 625;
  EnterTheBoard();
  VocabDoorBoard& b = *board();
  ASSERT_TRUE(driver->tap("#VdRelativeHint"));
  EXPECT_EQ(balance(TagsAndPrefs::Coin), coins - 125);
  driver->tick(1);
  int green = 0;
  for (int k = 0; k < 16; ++k)
    if (b.controller.tiles[k].hinted) {
      ++green;
      EXPECT_EQ(driver->find(tilePath(k))->color().g, 1);
      EXPECT_EQ(driver->find(tilePath(k))->color().r, 0);
    }
  EXPECT_EQ(green, 2);
  // Within the cooldown the clue does nothing, then it names window 1.
  ASSERT_TRUE(driver->tap("#VdClueHint"));
  EXPECT_EQ(balance(TagsAndPrefs::Coin), coins - 125);
  driver->tick(3.1);
  ASSERT_TRUE(driver->tap("#VdClueHint"));
  driver->tick(2);
  EXPECT_EQ(balance(TagsAndPrefs::Coin), coins - 625);
  EXPECT_EQ(b.controller.columnStates[0].state, State::Revealed);
  EXPECT_EQ(b.headerText(0)->text()->text, b.loader.vocabColumns[0].categoryName);
  EXPECT_EQ(b.controller.columnStates[1].state, State::Locked);
  // Short of coins: the coin notice, nothing spent.
  driver->tick(4);
  ASSERT_TRUE(driver->tap("#VdClueHint"));
  driver->tick(0.5);
  EXPECT_TRUE(driver->find("#CoinRefillPopup")->activeInHierarchy());
  EXPECT_EQ(balance(TagsAndPrefs::Coin), coins - 625);
  EXPECT_TRUE(logged("design", "", {"Hint_VocabDoor:Relative:Level_0199_Id_0000"}));
  EXPECT_TRUE(logged("design", "", {"Hint_VocabDoor:Clue:Level_0199_Id_0000"}));
}

}  // namespace
}  // namespace kalvor
