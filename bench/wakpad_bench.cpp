// Wakpad: one game frame (logic, no drawing) on the board while a player
// spin flashes its twenty passes of letters over every tile, and while tiles
// swap back to back (the glide of the target and the pause after it).
#include <benchmark/benchmark.h>

#include <memory>

#include "game/core/level_manager.h"
#include "game/minigames/wakpad/wakpad_controller.h"
#include "game/testing/flow_stand_ins.h"
#include "game/testing/game_driver.h"

namespace {

// A game on a seven-letter Wakpad point (the widest row), the first word on its tiles.
struct WakpadBench {
  WakpadBench() {
    driver = kalvor::GameDriver::onTheMainMenu(services, KALVOR_CONTENT_DIR);
    map.levelManager = &driver->game().levelManager();
    driver->game().references().mapController = &map;
    details.puzzleType = kalvor::PuzzleType::Wakpad;
    details.puzzleSize = 7;
    details.maxScore = 10;
    details.totalEasyVocab = 12;
    info.mapId = 4;
    info.pointId = 14;
    driver->game().levelManager().LoadWakpad({&details, &info});
    driver->runUntil([this] {
      return board() && board()->play() && !board()->spinning() &&
             board()->play()->puzzleIndex >= 0;
    });
    // Timeless: the frames measured are all of the spin or the swaps.
    driver->runUntil([this] { return board()->play()->timerStarted; });
    board()->StopDecreasingTimer();
  }
  kalvor::WakpadController* board() {
    return dynamic_cast<kalvor::WakpadController*>(
        driver->game().levelManager().board(kalvor::PuzzleType::Wakpad));
  }

  kalvor::TestServices services;
  std::unique_ptr<kalvor::GameDriver> driver;
  kalvor::MapStandIn map;
  kalvor::PointDetails details;
  kalvor::PointInformation info;
};

void BM_WakpadFrameDuringAPlayerSpin(benchmark::State& state) {
  WakpadBench bench;
  kalvor::WakpadController& b = *bench.board();
  kalvor::Game& game = bench.driver->game();
  int spins = 0;
  for (auto _ : state) {
    if (!b.spinning()) {
      b.play()->SpinLockEnded();
      b.SpinTitles(true);
      ++spins;
    }
    game.step(kalvor::engine::kFrame60);
  }
  state.counters["spins"] = spins;
  state.SetLabel("7 tiles, 20 passes");
}
BENCHMARK(BM_WakpadFrameDuringAPlayerSpin)->Unit(benchmark::kMicrosecond);

void BM_WakpadFrameDuringSwaps(benchmark::State& state) {
  WakpadBench bench;
  kalvor::WakpadController& b = *bench.board();
  kalvor::Game& game = bench.driver->game();
  kalvor::Wakpad_DragAndDropManager& swaps = *b.dragAndDrop();
  int turn = 0;
  for (auto _ : state) {
    if (swaps.playerCanDrag && !swaps.swapPending()) {
      // The two end tiles: the longest glide.
      swaps.Tap(b.play()->tiles[0].id);
      swaps.Tap(b.play()->tiles[6].id);
      ++turn;
    }
    game.step(kalvor::engine::kFrame60);
  }
  state.counters["swaps"] = turn;
  state.SetLabel("7 tiles, glide and pause");
}
BENCHMARK(BM_WakpadFrameDuringSwaps)->Unit(benchmark::kMicrosecond);

}  // namespace
