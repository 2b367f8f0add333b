// VocabDoor: one frame of the board while a word is dragged and a window
// plays its solve (shake, green, swing, drop), and the build of a board (the
// deal, sixteen tiles, four windows with their lights).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/scene/node.h"
#include "game/content/content_loader.h"
#include "game/core/level_manager.h"
#include "game/minigames/vocabdoor/vocab_door_board.h"
#include "game/testing/game_driver.h"

namespace {

struct DoorBench {
  DoorBench() {
    driver = kalvor::GameDriver::onTheMainMenu(services, KALVOR_CONTENT_DIR);
    setup.sets = std::make_shared<std::vector<kalvor::VocabDoor>>(
        kalvor::ContentLoader::LoadVocabDoors(KALVOR_CONTENT_DIR).value);
    details.puzzleType = kalvor::PuzzleType::VocabDoor;
    details.levelId = 3;
    details.levelNumber = 499;
    info.mapId = 4;
    info.pointId = 25;
  }
  kalvor::Game& game() { return driver->game(); }
  std::unique_ptr<kalvor::VocabDoorBoard> build() {
    kalvor::engine::Node& root =
        game().levelManager().canvases().miniGameCanvas(kalvor::PuzzleType::VocabDoor)->root();
    const kalvor::ShellContext context{game().scene(), game().loop(), game().services()};
    return std::make_unique<kalvor::VocabDoorBoard>(context, root,
                                                    kalvor::LoadedPoint{&details, &info}, setup);
  }

  kalvor::TestServices services;
  std::unique_ptr<kalvor::GameDriver> driver;
  kalvor::VocabDoorBoard::Setup setup;
  kalvor::PointDetails details;
  kalvor::PointInformation info;
};

void BM_VocabDoorDragAndSolveFrame(benchmark::State& state) {
  DoorBench bench;
  auto board = bench.build();
  bench.game().loop().runFor(4);  // the words slide in
  const int dragged = board->controller.TileAt(3, 0)->id;
  board->dragAndDrop.BeginDrag(dragged);
  kalvor::engine::Node* tile = board->tileNode(dragged);
  int frame = 0;
  for (auto _ : state) {
    // A window solves every 200 frames (its animation runs about 3.4 s).
    if (frame % 200 == 0) board->WindowSolved(frame / 200 % 3, 0);
    tile->setWorldPosition({300.0f + static_cast<float>(frame % 120) * 4, 900});
    bench.game().step(kalvor::engine::kFrame60);
    ++frame;
  }
  state.SetLabel("one word dragged, a window solving");
}
BENCHMARK(BM_VocabDoorDragAndSolveFrame)->Unit(benchmark::kMicrosecond);

void BM_VocabDoorBoardBuild(benchmark::State& state) {
  DoorBench bench;
  for (auto _ : state) {
    auto board = bench.build();
    benchmark::DoNotOptimize(board->dealt());
    board.reset();
    bench.game().step(kalvor::engine::kFrame60);  // frees the destroyed nodes
  }
}
BENCHMARK(BM_VocabDoorBoardBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
