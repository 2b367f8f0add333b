// The board: loading the largest stair's map (design parse, record bind,
// node build) and one logic frame during a walk on it.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "engine/loop/time.h"
#include "game/board/dice_controller.h"
#include "game/board/map_controller.h"
#include "game/board/maps_and_stairs.h"
#include "game/content/content_loader.h"
#include "game/core/level_manager.h"
#include "game/records/progress_data.h"
#include "game/testing/game_driver.h"

namespace {

struct Largest {
  int index = 0;
  std::string text;
};

Largest LargestStair(const kalvor::MapsAndStairs& maps) {
  Largest out;
  std::size_t most = 0;
  for (int i = 0; i < maps.GetMapsCount(); ++i)
    if (maps.maps[static_cast<std::size_t>(i)].points.size() > most) {
      most = maps.maps[static_cast<std::size_t>(i)].points.size();
      out.index = i;
    }
  std::ifstream in(kalvor::ContentLoader::DefaultContentDir() /
                   kalvor::MapsAndStairs::MapFile(out.index + 1));
  std::stringstream s;
  s << in.rdbuf();
  out.text = s.str();
  return out;
}

std::unique_ptr<kalvor::GameDriver> MapGame(kalvor::TestServices& services) {
  services.storePastTheIntro();
  auto driver = std::make_unique<kalvor::GameDriver>(services);
  driver->reachMainMenu();
  return driver;
}

void BM_MapLoadOfTheLargestStair(benchmark::State& state) {
  kalvor::TestServices services;
  auto driver = MapGame(services);
  kalvor::MapController& map = driver->game().mapController();
  const Largest largest = LargestStair(map.mapsAndStairs);
  // A stored record for the stair, so every load binds it.
  map.SetupMap(largest.index);
  driver->frames(2);
  map.SavePointData();
  for (auto _ : state) {
    kalvor::MapDesign design;
    kalvor::MapsAndStairs::Parse(largest.text, design);
    map.mapsAndStairs.maps[static_cast<std::size_t>(largest.index)] = std::move(design);
    map.DestroyMap();
    map.mapNumberToLoad = -1;
    map.SetupMap(largest.index);
    benchmark::DoNotOptimize(map.points.size());
    // The load's routine ends and the old map's nodes are freed outside the measure.
    state.PauseTiming();
    driver->game().step(kalvor::engine::kFrame60);
    state.ResumeTiming();
  }
  state.SetLabel(std::to_string(map.points.size()) + " points");
}
BENCHMARK(BM_MapLoadOfTheLargestStair)->Unit(benchmark::kMicrosecond);

void BM_GameFrameDuringAWalk(benchmark::State& state) {
  kalvor::TestServices services;
  auto driver = MapGame(services);
  kalvor::Game& game = driver->game();
  kalvor::MapController& map = game.mapController();
  const Largest largest = LargestStair(map.mapsAndStairs);
  game.progress().playerProgress.CurrentStairNumber = largest.index + 1;
  game.levelManager().LoadMapScene();
  driver->runUntil(
      [&] { return game.levelManager().loadingState() == kalvor::LoadingState::MapLoaded; });
  kalvor::DiceController& dice = map.dice();
  for (auto _ : state) {
    // Keep walking: back to the start and off again whenever a walk ends.
    if (!dice.playerIsMoving) {
      dice.currentPoint = map.point(0);
      dice.RollExactNumber(6);
    }
    if (dice.forkButtonsShown()) dice.SelectRightRoad();
    game.step(kalvor::engine::kFrame60);
  }
  state.SetLabel("budget 16.7 ms");
}
BENCHMARK(BM_GameFrameDuringAWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
