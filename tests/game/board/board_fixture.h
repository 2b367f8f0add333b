#pragma once

// A game on simulated time with the real map controller on small designs
// made by each test. The collection and enter-puzzle popups (built by the
// palace) are stand-ins that record what the map hands them; puzzle boards
// are marker boards.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "game/board/activate_machine_popup.h"
#include "game/board/coin_refill_popup.h"
#include "game/board/dice_controller.h"
#include "game/board/golden_dice_popup.h"
#include "game/board/golden_pin_popup.h"
#include "game/board/map_camera.h"
#include "game/board/map_controller.h"
#include "game/board/normal_dice_refill_popup.h"
#include "game/board/on_point_enter.h"
#include "game/board/on_user_click.h"
#include "game/core/level_manager.h"
#include "game/core/mini_game_board.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/progress_data.h"
#include "game/shell/popup_manager.h"
#include "game/testing/game_driver.h"

namespace kalvor::test {

struct CollectStandIn : ItemCollectPopupView {
  std::vector<std::pair<RewardBatch, std::string>> shown;
  void ShowRewardsToPlayer(RewardBatch items, std::string source) override {
    shown.emplace_back(std::move(items), std::move(source));
  }
};

struct EnterPuzzleStandIn : EnterPuzzlePopupView {
  std::vector<LoadedPoint> shown;
  void ShowEnterPuzzleMenu(LoadedPoint point) override { shown.push_back(point); }
};

class MarkerBoard : public MiniGameBoard {
 public:
  MarkerBoard(ShellContext context, engine::Node& root) : MiniGameBoard(context) {
    addRoot(root, "Board");
  }
};

// Plays back unit draws (faces are drawn from unit()).
class UnitScript final : public engine::Random {
 public:
  std::deque<double> units;
  int range(int lo, int) override { return lo; }
  double unit() override {
    if (units.empty()) return 0;
    const double u = units.front();
    units.pop_front();
    return u;
  }
  // The draw that lands in the middle of a face's share (weights 23,23,23,23,5,3).
  static double For(int face) {
    static constexpr double starts[] = {0, 23, 46, 69, 92, 97, 100};
    return (starts[face - 1] + starts[face]) / 2 / 100;
  }
};

// Design helpers.
inline MapPointDesign Pt(float x, float y, std::vector<int> links,
                         ItemType type = ItemType::EmptyPoint, int amount = 0) {
  MapPointDesign p;
  p.x = x;
  p.y = y;
  p.pointInformation.nextPoint = std::move(links);
  p.pointDetails.itemType = type;
  p.pointDetails.ItemAmount = amount;
  return p;
}

inline MapPointDesign Puzzle(float x, float y, std::vector<int> links, PuzzleType type) {
  MapPointDesign p = Pt(x, y, std::move(links), ItemType::Puzzle);
  p.pointDetails.puzzleType = type;
  return p;
}

inline MapDesign Design(int mapId, std::vector<MapPointDesign> points, float height = 30) {
  MapDesign d;
  d.mapId = mapId;
  d.height = height;
  d.BotBound = 7.2f;
  d.TopBound = height - 7.2f;
  d.points = std::move(points);
  for (std::size_t i = 0; i < d.points.size(); ++i) {
    d.points[i].pointInformation.mapId = mapId;
    d.points[i].pointInformation.pointId = static_cast<int>(i);
  }
  return d;
}

inline std::string progressText(int complete, int level, int step) {
  return "{\"is_complete\":" + std::to_string(complete) +
         ",\"tutorial_level\":" + std::to_string(level) +
         ",\"tutorial_step\":" + std::to_string(step) + "}";
}

class BoardTest : public ::testing::Test {
 protected:
  // A game at the given tutorial phase (15 and complete: the tutorial is over).
  void StartGame(int phase = 15, bool complete = true, bool withBoards = true) {
    services.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
    services.prefs.setString(TagsAndPrefs::TutorialProgressData,
                             progressText(complete ? 1 : 0, phase, 0));
    driver = std::make_unique<GameDriver>(services);
    // A stand-in board for every kind, or no board at all: not even the ones
    // the game registers itself (a kind whose board is not built yet).
    for (PuzzleType t : {PuzzleType::VocabPass, PuzzleType::VocabDoor, PuzzleType::Wakpad,
                         PuzzleType::Suduko, PuzzleType::ThreeLetter}) {
      if (withBoards)
        lm().RegisterBoard(t, [](ShellContext c, engine::Node& root, LoadedPoint) {
          return std::make_unique<MarkerBoard>(c, root);
        });
      else
        lm().RegisterBoard(t, {});
    }
    popups().SetItemCollectPopup(&collect);
    popups().SetEnterPuzzlePopup(&enter);
    ASSERT_TRUE(driver->reachMainMenu());
  }

  // Shows map `designs[stair - 1]` through the flow, as the stairs screen does.
  void EnterMap(std::vector<MapDesign> designs, int stair = 1) {
    map().mapsAndStairs.maps = std::move(designs);
    game().progress().playerProgress.CurrentStairNumber = stair;
    lm().LoadMapScene();
    ASSERT_TRUE(driver->runUntil([this] {
      return lm().loadingState() == LoadingState::MapLoaded && lm().fadesRunning() == 0;
    }));
  }

  void Give(std::string_view item, int amount) {
    auto* entry = AssetFinder::FindPlayerItemByName(item);
    ASSERT_NE(entry, nullptr);
    ItemManager::Increase(entry->PlayerAsset, amount, ItemManager::kTestSource);
  }
  static int Balance(std::string_view item) {
    auto* entry = AssetFinder::FindPlayerItemByName(item);
    return entry ? entry->Quantity : -1;
  }
  bool WalkEnds() {
    return driver->runUntil(
        [this] { return !dice().playerIsMoving && dice().playerCanRollUpDice; });
  }
  MapData StoredRecordOf(int mapId) {
    auto parsed =
        engine::parseRecord<MapsAndTowersData>(services.prefs.getString(TagsAndPrefs::MapData));
    if (parsed)
      for (const MapData& d : parsed->MapData)
        if (d.mapId == mapId) return d;
    return {};
  }

  Game& game() { return driver->game(); }
  LevelManager& lm() { return game().levelManager(); }
  PopupManager& popups() { return game().popupManager(); }
  MapController& map() { return game().mapController(); }
  DiceController& dice() { return map().dice(); }

  // The stand-ins outlive the game that points at them.
  TestServices services;
  CollectStandIn collect;
  EnterPuzzleStandIn enter;
  engine::log::Capture logs;
  std::unique_ptr<GameDriver> driver;
};

}  // namespace kalvor::test
