// VocabPass: one frame of column logic with every column of a seven-letter
// machine dragged at once, and the build of a board (columns, tiles, the start
// row) for a five-letter level of twenty words.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "game/content/level_content_manager.h"
#include "game/core/level_manager.h"
#include "game/minigames/vocabpass/scroll_manager.h"
#include "game/minigames/vocabpass/vocab_pass_controller.h"
#include "game/testing/game_driver.h"

namespace {

void BM_VocabPassColumnDragFrame(benchmark::State& state) {
  kalvor::engine::Node holder("Columns");
  std::vector<std::unique_ptr<kalvor::Scroll_Manager>> columns;
  for (int k = 0; k < 7; ++k) {
    auto& node = holder.createChild("Column");
    auto column = std::make_unique<kalvor::Scroll_Manager>(node, nullptr);
    for (int i = 0; i < 12; ++i) column->AddTile(std::string(1, static_cast<char>('a' + i)), true);
    column->activeLettersCount = 12;
    column->firstTimeTileIndex = 0;
    column->InitialColumn();
    for (int f = 0; f < 30; ++f) column->Update(1.0f / 60);
    column->StartDrag();
    columns.push_back(std::move(column));
  }
  int frame = 0;
  for (auto _ : state) {
    const float dy = (frame / 40) % 2 == 0 ? 11.0f : -11.0f;
    for (auto& column : columns) {
      column->Drag(dy);
      column->Update(1.0f / 60);
    }
    benchmark::DoNotOptimize(columns[0]->nearestLetterIndex());
    ++frame;
  }
  state.SetLabel("7 columns x 12 tiles");
}
BENCHMARK(BM_VocabPassColumnDragFrame)->Unit(benchmark::kMicrosecond);

void BM_VocabPassBoardBuild(benchmark::State& state) {
  kalvor::TestServices services;
  auto driver = kalvor::GameDriver::onTheMainMenu(services, KALVOR_CONTENT_DIR);
  kalvor::Game& game = driver->game();
  // The first five-letter random level without clues that has the most words.
  kalvor::PointDetails details;
  details.puzzleType = kalvor::PuzzleType::VocabPass;
  details.puzzleLength = kalvor::PuzzleLength::Length5;
  details.randomContent = true;
  kalvor::PointInformation info;
  info.mapId = 1;
  info.pointId = 2;
  game.levelManager().loadedPoint = {&details, &info};
  kalvor::engine::Node& root =
      game.levelManager().canvases().miniGameCanvas(kalvor::PuzzleType::VocabPass)->root();
  const kalvor::ShellContext context{game.scene(), game.loop(), game.services()};
  for (auto _ : state) {
    auto board = std::make_unique<kalvor::VocabPassController>(
        context, root, game.levelManager().loadedPoint, kalvor::VocabPassController::Setup{});
    board->CreateLevel();
    benchmark::DoNotOptimize(board->scroll_Managers.size());
    board.reset();
    game.step(kalvor::engine::kFrame60);  // frees the destroyed nodes
  }
}
BENCHMARK(BM_VocabPassBoardBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
