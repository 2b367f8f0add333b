// Frames per second of the front end's renderer: a canvas of 500 sprites and
// 50 multi-line Persian texts, drawn by the software renderer (what headless
// runs use) and by the hardware renderer when a display is there, and two of
// the game's own screens. Run it where frames are really drawn (Xvfb): the
// offscreen driver draws no presented frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/font_library.h"
#include "app/scene_renderer.h"
#include "app/text_cache.h"
#include "app/text_layout.h"
#include "app/window.h"
#include "engine/log.h"
#include "engine/loop/time.h"
#include "engine/random.h"
#include "engine/scene/scene.h"
#include "game/core/game.h"
#include "game/core/tags_and_prefs.h"
#include "game/testing/game_driver.h"

namespace {

using kalvor::app::FontLibrary;
using kalvor::app::PixelSize;
using kalvor::app::SceneRenderer;
using kalvor::app::Window;

const char* const kSprites[] = {"Coin",      "Star",        "Ticket",      "Dice_1", "Dice_2",
                                "Dice_3",    "Dice_4",      "Dice_5",      "Dice_6", "GoldenDice",
                                "GoldenPin", "WoodenChest", "SilverChest", "Portal", "Hat"};

const char* const kTexts[] = {
    "برای باز شدن درب \n به <sprite name=\"Star\"> 12 دیگر نیاز دارید",
    "کالور داخل طبقات قصر به کمکت احتیاج داره بیا تو بازی و کمکش کن",
    "جایزه امروز: 250 <sprite name=\"Coin\"> و یک صندوق چوبی\nفردا دوباره سر بزن",
};

void buildCanvas(kalvor::engine::Scene& scene) {
  kalvor::engine::SeededRandom random(2024);
  auto& root = scene.addLayer("Bench", kalvor::engine::Space::Canvas, 0).root();
  auto& background = root.createChild("Background");
  background.setPosition({540, 960});
  background.setSprite("SplashBackground", {1080, 1920});
  for (int i = 0; i < 500; ++i) {
    auto& n = root.createChild("Sprite_" + std::to_string(i));
    n.setPosition(
        {static_cast<float>(random.range(40, 1040)), static_cast<float>(random.range(40, 1880))});
    const float size = static_cast<float>(random.range(48, 160));
    n.setSprite(kSprites[i % std::size(kSprites)], {size, size});
    n.setRotation(static_cast<float>(random.range(-30, 30)));
  }
  for (int i = 0; i < 50; ++i) {
    auto& n = root.createChild("Text_" + std::to_string(i));
    n.setPosition(
        {static_cast<float>(random.range(250, 830)), static_cast<float>(random.range(100, 1820))});
    kalvor::engine::TextContent text;
    text.text = kTexts[i % std::size(kTexts)];
    text.fontSize = 38;
    text.boxWidth = 460;
    text.align = kalvor::engine::TextAlign::Right;
    text.color = {0.16f, 0.1f, 0.07f, 1};
    n.setText(text);
  }
}

void renderCanvas(benchmark::State& state, bool headless) {
  kalvor::engine::log::setEchoToStderr(false);
  std::string error;
  auto fonts = FontLibrary::open(error);
  if (!fonts) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto window = Window::open({headless, {1080, 1920}, false}, error);
  if (!window) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  kalvor::engine::Scene scene;
  buildCanvas(scene);
  SceneRenderer renderer(window->renderer(), *fonts, KALVOR_ASSETS_DIR);
  const PixelSize output = window->outputSize();
  // The first frame rasterises every sprite and text; the figure is for frames after.
  renderer.draw(scene, output);
  renderer.endFrame();
  int frame = 0;
  for (auto _ : state) {
    // A little motion each frame, as tweens would make.
    if (auto* n = scene.find("Bench/Sprite_" + std::to_string(frame % 500)))
      n->setRotation(static_cast<float>(frame % 360));
    renderer.draw(scene, output);
    SDL_RenderPresent(window->renderer());
    renderer.endFrame();
    ++frame;
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  const char* driver = SDL_GetCurrentVideoDriver();
  state.SetLabel(window->rendererName() + " on " + (driver ? driver : "?"));
}

// The game's own screens as a player reaches them (a new player: the main
// menu, then stair 1's map through «بازی»), drawn frame after frame while the
// game steps, by the hardware renderer without vsync.
enum class GameScreen { MainMenu, Map };
void renderGameScreen(benchmark::State& state, GameScreen which) {
  kalvor::engine::log::setEchoToStderr(false);
  std::string error;
  auto fonts = FontLibrary::open(error);
  if (!fonts) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto window = Window::open({false, {1080, 1920}, false}, error);
  if (!window) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  kalvor::TestServices services;
  services.prefs.setInt(kalvor::TagsAndPrefs::IntroPlayed, 1);
  kalvor::GameDriver driver(services);
  if (!driver.reachMainMenu()) {
    state.SkipWithError("the main menu was not reached");
    return;
  }
  if (which == GameScreen::Map) {
    if (!driver.tap("#PlayButton")) {
      state.SkipWithError(driver.lastError().c_str());
      return;
    }
    driver.tick(5);
  }
  SceneRenderer renderer(window->renderer(), *fonts, KALVOR_ASSETS_DIR);
  const PixelSize output = window->outputSize();
  renderer.draw(driver.scene(), output);
  renderer.endFrame();
  for (auto _ : state) {
    driver.game().step(kalvor::engine::kFrame60);
    renderer.draw(driver.scene(), output);
    SDL_RenderPresent(window->renderer());
    renderer.endFrame();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  const char* driverName = SDL_GetCurrentVideoDriver();
  state.SetLabel(window->rendererName() + " on " + (driverName ? driverName : "?"));
}

void BM_RenderMainMenu(benchmark::State& state) { renderGameScreen(state, GameScreen::MainMenu); }
void BM_RenderStairMap(benchmark::State& state) { renderGameScreen(state, GameScreen::Map); }

void BM_RenderCanvasSoftware(benchmark::State& state) { renderCanvas(state, true); }
void BM_RenderCanvasHardware(benchmark::State& state) { renderCanvas(state, false); }

// Laying out one multi-line Persian text with an inline sprite (a cache miss).
void BM_LayoutPersianText(benchmark::State& state) {
  std::string error;
  auto fonts = FontLibrary::open(error);
  if (!fonts) {
    state.SkipWithError(error.c_str());
    return;
  }
  kalvor::app::TextStyle style;
  style.pixelSize = 38;
  style.maxWidth = 460;
  for (auto _ : state) {
    auto block =
        kalvor::app::layoutText(fonts->font(kalvor::app::FontStyle::Regular), kTexts[0], style);
    benchmark::DoNotOptimize(block);
  }
}

// What a layout or hit test pays for a text's size, frame after frame.
void BM_MeasureTextAgain(benchmark::State& state) {
  std::string error;
  auto fonts = FontLibrary::open(error);
  if (!fonts) {
    state.SkipWithError(error.c_str());
    return;
  }
  kalvor::app::RaqmTextMeasurer measurer(*fonts);
  kalvor::engine::TextContent text;
  text.text = kTexts[0];
  text.fontSize = 38;
  text.boxWidth = 460;
  for (auto _ : state) benchmark::DoNotOptimize(measurer.measure(text));
}

}  // namespace

// The hardware one first: a headless window sets SDL hints for the whole process.
BENCHMARK(BM_RenderCanvasHardware)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderMainMenu)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderStairMap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderCanvasSoftware)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutPersianText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasureTextAgain)->Unit(benchmark::kMicrosecond);
