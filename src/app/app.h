#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/font_library.h"
#include "app/scene_renderer.h"
#include "app/sdl_input.h"
#include "app/text_cache.h"
#include "app/window.h"
#include "engine/analytics.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/device_bridge.h"
#include "engine/local_notifications.h"
#include "engine/loop/loop.h"
#include "engine/prefs_store.h"
#include "engine/push_service.h"
#include "engine/random.h"
#include "engine/scene/scene.h"
#include "engine/services.h"
#include "game/core/game.h"

namespace kalvor::app {

// The desktop host: it builds the platform services and the window, wraps one
// Game, draws its scene and feeds it input, on real time or, with a script,
// on simulated time.
class App {
 public:
  explicit App(AppOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The process exit status: 0, 1 (start-up or screenshot failure) or 2 (bad script).
  int run();

  // The canvas (or --size) as a PNG under the screenshot folder.
  bool screenshot(const std::string& name, std::string& error);
  void dump(std::ostream& out) const;

  static constexpr PixelSize kWindowSize{540, 960};
  static constexpr PixelSize kCanvasSize{1080, 1920};

 private:
  bool start(std::string& error);
  std::unique_ptr<engine::Audio> openAudio() const;
  // False when the window was closed.
  bool pumpEvents();
  void step(double seconds);
  // After the quit hook: its requests (the snapshot upload) get a moment to go.
  void finishRequests();
  void present();

  AppOptions options_;
  std::unique_ptr<engine::SeededRandom> random_;
  engine::SystemClock clock_;
  std::unique_ptr<engine::PrefsStore> prefs_;
  std::unique_ptr<engine::Analytics> analytics_;
  std::unique_ptr<engine::FileNotifications> notifications_;
  engine::LoggingPush push_;
  std::unique_ptr<engine::DesktopDevice> device_;
  // SDL_mixer, or the silent form when asked for none or the device is missing.
  std::unique_ptr<engine::Audio> audio_;
  engine::Services services_;
  std::unique_ptr<FontLibrary> fonts_;
  std::unique_ptr<RaqmTextMeasurer> measurer_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<Game> game_;
  std::unique_ptr<SceneRenderer> renderer_;
  SdlInput input_;
};

std::string versionText();

}  // namespace kalvor::app
