#pragma once

// GameDriver: one Game on simulated time with the test forms of every
// service, driven as a player would through the engine's scene driver: tap
// or drag named nodes, press back, wait. Flow tests are written against it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/analytics.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/device_bridge.h"
#include "engine/local_notifications.h"
#include "engine/memory_prefs.h"
#include "engine/push_service.h"
#include "engine/random.h"
#include "engine/scene/scene_driver.h"
#include "game/core/game.h"

namespace kalvor {

// Whether a fresh store holds an account: a player with one starts with the
// network probe (and, offline, plays at once); one without sees the
// first-entry popup and stays on the splash until an account is made.
enum class Account { Stored, None };

// The test forms of the platform services. They outlive a Game, so a test
// can start a second game on the same store (a restart).
struct TestServices {
  // The stored account of Account::Stored (the device's id is its password).
  static constexpr int kUserId = 1;
  static constexpr const char* kUserName = "kvtestplayer";
  static constexpr const char* kRefCode = "TSTREF";

  explicit TestServices(std::uint64_t seed = 1, Account account = Account::Stored);
  engine::Services services();
  // Stores the account of Account::Stored (after a test emptied the store).
  void storeAccount();
  // Forgets the stored account: the next start is a first start.
  void clearAccount();
  // A player who has seen the intro and stands at `tutorialLevel` of the
  // tutorial, at its first step (15, the last: the tutorial is complete).
  void storePastTheIntro(int tutorialLevel = 15);
  // The app's private folder (the picture caches); empty: none, nothing is cached.
  std::filesystem::path dataDir;

  engine::MemoryPrefs prefs;
  // Another store in place of `prefs` (a real SQLite file); null: `prefs`.
  engine::PrefsStore* store = nullptr;
  engine::SeededRandom random;
  engine::ManualClock clock;
  engine::RecordingAnalytics analytics;
  engine::RecordingNotifications notifications;
  engine::LoggingPush push;
  engine::RecordingDevice device;
  engine::SilentAudio audio;
};

class GameDriver {
 public:
  explicit GameDriver(GameOptions options = quickOptions(), std::uint64_t seed = 1);
  // A game on services the test keeps (not owned).
  GameDriver(TestServices& services, GameOptions options = quickOptions());
  ~GameDriver();

  // No content and no network: the shell's flows without the word lists; the
  // start-up finds no network and plays offline (splash, 2 s, probe, main menu).
  static GameOptions quickOptions();
  // quickOptions() with the real word lists, maps and levels of `contentDir`.
  static GameOptions contentOptions(const std::filesystem::path& contentDir);
  // A player past the intro and the tutorial (stored on `services`), on the
  // real content, already standing on the main menu.
  static std::unique_ptr<GameDriver> onTheMainMenu(TestServices& services,
                                                   const std::filesystem::path& contentDir);

  Game& game() { return *game_; }
  TestServices& services() { return *services_; }
  engine::Scene& scene() { return game_->scene(); }
  engine::PrefsStore& prefs() { return services_->prefs; }

  // Whole frames of 1/60 s for at least `seconds`.
  void tick(double seconds);
  void frames(int count);
  // Steps frames until the predicate holds; false after `maxSeconds`.
  bool runUntil(const std::function<bool()>& done, double maxSeconds = 30);

  // "Layer/A/B" or "#Name".
  engine::Node* find(std::string_view path) const;
  // Taps or drags through the input queue and steps until the gesture is
  // over. False (with the reason in lastError()) when the node cannot be
  // touched: missing or inactive.
  bool tap(std::string_view path);
  bool drag(std::string_view from, std::string_view to);
  // Taps the node (a text box takes the focus) and types the text; false
  // (with the reason in lastError()) when nothing there takes text.
  bool type(std::string_view path, std::string_view text);
  // Enter, to whatever has the focus.
  void submit();
  void back();
  const std::string& lastError() const { return error_; }

  // Taps through the chests of the open collect popup until its collect
  // button can be used; false after `maxSeconds`.
  bool openTheChests(double maxSeconds = 20);

  // Steps until the main menu is on view and no fade runs, then one frame
  // more so that routines waiting for it have run (through the intro when it
  // was not played: store "IntroPlayed" first to skip it).
  bool reachMainMenu();

 private:
  void runGestures();

  std::unique_ptr<TestServices> ownServices_;
  TestServices* services_ = nullptr;
  std::unique_ptr<Game> game_;
  std::unique_ptr<engine::SceneDriver> driver_;
  std::string error_;
};

}  // namespace kalvor
