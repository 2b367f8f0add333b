/*
 * Hosts one game from start to exit status. run() settles the options that need no game, loads the
 * script, calls start() to build services, window, game and renderer in order of dependence, and
 * then loops over events, commands, a game step and, with a window, drawing. Commands come from a
 * control channel or a script, both of which reach back into screenshot() and dump(). Headless
 * runs use fixed simulated steps and draw only for screenshots.
 */
#include "app/app.h"

#include <algorithm>
#include <iostream>
#include <random>

#include "app/control_channel.h"
#include "app/mixer_audio.h"
#include "app/screenshot.h"
#include "app/script_runner.h"
#include "app/tree_dump.h"
#include "engine/files.h"
#include "engine/image.h"
#include "engine/log.h"
#include "game/content/content_loader.h"
#include "game/core/game_state_view.h"
#include "game/core/platform.h"
#include "game/online/service_manager.h"
#include "game/shell/sound_manager.h"

#ifndef KALVOR_VERSION
#define KALVOR_VERSION "0"
#endif

namespace kalvor::app {

namespace {

constexpr double kMaxFrameSeconds = 0.1;   // a stall never becomes one huge step
constexpr double kQuitRequestSeconds = 3;  // what a quit waits for its last requests

std::filesystem::path assetsDir() {
  // An empty variable counts as unset, and the path built into the program is used.
  if (const char* dir = std::getenv("KALVOR_ASSETS_DIR"); dir && *dir) return dir;
  return KALVOR_ASSETS_DIR;
}

}  // namespace

std::string versionText() { return std::string("kalvor ") + KALVOR_VERSION; }

App::App(AppOptions options) : options_(std::move(options)) {}

App::~App() {
  // The scene's nodes go before the renderer's textures and the window.
  game_.reset();
  renderer_.reset();
  window_.reset();
  if (device_) device_->waitForOpeners();
  // The services installed by start() point at members of this object, which are destroyed right
  // after this body, so the pointers are replaced by empty ones first.
  setPlatform(engine::Services{});
  engine::log::setFile({});
}

// Returns false with the reason in error when the fonts or the window cannot be opened. A bad data
// folder is not such a failure: it is collected in dataFolderFaults and handed to the game, which
// starts anyway.
bool App::start(std::string& error) {
  std::string why;
  std::vector<std::string> dataFolderFaults;
  if (!engine::files::ensurePrivateDir(options_.dataDir, &why)) {
    // Said in the window too: nothing is played on a store that cannot keep it.
    dataFolderFaults.push_back("cannot use the data folder " + options_.dataDir.string() + ": " +
                               why);
    std::cerr << "kalvor: " << dataFolderFaults.back() << '\n';
  } else {
    engine::log::setFile(options_.dataDir / "debug.log");
  }

  // The seed is logged even when drawn at random, so a run can be repeated by passing the number
  // to --seed.
  const std::uint64_t seed = options_.seed ? *options_.seed : std::random_device{}();
  engine::log::write("kalvor starts, seed " + std::to_string(seed) +
                     (options_.headless ? ", headless" : ""));
  random_ = std::make_unique<engine::SeededRandom>(seed);
  // With no usable folder the preferences live in memory and are gone when the process ends.
  prefs_ = dataFolderFaults.empty() ? engine::openSqlitePrefs(options_.dataDir)
                                    : engine::makeMemoryPrefs();
  analytics_ = engine::makeFileAnalytics(options_.dataDir);
  services_.dataDir = options_.dataDir;
  services_.random = random_.get();
  services_.clock = &clock_;
  services_.prefs = prefs_.get();
  services_.analytics = analytics_.get();
  notifications_ = std::make_unique<engine::FileNotifications>(options_.dataDir, clock_);
  services_.notifications = notifications_.get();
  services_.push = &push_;
  device_ = std::make_unique<engine::DesktopDevice>(options_.dataDir);
  services_.device = device_.get();
  audio_ = openAudio();
  services_.audio = audio_.get();
  setPlatform(services_);

  fonts_ = FontLibrary::open(error);
  if (!fonts_) return false;
  measurer_ = std::make_unique<RaqmTextMeasurer>(*fonts_);

  WindowOptions w;
  w.headless = options_.headless;
  // Without --size a headless run gets the full 1080x1920 canvas and a visible window half of that
  // on each side, 540x960.
  w.size = options_.size ? *options_.size : (options_.headless ? kCanvasSize : kWindowSize);
  window_ = Window::open(w, error);
  if (!window_) return false;
  engine::log::write("renderer: " + window_->rendererName());

  GameOptions gameOptions;
  gameOptions.contentDir = ContentLoader::DefaultContentDir();
  gameOptions.mute = options_.mute;
  gameOptions.debugPanels = options_.debug;
  gameOptions.serverUrl = options_.serverUrl;
  gameOptions.probeUrl = options_.probeUrl;
  // A data folder fault forces offline play. This must be read before the next statement moves the
  // list away.
  gameOptions.offline = options_.offline || !dataFolderFaults.empty();
  gameOptions.dataFolderFaults = std::move(dataFolderFaults);
  gameOptions.textMeasurer = measurer_.get();
  game_ = std::make_unique<Game>(services_, std::move(gameOptions));
  // Headless frames run as fast as the machine goes: a frame with a request
  // in flight waits up to 5 ms for it, so that the server answers within a
  // few frames instead of the 10 s time-out passing in a blink.
  if (options_.headless) game_->serviceManager().http().setPumpWaitMillis(5);
  // The cast gives null when openAudio() fell back to silence, and then there is nothing to
  // preload.
  if (auto* mixer = dynamic_cast<MixerAudio*>(audio_.get()))
    mixer->preloadEffects(game_->soundManager()._soundsDb.Effects());
  const auto out = window_->outputSize();
  game_->scene().setScreenSize({static_cast<float>(out.width), static_cast<float>(out.height)});
  // Made last because it draws through the window's renderer and the fonts, both opened above.
  renderer_ = std::make_unique<SceneRenderer>(window_->renderer(), *fonts_, assetsDir());
  return true;
}

// Never returns null. --no-audio gives silence, and so does a headless run unless --audio asks for
// the device.
std::unique_ptr<engine::Audio> App::openAudio() const {
  if (options_.noAudio || (options_.headless && !options_.audio)) {
    engine::log::write("audio: silent (no sound device asked for)");
    return std::make_unique<engine::SilentAudio>();
  }
  std::string why;
  auto mixer = MixerAudio::open(assetsDir() / "audio", why);
  if (!mixer) {
    // A machine without sound still plays the game, in silence.
    engine::log::write("audio: " + why + "; the game plays silently");
    return std::make_unique<engine::SilentAudio>();
  }
  engine::log::write("audio: SDL_mixer on the \"" + mixer->driverName() + "\" driver");
  return mixer;
}

// Drains the whole queue even after a quit event, so later events still reach the input and the
// quit hook has run before the loop ends.
bool App::pumpEvents() {
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) {
      open = false;
      if (ServiceManager::refrence) ServiceManager::refrence->OnApplicationQuit();
    }
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
        ServiceManager::refrence)
      ServiceManager::refrence->OnApplicationFocus(false);
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      const auto out = window_->outputSize();
      game_->scene().setScreenSize({static_cast<float>(out.width), static_cast<float>(out.height)});
    }
    // Both sizes are passed because SDL reports the mouse in window units, while the scene is laid
    // out in output pixels, which can differ on high-density screens.
    input_.handle(e, game_->scene().input(), window_->windowSize(), window_->outputSize());
  }
  return open;
}

// Keeps stepping the game, without drawing, until no request is in flight or 3 seconds have
// passed. A server that does not answer thus cannot hold up the exit for longer.
void App::finishRequests() {
  ServiceManager* online = ServiceManager::refrence;
  if (!online) return;
  const Uint64 start = SDL_GetPerformanceCounter();
  const double tick = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());
  while (online->http().inFlight() > 0 &&
         static_cast<double>(SDL_GetPerformanceCounter() - start) * tick < kQuitRequestSeconds) {
    game_->step(engine::kFrame60);
    SDL_Delay(5);
  }
}

void App::step(double seconds) {
  // After a stall of 2 s the game moves on by 0.1 s and the other 1.9 s are dropped, not caught up
  // later.
  game_->step(std::clamp(seconds, 0.0, kMaxFrameSeconds));
  // The keyboard follows the focus the frame left.
  input_.syncTextInput(game_->scene().input(), window_->windowSize(), window_->outputSize());
}

void App::present() {
  renderer_->draw(game_->scene(), window_->outputSize());
  SDL_RenderPresent(window_->renderer());
  renderer_->endFrame();
}

// Draws the scene again at the canvas size or --size, whatever size the window has now. Returns
// false with the reason in error if drawing or writing fails.
bool App::screenshot(const std::string& name, std::string& error) {
  const PixelSize size = options_.size ? *options_.size : kCanvasSize;
  auto image = renderToImage(
      window_->renderer(), size, [&](PixelSize s) { renderer_->draw(game_->scene(), s); }, error);
  // Comes before the check so that the renderer's frame is closed after a failed drawing too.
  renderer_->endFrame();
  if (!image) return false;
  const auto dir =
      options_.screenshotDir ? *options_.screenshotDir : options_.dataDir / "screenshots";
  const auto file = dir / (name + ".png");
  // Written often and only looked at (or read back by a test): made fast.
  if (!engine::savePng(*image, file, engine::PngPacking::Fast)) {
    error = "cannot write " + file.string();
    return false;
  }
  engine::log::write("screenshot " + file.string());
  return true;
}

void App::dump(std::ostream& out) const {
  dumpTree(game_->scene(), out);
  // Flushed so that a program reading the other end of a pipe gets the whole tree at once.
  out.flush();
}

int App::run() {
  if (options_.help) {
    std::cout << usageText();
    return 0;
  }
  if (options_.version) {
    std::cout << versionText() << '\n';
    return 0;
  }
  // Loaded before start(), so a bad script ends with status 2 before a window opens or the data
  // folder is touched.
  std::optional<Script> script;
  if (options_.script) {
    script = loadScript(*options_.script);
    if (script->error) {
      std::cerr << "kalvor: " << options_.script->string() << ": " << *script->error << '\n';
      return 2;
    }
  }
  std::string error;
  if (!start(error)) {
    std::cerr << "kalvor: " << error << '\n';
    engine::log::write("start failed: " + error);
    return 1;
  }

  // The first frame starts every component.
  step(engine::kFrame60);
  // A start that could not go on shows why and ends with status 1.
  const int endStatus = game_->startFault() ? 1 : 0;
  if (options_.dumpTree) {
    dump(std::cout);
    return endStatus;
  }

  std::unique_ptr<ScriptRunner> runner;
  std::unique_ptr<ControlChannel> control;
  // The control channel comes first and the script second. The callbacks hold this object, which
  // outlives both because they are locals of run().
  if (options_.control) {
    ControlChannel::Host host;
    host.shot = [this](const std::string& name, std::string& why) { return screenshot(name, why); };
    host.dump = [this](std::ostream& out) { dump(out); };
    host.state = [this] { return GameStateLine(*game_); };
    control =
        std::make_unique<ControlChannel>(std::cin, std::cout, game_->scene(), std::move(host));
  } else if (script) {
    ScriptRunner::Host host;
    host.shot = [this](const std::string& name, std::string& why) { return screenshot(name, why); };
    host.dump = [this](std::ostream& out) { dump(out); };
    runner = std::make_unique<ScriptRunner>(std::move(*script), game_->scene(), std::move(host));
  } else if (options_.headless) {
    // Nothing drives a headless game without a script: it has started, and ends.
    return endStatus;
  }

  SDL_RendererInfo info{};
  SDL_GetRendererInfo(window_->renderer(), &info);
  const bool vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  Uint64 last = SDL_GetPerformanceCounter();
  const double tick = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());

  // Events are pumped before the quit request is looked at, so each pass handles pending input
  // first.
  while (pumpEvents() && !device_->quitRequested()) {
    if (control && control->beforeFrame() != ControlChannel::Status::Running) return endStatus;
    if (runner) {
      switch (runner->beforeFrame()) {
        case ScriptRunner::Status::Running:
          break;
        case ScriptRunner::Status::Failed:
          std::cerr << "kalvor: " << options_.script->string() << ": " << runner->error() << '\n';
          engine::log::write("script stopped: " + runner->error());
          return runner->failureExitCode();
        case ScriptRunner::Status::Quit:
          return endStatus;
        case ScriptRunner::Status::Finished:
          if (options_.headless) return endStatus;
          // From here on the runner is null, so the step below switches from fixed frames to real
          // time. last was kept up to date during the script, so the switch causes no jump.
          runner.reset();  // the window stays open for play
          break;
      }
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    const double elapsed = static_cast<double>(now - last) * tick;
    last = now;
    // Scripts run on simulated frames; play runs on the real frame time.
    step(runner || options_.headless ? engine::kFrame60 : elapsed);
    if (options_.headless) continue;
    present();
    // Without vsync nothing else limits the rate. If the step and drawing took 6 ms of a 16.67 ms
    // frame, the rest is cut to whole milliseconds and the wait is 10 ms.
    if (!vsync) {
      const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) * tick;
      if (spent < engine::kFrame60)
        SDL_Delay(static_cast<Uint32>((engine::kFrame60 - spent) * 1000));
    }
  }
  // Reached only when the window closes or the device asks to quit; the script and control endings
  // return above without this wait.
  finishRequests();
  // A damaged store recovered in this run ends as a start that went on.
  return game_->startFault() ? endStatus : 0;
}

}  // namespace kalvor::app
