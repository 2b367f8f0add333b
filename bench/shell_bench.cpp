// One frame of the game's logic on the main menu with every animation running
// (the doors just opened, the machine sparkles, the side menu sliding, a HUD
// count) and a popup open over the dark background. The budget of a frame at
// 60 fps is 16.7 ms.
#include <benchmark/benchmark.h>

#include "engine/loop/time.h"
#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/shell/popup_manager.h"
#include "game/shell/ui_side_menu.h"
#include "game/testing/game_driver.h"

namespace {

void BM_GameFrameOnTheMainMenuWithAPopup(benchmark::State& state) {
  kalvor::TestServices services;
  services.storePastTheIntro();
  kalvor::GameDriver driver(services);
  driver.reachMainMenu();
  kalvor::Game& game = driver.game();
  game.popupManager().ShowExitGamePopup();
  int frame = 0;
  for (auto _ : state) {
    // Keep something moving: a count on the HUD and the side menu's slide.
    if (frame % 120 == 0) {
      auto* coin = kalvor::AssetFinder::FindPlayerItemByName(kalvor::TagsAndPrefs::Coin);
      kalvor::ItemManager::Increase(coin->PlayerAsset, 1, kalvor::ItemManager::kTestSource);
      game.sideMenu().OnSideButtonClicked();
    }
    game.step(kalvor::engine::kFrame60);
    ++frame;
  }
  state.SetLabel("budget 16.7 ms");
}
BENCHMARK(BM_GameFrameOnTheMainMenuWithAPopup)->Unit(benchmark::kMicrosecond);

}  // namespace
