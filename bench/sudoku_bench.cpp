// Sudoku: one game frame while the deal flashes a letter on every tile of the
// grid, and the build of a board (machine, grid, sixteen tiles, hints, notice).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/content/content_loader.h"
#include "game/core/level_manager.h"
#include "game/minigames/sudoku/slot_controller.h"
#include "game/testing/game_driver.h"

namespace {

struct SudokuBench {
  SudokuBench() {
    driver = kalvor::GameDriver::onTheMainMenu(services, KALVOR_CONTENT_DIR);
    setup.letters = std::make_shared<kalvor::Letters>(
        kalvor::ContentLoader::LoadLetters(KALVOR_CONTENT_DIR).value);
    setup.puzzles = std::make_shared<std::vector<kalvor::Sodoko>>(
        kalvor::ContentLoader::LoadSudoku(KALVOR_CONTENT_DIR).value);
    details.puzzleType = kalvor::PuzzleType::Suduko;
    info.mapId = 7;
    info.pointId = 3;
  }
  std::unique_ptr<kalvor::SlotController> build() {
    kalvor::Game& game = driver->game();
    kalvor::engine::Node& root =
        game.levelManager().canvases().miniGameCanvas(kalvor::PuzzleType::Suduko)->root();
    const kalvor::ShellContext context{game.scene(), game.loop(), game.services()};
    return std::make_unique<kalvor::SlotController>(context, root,
                                                    kalvor::LoadedPoint{&details, &info}, setup);
  }

  kalvor::TestServices services;
  std::unique_ptr<kalvor::GameDriver> driver;
  kalvor::SlotController::Setup setup;
  kalvor::PointDetails details;
  kalvor::PointInformation info;
};

void BM_SudokuDealFlashFrame(benchmark::State& state) {
  SudokuBench bench;
  auto board = bench.build();
  const auto& letters = bench.setup.letters->allLetters;
  kalvor::Game& game = bench.driver->game();
  std::size_t next = 0;
  for (auto _ : state) {
    // What one pass of the spin does, on all sixteen tiles at once, then the frame.
    for (auto& tile : board->tiles) tile->ShowLetter(letters[next++ % 34].letterText);
    game.step(kalvor::engine::kFrame60);
  }
  state.SetLabel("16 tiles flash a letter + one game frame");
}
BENCHMARK(BM_SudokuDealFlashFrame)->Unit(benchmark::kMicrosecond);

void BM_SudokuBoardBuild(benchmark::State& state) {
  SudokuBench bench;
  kalvor::Game& game = bench.driver->game();
  for (auto _ : state) {
    auto board = bench.build();
    benchmark::DoNotOptimize(board->tiles.size());
    board.reset();
    game.step(kalvor::engine::kFrame60);  // frees the destroyed nodes
  }
}
BENCHMARK(BM_SudokuBoardBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
