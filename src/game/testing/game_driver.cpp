/*
 * Runs a whole game inside a test on simulated time, with recording or in-memory services in place
 * of the platform's. TestServices prepares the stored state and hands the game pointers to its own
 * members; GameDriver builds the game on them and turns taps, drags and typing into queued input.
 * A gesture steps frames until its input is used up, so a test can check the outcome as soon as
 * the call returns. Stored state belongs before the driver is constructed, so that the game's
 * start finds it.
 */
#include "game/testing/game_driver.h"

#include <string>

#include "engine/loop/time.h"
#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/palace/palace_controllers.h"
#include "game/records/profile_data.h"
#include "game/rewards/item_collect_popup.h"
#include "game/shell/loading_and_error_popups.h"

namespace kalvor {

TestServices::TestServices(std::uint64_t seed, Account account) : random(seed) {
  // `store` is still null here, so the account goes into `prefs`. A test that sets another store
  // afterwards has to call storeAccount again to have the account there.
  if (account == Account::Stored) storeAccount();
}

void TestServices::storeAccount() {
  // Written as the records store writes a created account.
  ProfileData::RootObject profile;
  profile.response.user_id = kUserId;
  profile.response.username = kUserName;
  profile.response.password = device.id;
  profile.response.ref_code = kRefCode;
  profile.response.agent_ref_code = "";
  (store ? *store : static_cast<engine::PrefsStore&>(prefs))
      .setString(TagsAndPrefs::profileData, engine::toJsonText(profile));
}

void TestServices::clearAccount() { prefs.deleteKey(TagsAndPrefs::profileData); }

void TestServices::storePastTheIntro(int tutorialLevel) {
  engine::PrefsStore& target = store ? *store : static_cast<engine::PrefsStore&>(prefs);
  target.setInt(TagsAndPrefs::IntroPlayed, 1);
  // Level 15 gives {"is_complete":1,"tutorial_level":15,"tutorial_step":0}; any other level, say
  // 12, is written with is_complete 0.
  target.setString(TagsAndPrefs::TutorialProgressData,
                   "{\"is_complete\":" + std::string(tutorialLevel == 15 ? "1" : "0") +
                       ",\"tutorial_level\":" + std::to_string(tutorialLevel) +
                       ",\"tutorial_step\":0}");
}

// The result holds raw pointers into this object, which must therefore outlive the game. `store`
// and `dataDir` are read at this call, so changing them later does not affect a set already handed
// out.
engine::Services TestServices::services() {
  engine::Services s;
  s.random = &random;
  s.clock = &clock;
  s.prefs = store ? store : &prefs;
  s.analytics = &analytics;
  s.notifications = &notifications;
  s.push = &push;
  s.device = &device;
  s.audio = &audio;
  s.dataDir = dataDir;
  return s;
}

GameOptions GameDriver::quickOptions() {
  GameOptions o;
  // No request leaves the test: the start finds no network and plays offline.
  o.offline = true;
  return o;
}

GameOptions GameDriver::contentOptions(const std::filesystem::path& contentDir) {
  GameOptions o = quickOptions();
  o.contentDir = contentDir;
  return o;
}

std::unique_ptr<GameDriver> GameDriver::onTheMainMenu(TestServices& services,
                                                      const std::filesystem::path& contentDir) {
  services.storePastTheIntro();
  auto driver = std::make_unique<GameDriver>(services, contentOptions(contentDir));
  driver->reachMainMenu();
  return driver;
}

// ownServices_ is declared before services_ and so is initialised first, which makes the get()
// here valid.
GameDriver::GameDriver(GameOptions options, std::uint64_t seed)
    : ownServices_(std::make_unique<TestServices>(seed)), services_(ownServices_.get()) {
  game_ = std::make_unique<Game>(services_->services(), std::move(options));
  driver_ = std::make_unique<engine::SceneDriver>(game_->scene());
}

GameDriver::GameDriver(TestServices& services, GameOptions options) : services_(&services) {
  game_ = std::make_unique<Game>(services_->services(), std::move(options));
  driver_ = std::make_unique<engine::SceneDriver>(game_->scene());
}

GameDriver::~GameDriver() {
  // The scene driver works on the game's scene, so it goes first. Services owned by the driver are
  // destroyed after this body, when the game no longer exists.
  driver_.reset();
  game_.reset();
}

void GameDriver::tick(double seconds) { game_->loop().runFor(seconds); }

void GameDriver::frames(int count) { game_->loop().runFrames(count); }

bool GameDriver::runUntil(const std::function<bool()>& done, double maxSeconds) {
  // Turns seconds into a frame limit: 30 s at 1/60 s a frame is about 1800. The extra frame makes
  // up for the cast cutting off a fraction, and lets a limit of 0 still allow one.
  return game_->loop().runUntil(done, static_cast<int>(maxSeconds / engine::kFrame60) + 1);
}

engine::Node* GameDriver::find(std::string_view path) const { return driver_->find(path); }

void GameDriver::runGestures() {
  while (driver_->beforeFrame()) game_->step(engine::kFrame60);
  // One frame more after the input has run out, so the game gets a step following the end of the
  // gesture.
  game_->step(engine::kFrame60);
}

bool GameDriver::tap(std::string_view path) {
  engine::Node* node = driver_->touchable(path, error_);
  if (!node) return false;
  driver_->tap(*node);
  runGestures();
  return true;
}

bool GameDriver::drag(std::string_view from, std::string_view to) {
  engine::Node* a = driver_->touchable(from, error_);
  if (!a) return false;
  // Only the start of a drag has to be touchable; the target merely has to exist, as it just
  // supplies the place to drag to.
  engine::Node* b = driver_->find(to);
  if (!b) {
    error_ = "no node matches \"" + std::string(to) + "\"";
    return false;
  }
  driver_->drag(*a, *b);
  runGestures();
  return true;
}

bool GameDriver::type(std::string_view path, std::string_view text) {
  engine::Node* node = driver_->touchable(path, error_);
  if (!node) return false;
  driver_->type(*node, std::string(text));
  runGestures();
  // Whether something took the text is known only after the gesture's frames have run, so this
  // check must follow runGestures.
  if (auto failure = driver_->takeFailure()) {
    error_ = *failure;
    return false;
  }
  return true;
}

void GameDriver::submit() {
  driver_->submit();
  runGestures();
}

void GameDriver::back() {
  driver_->back();
  runGestures();
}

bool GameDriver::openTheChests(double maxSeconds) {
  ItemCollectPopup& collect = game_->palace().itemCollect();
  return runUntil(
      [&] {
        if (collect.collectUsable()) return true;
        // The predicate itself acts: each check that finds the button unusable taps on, and that
        // tap steps frames of its own. A failed tap is ignored, so the loop simply waits until the
        // next button can be touched.
        tap("#NextButton");
        return false;
      },
      maxSeconds);
}

bool GameDriver::reachMainMenu() {
  // Waiting for the fades as well keeps the test from going on while the menu is still being
  // uncovered. This wait and the next each have their own 30 s limit, and both must succeed for a
  // true result.
  const bool reached = runUntil([this] {
    return game_->levelManager().loadingState() == LoadingState::MainMenuLoaded &&
           game_->levelManager().fadesRunning() == 0;
  });
  // Then the doors open: until they have, they take every touch.
  const bool opened = runUntil([this] { return game_->loadingAndErrorPopups().doorsOpened(); });
  // One frame more: routines waiting for the main menu see it in their phase.
  frames(1);
  return reached && opened;
}

}  // namespace kalvor
