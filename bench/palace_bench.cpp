// One frame of the game's logic on the stairs screen of a player on stair 30
// (29 doors won, 30 stored maps) while the stairs camera glides to the
// current stair: the towers' looping figures and clouds, the camera tween,
// the camera clamp and the backdrop that follows it.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/json_record.h"
#include "engine/loop/time.h"
#include "game/board/map_record.h"
#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/palace/palace_controllers.h"
#include "game/testing/game_driver.h"

namespace {

void BM_GameFrameOnTheStairsWhileTheCameraGlides(benchmark::State& state) {
  kalvor::TestServices services;
  services.storePastTheIntro();
  services.prefs.setInt(kalvor::TagsAndPrefs::ThePlayerVoted, 1);
  kalvor::MapsAndTowersData maps;
  for (int id = 1; id <= 30; ++id) {
    kalvor::MapData m;
    m.mapId = id;
    m.maxStars = 9;
    m.claimedStars = 6;
    m.pointConditions = {{},
                         {id < 30 ? kalvor::Condition::Solved : kalvor::Condition::None, false}};
    maps.MapData.push_back(m);
  }
  services.prefs.setString(kalvor::TagsAndPrefs::MapData, kalvor::engine::toJsonText(maps));
  kalvor::GameDriver driver(services);
  driver.reachMainMenu();
  kalvor::Game& game = driver.game();
  game.levelManager().LoadLevelSelection();
  driver.runUntil([&] { return game.levelManager().fadesRunning() == 0; });
  driver.tick(1.3);
  kalvor::TowerAndStairHandler& stairs = game.palace().stairs();
  kalvor::engine::Camera& camera = game.scene().camera();
  int frame = 0;
  for (auto _ : state) {
    // Start the glide again from the palace's foot each 0.7 s.
    if (frame % 42 == 0) {
      camera.setPosition({0, stairs.botBound});
      stairs.SetStairsCameraBound();
    }
    game.step(kalvor::engine::kFrame60);
    ++frame;
  }
  state.SetLabel(std::to_string(stairs.stairs().size()) + " stairs shown, budget 16.7 ms");
}
BENCHMARK(BM_GameFrameOnTheStairsWhileTheCameraGlides)->Unit(benchmark::kMicrosecond);

}  // namespace
