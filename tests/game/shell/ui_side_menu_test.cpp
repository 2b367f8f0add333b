/*
 * Drives the side menu inside a test scene, with in-memory preferences and a silent audio service
 * set as the platform. A test builds the menu through makeMenu(), presses its buttons either by
 * finger through the scene driver or by calling the click handler, then runs frames and reads back
 * positions, sprites, stored switches and mute flags. The drawer's slide takes half a second and
 * presses made during it are ignored, so a test that needs the drawer open lets that time pass
 * first. The arrow's hint is timed from Start(), and stored switches must be in the preferences
 * before the menu is made.
 */
#include "game/shell/ui_side_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/memory_prefs.h"
#include "engine/scene/scene_driver.h"
#include "engine/services.h"
#include "game/core/platform.h"
#include "game/core/tags_and_prefs.h"
#include "game/shell/shell_fixture.h"
#include "game/shell/sound_manager.h"

namespace kalvor {
namespace {

constexpr float kTol = 1e-3f;
// Both values are the x of the panel's centre: at 0 the 220-wide panel spans -110 to 110, at 110
// it spans 0 to 220.
constexpr float kHiddenX = 0;   // half the 220-wide panel off the left edge
constexpr float kShownX = 110;  // flush with the left edge

class SideMenuTest : public shell_test::ShellFixture {
 protected:
  // The services point at members of this fixture, and the platform must be set before makeMenu()
  // builds anything on it.
  SideMenuTest() {
    services.prefs = &prefs;
    services.audio = &audio;
    services.random = &random;
    setPlatform(services);
  }
  // The menu was built on *sounds, so it goes first. The empty Services then replaces the one that
  // points at members about to be destroyed.
  ~SideMenuTest() override {
    menu.reset();
    sounds.reset();
    setPlatform(engine::Services{});
  }

  // A menu as the game makes it at start: started and on screen.
  UI_SideMenu& makeMenu() {
    // The lambda looks up `menu` when it is called, so it records whether the drawer was open at
    // that moment. On a second call the new menu is built while the old one still lives, so a test
    // that wants only one alive resets `menu` first.
    menu = std::make_unique<UI_SideMenu>(ShellContext{scene, loop, services}, *sounds,
                                         [this] { backCalls.push_back(menu->_sideMenuIsVisible); });
    menu->Start();
    menu->Show();
    return *menu;
  }

  // A finger on the node, and the frames until the touch is handled.
  void tap(const std::string& path) {
    // A failed ASSERT leaves only tap(), not the test that called it, so the steps after the tap
    // still run.
    engine::Node* node = driver.find(path);
    ASSERT_NE(node, nullptr) << path;
    driver.tap(*node);
    while (driver.beforeFrame()) loop.step(kStep);
    // The loop above ends on beforeFrame() returning false without stepping, so this step supplies
    // the frame that follows that last call.
    loop.step(kStep);
  }

  engine::Node& panel() { return menu->sideMenu(); }
  engine::Node& arrow() { return menu->sideButton(); }
  const std::string& asset(const engine::Node& node) { return node.sprite()->asset; }

  // Closed and at rest: _clickIsAllowed is false while a slide runs, so a drawer still on its way
  // fails here too.
  void expectClosed() {
    EXPECT_FALSE(menu->_sideMenuIsVisible);
    EXPECT_TRUE(menu->_clickIsAllowed);
    EXPECT_NEAR(panel().position().x, kHiddenX, kTol);
    EXPECT_NEAR(panel().color().a, 0.3f, kTol);
    EXPECT_NEAR(arrow().rotation(), 0, kTol);
  }
  // Open and at rest: x is 110 instead of 0, alpha 0.8 instead of 0.3, and the arrow is turned
  // half round.
  void expectOpen() {
    EXPECT_TRUE(menu->_sideMenuIsVisible);
    EXPECT_TRUE(menu->_clickIsAllowed);
    EXPECT_NEAR(panel().position().x, kShownX, kTol);
    EXPECT_NEAR(panel().color().a, 0.8f, kTol);
    EXPECT_NEAR(arrow().rotation(), 180, kTol);
  }

  engine::MemoryPrefs prefs;
  engine::SilentAudio audio;
  engine::Services services;
  // The initialiser uses `audio`, which must therefore stay declared above it. Destruction runs in
  // reverse order of declaration.
  std::unique_ptr<SoundManager> sounds = std::make_unique<SoundManager>(loop, audio);
  std::unique_ptr<UI_SideMenu> menu;
  engine::SceneDriver driver{scene};
  std::vector<bool> backCalls;  // whether the drawer was open at each back action
};

TEST_F(SideMenuTest, StartsHiddenOnItsOwnLayerAndShowsAndHidesWhole) {
  makeMenu();
  // makeMenu() leaves the menu shown, so it is hidden here to look at the hidden state.
  menu->Hide();
  engine::Layer* layer = scene.layer("SideMenu");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->space(), engine::Space::Canvas);
  EXPECT_EQ(layer->sortingOrder(), sortingOrder(LayerOrder::SideMenu));
  EXPECT_FALSE(layer->visible());
  for (const char* name :
       {"SideMenu/SideMenu", "SideMenu/SideMenu/SideButton", "SideMenu/SideMenu/MusicButton",
        "SideMenu/SideMenu/SoundButton", "SideMenu/SideMenu/SideBackButton",
        "SideMenu/SideMenu/SideProfileButton"})
    EXPECT_NE(scene.find(name), nullptr) << name;

  std::string why;
  // Hiding leaves the button in the scene, as the loop above found it, but no finger reaches it.
  // Once shown it takes touches even with the drawer closed, which is how the drawer gets opened.
  EXPECT_EQ(driver.touchable("SideMenu/SideMenu/SideButton", why), nullptr);
  menu->Show();
  EXPECT_TRUE(menu->shown());
  EXPECT_NE(driver.touchable("SideMenu/SideMenu/SideButton", why), nullptr) << why;
  expectClosed();
}

TEST_F(SideMenuTest, SideButtonSlidesOpenAndClosed) {
  makeMenu();
  tap("SideMenu/SideMenu/SideButton");
  EXPECT_FALSE(menu->_clickIsAllowed) << "the slide is running";
  EXPECT_FALSE(menu->_sideMenuIsVisible) << "visible only once the move ends";
  run(0.5);
  expectOpen();

  // The same button goes the other way: the direction comes from the drawer's state at the press.
  tap("SideMenu/SideMenu/SideButton");
  run(0.5);
  expectClosed();
}

TEST_F(SideMenuTest, PressingTheSideButtonTwiceQuicklyMovesTheMenuOnce) {
  makeMenu();
  // Calling the handler directly starts the slide at a known moment, so 0.2 s later the panel must
  // be clearly between its two ends.
  menu->OnSideButtonClicked();
  run(0.2);
  const float midway = panel().position().x;
  EXPECT_GT(midway, kHiddenX + 1);
  EXPECT_LT(midway, kShownX - 1);
  menu->OnSideButtonClicked();  // ignored: the first slide still runs
  // The one slide ends half a second after the first press, neither
  // restarted nor turned back by the second.
  run(0.3);
  expectOpen();
  // A second press kept for later would close the drawer after the first slide; two more seconds
  // show that none was kept.
  run(2.0);
  expectOpen();
}

TEST_F(SideMenuTest, AClosedDrawerLetsNoTapReachItsHalfHiddenButtons) {
  makeMenu();
  tap("SideMenu/SideMenu/MusicButton");
  EXPECT_EQ(menu->musicStat, 1);
  // musicStat is 1 by default without being written: the key appears in the store only once the
  // switch is used.
  EXPECT_FALSE(prefs.hasKey(TagsAndPrefs::MusicStat));

  menu->OnSideButtonClicked();
  run(0.5);
  // The same tap works on the open drawer, which shows that the closed state, not the tap, stopped
  // the first one.
  tap("SideMenu/SideMenu/MusicButton");
  EXPECT_EQ(menu->musicStat, 0);
}

// One row per switch: its node, its preference key and its two sprites. musicSwitch selects which
// menu field and which mute flag the accessors below read.
struct SwitchCase {
  const char* button;
  std::string_view key;
  const char* on;
  const char* off;
  bool musicSwitch;
};

class SideMenuSwitchTest : public SideMenuTest, public ::testing::WithParamInterface<SwitchCase> {
 protected:
  int stat() { return GetParam().musicSwitch ? menu->musicStat : menu->soundStat; }
  bool muted() { return GetParam().musicSwitch ? audio.musicMuted() : audio.effectsMuted(); }
  // The opposite choice to muted(), so a switch wired to the wrong player, or to both, fails.
  bool otherMuted() { return GetParam().musicSwitch ? audio.effectsMuted() : audio.musicMuted(); }
};

TEST_P(SideMenuSwitchTest, TogglesStoresAndMutesItsPlayerOnly) {
  const SwitchCase& c = GetParam();
  makeMenu();
  menu->OnSideButtonClicked();
  run(0.5);
  engine::Node* button = panel().find(c.button);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(asset(*button), c.on);

  tap(std::string("SideMenu/SideMenu/") + c.button);
  EXPECT_EQ(stat(), 0);
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(prefs.getInt(c.key, -1), 0);
  EXPECT_TRUE(muted());
  EXPECT_FALSE(otherMuted());
  EXPECT_EQ(asset(*button), c.off);

  tap(std::string("SideMenu/SideMenu/") + c.button);
  EXPECT_EQ(stat(), 1);
  EXPECT_EQ(prefs.getInt(c.key, -1), 1);
  EXPECT_FALSE(muted());
  EXPECT_EQ(asset(*button), c.on);
}

// The button name becomes part of the test's name, so it must be unique among the rows and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Switches, SideMenuSwitchTest,
                         ::testing::Values(SwitchCase{"MusicButton", TagsAndPrefs::MusicStat,
                                                      "MusicOn", "MusicOff", true},
                                           SwitchCase{"SoundButton", TagsAndPrefs::SoundStat,
                                                      "SoundOn", "SoundOff", false}),
                         [](const auto& info) { return std::string(info.param.button); });

struct StoredCase {
  const char* name;
  int music;  // -1: nothing stored
  int sound;
  bool musicMuted;
  bool effectsMuted;
};

class SideMenuRestartTest : public SideMenuTest,
                            public ::testing::WithParamInterface<StoredCase> {};

TEST_P(SideMenuRestartTest, StoredSwitchesHoldAfterARestart) {
  const StoredCase& c = GetParam();
  // A negative value skips the write, so the key is truly absent and the default, switched on, has
  // to apply.
  if (c.music >= 0) prefs.setInt(TagsAndPrefs::MusicStat, c.music);
  if (c.sound >= 0) prefs.setInt(TagsAndPrefs::SoundStat, c.sound);
  makeMenu();
  EXPECT_EQ(audio.musicMuted(), c.musicMuted);
  EXPECT_EQ(audio.effectsMuted(), c.effectsMuted);
  EXPECT_EQ(asset(menu->musicButton()), c.musicMuted ? "MusicOff" : "MusicOn");
  EXPECT_EQ(asset(menu->soundButton()), c.effectsMuted ? "SoundOff" : "SoundOn");

  // Music stays where it was put through a stage change.
  sounds->ChangeMusic(MusicStages::MainAndStairs);
  run(1);
  EXPECT_EQ(audio.musicMuted(), c.musicMuted);
}

INSTANTIATE_TEST_SUITE_P(Stored, SideMenuRestartTest,
                         ::testing::Values(StoredCase{"NothingStored", -1, -1, false, false},
                                           StoredCase{"MusicOff", 0, -1, true, false},
                                           StoredCase{"SoundOff", -1, 0, false, true},
                                           StoredCase{"BothOff", 0, 0, true, true},
                                           StoredCase{"BothOn", 1, 1, false, false},
                                           // Anything but 1 is off.
                                           StoredCase{"OddValues", 7, 2, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SideMenuTest, MusicSwitchedOffStaysMutedWhenTheGameStartsAgain) {
  makeMenu();
  // The handler works with the drawer closed; only taps are held back then.
  menu->OnMusicButtonClicked();
  ASSERT_TRUE(audio.musicMuted());

  // A new start: a new player, sound manager and menu over the same store.
  menu.reset();
  sounds.reset();
  // Assigned in place, so the pointer in `services` still leads to this player and the platform
  // need not be set again.
  audio = engine::SilentAudio{};
  sounds = std::make_unique<SoundManager>(loop, audio);
  sounds->Start();
  // The new sound manager alone does not mute, so the mute found after makeMenu() comes from the
  // menu taking up the stored switch.
  ASSERT_FALSE(audio.musicMuted());
  makeMenu();
  EXPECT_EQ(menu->musicStat, 0);
  EXPECT_TRUE(audio.musicMuted());
  EXPECT_FALSE(audio.effectsMuted());
  // Switching it on again plays.
  menu->OnMusicButtonClicked();
  EXPECT_FALSE(audio.musicMuted());
  EXPECT_EQ(prefs.getInt(TagsAndPrefs::MusicStat, -1), 1);
}

TEST_F(SideMenuTest, BackRunsTheBackActionThenClosesTheMenu) {
  makeMenu();
  menu->OnSideButtonClicked();
  run(0.5);
  tap("SideMenu/SideMenu/SideBackButton");
  EXPECT_EQ(backCalls, std::vector<bool>{true}) << "the back action runs while still open";
  run(0.5);
  expectClosed();

  // Pressed on a closed drawer (from code: its button takes no taps then),
  // the back action runs and the drawer stays closed.
  menu->OnBackButtonClicked();
  run(1);
  EXPECT_EQ(backCalls, (std::vector<bool>{true, false}));
  expectClosed();
}

TEST_F(SideMenuTest, ProfileButtonChangesNothing) {
  makeMenu();
  menu->OnSideButtonClicked();
  run(0.5);
  tap("SideMenu/SideMenu/SideProfileButton");
  // Longer than a slide, so a drawer that had started to close would be caught.
  run(1);
  expectOpen();
  EXPECT_TRUE(backCalls.empty());
  EXPECT_FALSE(audio.musicMuted());
  EXPECT_FALSE(audio.effectsMuted());
}

TEST_F(SideMenuTest, ArrowPulsesAfterTenSecondsThenTwiceAMinuteApart) {
  makeMenu();
  struct Mark {
    double at;
    int pulses;
  };
  // Frames are 0.1 s; each mark is just before or after a pulse is due.
  for (const Mark& m : {Mark{9.9, 0}, Mark{10.1, 1}, Mark{69.9, 1}, Mark{70.1, 2}, Mark{129.9, 2},
                        Mark{130.1, 3}, Mark{600, 3}}) {
    // The marks are absolute times on the loop's clock. Subtracting the elapsed time runs only the
    // remainder, so frame rounding does not add up from mark to mark.
    run(m.at - loop.time().elapsed());
    EXPECT_EQ(menu->arrowPulses(), m.pulses) << "at " << m.at << " s";
  }
  EXPECT_EQ(loop.routines().runningCount(), 0) << "the hint ends after its third pulse";
}

TEST_F(SideMenuTest, APulseBouncesToOnePointThreeThreeTimesAndSettlesAtOne) {
  makeMenu();
  run(10.0 - loop.time().elapsed());
  ASSERT_EQ(menu->arrowPulses(), 1);
  // Sample every frame through the pulse: three peaks near 1.3 with returns
  // to 1 between them, and scale 1 exactly at the end.
  std::vector<float> scales;
  for (int i = 0; i < 40; ++i) {
    scales.push_back(arrow().scale().x);
    run(kStep);
  }
  EXPECT_NEAR(*std::max_element(scales.begin(), scales.end()), 1.3f, 0.02f);
  EXPECT_GE(*std::min_element(scales.begin(), scales.end()), 1.0f - kTol);
  int peaks = 0;
  // A peak must be at least its left neighbour and above its right one, so a flat top counts once:
  // in 1.29, 1.30, 1.30, 1.27 only the second 1.30 passes. The 1.28 floor keeps out smaller
  // ripples.
  for (std::size_t i = 1; i + 1 < scales.size(); ++i)
    if (scales[i] > 1.28f && scales[i] >= scales[i - 1] && scales[i] > scales[i + 1]) ++peaks;
  EXPECT_EQ(peaks, 3);
  EXPECT_NEAR(arrow().scale().x, 1.0f, kTol);
  EXPECT_NEAR(arrow().scale().y, 1.0f, kTol);
  EXPECT_EQ(tweens.activeCount(), 0);
}

TEST_F(SideMenuTest, ASecondStartKeepsOneHint) {
  makeMenu();
  run(5);
  // The second Start() drops the first wait and begins ten seconds anew: the pulse is due at 15 s,
  // not 10 s, so the count is 0 at 11 s and 1 at 16 s.
  menu->Start();
  run(6);  // 11 s from the first start, 6 s from the second
  EXPECT_EQ(menu->arrowPulses(), 0);
  run(5);
  EXPECT_EQ(menu->arrowPulses(), 1);
  EXPECT_EQ(loop.routines().runningCount(), 1);
}

TEST_F(SideMenuTest, DestroyedMidSlideAndMidPulseLeavesNothingRunning) {
  makeMenu();
  run(10.5);  // a pulse runs
  menu->OnSideButtonClicked();
  run(0.2);  // and a slide
  ASSERT_GT(tweens.activeCount(), 0);
  ASSERT_EQ(loop.routines().runningCount(), 1);
  engine::NodeRef arrowRef = &arrow();
  // Taken while the arrow exists, because the tap after the menu is gone can only aim at a point.
  const engine::Vec2 arrowAt = arrow().canvasRect().center();

  menu.reset();
  EXPECT_EQ(loop.routines().runningCount(), 0);
  EXPECT_EQ(tweens.activeCount(), 0);
  run(kStep);
  EXPECT_EQ(scene.layer("SideMenu"), nullptr);
  EXPECT_FALSE(arrowRef);

  // Nothing of it answers a finger or a minute more of frames.
  driver.tapAt(arrowAt);
  while (driver.beforeFrame()) loop.step(kStep);
  // Long enough to pass the pulses that would have come at about 70 s and 130 s.
  run(200);
  EXPECT_TRUE(backCalls.empty());
  EXPECT_EQ(loop.routines().runningCount(), 0);
  EXPECT_EQ(tweens.activeCount(), 0);
}

}  // namespace
}  // namespace kalvor
