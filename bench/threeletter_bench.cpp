// ThreeLetter: one game frame while the conveyor moves and the answer spin
// runs (the whole game steps: the board's hooks, its routines and tweens),
// and the build of a board (machine, four rows of tiles, five buttons, the
// ring) for a point of twelve words.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/content/content_loader.h"
#include "game/core/level_manager.h"
#include "game/minigames/threeletter/three_letters_controller.h"
#include "game/testing/game_driver.h"

namespace {

struct ThreeLetterBench {
  ThreeLetterBench() {
    driver = kalvor::GameDriver::onTheMainMenu(services, KALVOR_CONTENT_DIR);
    setup.letters = std::make_shared<kalvor::Letters>(
        kalvor::ContentLoader::LoadLetters(KALVOR_CONTENT_DIR).value);
    details.puzzleType = kalvor::PuzzleType::ThreeLetter;
    details.totalEasyVocab = 6;
    details.totalNormalVocab = 4;
    details.totalHardVocab = 2;
    info.mapId = 8;
  }
  std::unique_ptr<kalvor::ThreeLettersController> build() {
    kalvor::Game& game = driver->game();
    kalvor::engine::Node& root =
        game.levelManager().canvases().miniGameCanvas(kalvor::PuzzleType::ThreeLetter)->root();
    const kalvor::ShellContext context{game.scene(), game.loop(), game.services()};
    auto board = std::make_unique<kalvor::ThreeLettersController>(context, root, point(), setup);
    board->Enter();
    return board;
  }
  kalvor::LoadedPoint point() { return {&details, &info}; }

  kalvor::TestServices services;
  std::unique_ptr<kalvor::GameDriver> driver;
  kalvor::ThreeLettersController::Setup setup;
  kalvor::PointDetails details;
  kalvor::PointInformation info;
};

void BM_ThreeLetterConveyorFrame(benchmark::State& state) {
  ThreeLetterBench bench;
  kalvor::Game& game = bench.driver->game();
  auto board = bench.build();
  for (auto _ : state) {
    game.step(kalvor::engine::kFrame60);
    kalvor::ThreeLettersMachine& m = board->machine();
    if (m.idle() || m.shutDown()) {
      state.PauseTiming();
      board.reset();
      game.step(kalvor::engine::kFrame60);  // frees the destroyed nodes
      board = bench.build();
      state.ResumeTiming();
    } else if (m.playerCanClick() && !m.spinning()) {
      // A right pick at once: the next frames move the conveyor and spin the answers.
      state.PauseTiming();
      m.SelectLetter(m.CorrectAnswerButton());
      state.ResumeTiming();
    }
  }
  state.SetLabel("4 rows x 3 tiles, 5 buttons, 32 ring dots");
}
BENCHMARK(BM_ThreeLetterConveyorFrame)->Unit(benchmark::kMicrosecond);

void BM_ThreeLetterBoardBuild(benchmark::State& state) {
  ThreeLetterBench bench;
  kalvor::Game& game = bench.driver->game();
  for (auto _ : state) {
    auto board = bench.build();
    benchmark::DoNotOptimize(board->machine().puzzleContent.size());
    board.reset();
    game.step(kalvor::engine::kFrame60);  // frees the destroyed nodes
  }
}
BENCHMARK(BM_ThreeLetterBoardBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
