/*
 * Builds the main menu under a layer's root and works it by simulated touches. Each action writes
 * its name to one shared list, so a test sees what a touch led to, how often and in what order.
 * The fixture's services become the platform before anything else is made. A test that needs a
 * profile name makes the records store before the menu, because the menu takes the name while it
 * is built and started.
 */
#include "game/shell/main_menu_ui.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/memory_prefs.h"
#include "engine/scene/scene_driver.h"
#include "engine/services.h"
#include "game/core/platform.h"
#include "game/records/player_inventory.h"
#include "game/shell/shell_fixture.h"

namespace kalvor {
namespace {

constexpr float kTol = 1e-3f;

class MainMenuTest : public shell_test::ShellFixture {
 protected:
  // The records store is given no services of its own, so the platform is set here, before a test
  // can make one.
  MainMenuTest() {
    services.prefs = &prefs;
    services.random = &random;
    setPlatform(services);
  }
  // The menu goes before the records, and both before the platform is emptied. Left to the
  // members' own destruction they would go after this body, with the services already taken away.
  ~MainMenuTest() override {
    menu.reset();
    records.reset();
    setPlatform(engine::Services{});
  }

  MainMenuUI& makeMenu() {
    MainMenuUI::Actions actions;
    actions.play = recorder("play");
    actions.machine = recorder("machine");
    actions.profile = recorder("profile");
    actions.account = recorder("account");
    actions.shopOpened = recorder("shopOpened");
    actions.shopClosed = recorder("shopClosed");
    menu = std::make_unique<MainMenuUI>(ShellContext{scene, loop, services}, screen.root(),
                                        std::move(actions));
    menu->Start();
    return *menu;
  }

  // The name is copied into the callback because the parameter is gone by the time a tap calls it.
  // The list is reached through the fixture, which therefore has to outlive the menu.
  std::function<void()> recorder(std::string name) {
    return [this, name] { calls.push_back(name); };
  }

  engine::Node& node(const std::string& name) {
    engine::Node* n = menu->root().findByName(name);
    EXPECT_NE(n, nullptr) << name;
    return *n;
  }

  // A finger on the node's place, and the frames until the touch is handled.
  void tap(const std::string& name) { tapAt(node(name).canvasRect().center()); }
  // Takes a place and not a node, so that a test can also touch where a hidden or destroyed button
  // was. The driver may spread the touch over several frames; the step after the loop lets its
  // last event be handled.
  void tapAt(engine::Vec2 at) {
    driver.tapAt(at);
    while (driver.beforeFrame()) loop.step(kStep);
    loop.step(kStep);
  }

  engine::MemoryPrefs prefs;
  engine::Services services;
  // The main menu screen layer is the game's; the menu builds under its root.
  engine::Layer& screen =
      scene.addLayer("MainMenu", engine::Space::Canvas, sortingOrder(LayerOrder::MainMenu));
  std::unique_ptr<PlayerInventory> records;
  std::unique_ptr<MainMenuUI> menu;
  engine::SceneDriver driver{scene};
  std::vector<std::string> calls;
};

TEST_F(MainMenuTest, BuildsTheHallUnderTheGivenRoot) {
  makeMenu();
  // The menu adds one node of its own instead of building straight into the given root, so it can
  // later be removed without touching the layer.
  EXPECT_EQ(&menu->root(), screen.root().find("MainMenuUI"));
  for (const char* name :
       {"Background", "Title", "UserName", "PlayButton", "ShopButton", "ShopPanel",
        "CloseShopButton", "MachineButton", "MachineParticles", "ProfileButtonMain"})
    EXPECT_NE(menu->root().findByName(name), nullptr) << name;
  EXPECT_EQ(node("Title").text()->text, "کالور");
  EXPECT_EQ(node("PlayButton").find("Label")->text()->text, "بازی");
  EXPECT_EQ(node("ShopButton").find("Label")->text()->text, "بازار");
  EXPECT_EQ(node("MachineButton").sprite()->asset, "MagicMachine_1");
  EXPECT_EQ(node("PlayButton").sprite()->asset, "MenuButton_Gold");
  // Closed at first; the sparkles wait for the game to ask for them.
  EXPECT_FALSE(node("ShopPanel").activeSelf());
  EXPECT_FALSE(node("MachineParticles").activeSelf());
  EXPECT_TRUE(node("MachineButton").activeInHierarchy());
}

struct TapCase {
  const char* button;
  const char* action;
};

class MainMenuTapTest : public MainMenuTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(MainMenuTapTest, ATapCallsItsActionOnce) {
  makeMenu();
  tap(GetParam().button);
  // Comparing the whole list, not just its last entry, also catches a second call or an answer
  // from another button.
  EXPECT_EQ(calls, std::vector<std::string>{GetParam().action});
}

INSTANTIATE_TEST_SUITE_P(Buttons, MainMenuTapTest,
                         ::testing::Values(TapCase{"PlayButton", "play"},
                                           TapCase{"MachineButton", "machine"},
                                           TapCase{"ProfileButtonMain", "profile"},
                                           TapCase{"ShopButton", "shopOpened"}),
                         [](const auto& info) { return std::string(info.param.button); });

TEST_F(MainMenuTest, TheNamePlateOpensTheAccountOnlyWhenItShowsAName) {
  makeMenu();
  menu->SetUserName("");
  // The empty name has hidden the plate, but its rectangle can still be read, so the touch lands
  // where the plate would be.
  tapAt(node("UserName").canvasRect().center());
  EXPECT_TRUE(calls.empty());
  menu->SetUserName("kvtestplayer");
  tap("UserName");
  EXPECT_EQ(calls, std::vector<std::string>{"account"});
}

TEST_F(MainMenuTest, AHiddenMachineButtonTakesNoTaps) {
  makeMenu();
  // Read once and used for both taps: the very same touch does nothing while the button is hidden
  // and opens the machine when it is back.
  const engine::Vec2 at = node("MachineButton").canvasRect().center();
  menu->HideMachineButton();
  tapAt(at);
  EXPECT_TRUE(calls.empty());
  menu->ShowMachineButton();
  tapAt(at);
  EXPECT_EQ(calls, std::vector<std::string>{"machine"});
}

struct NameCase {
  const char* label;
  // Unset means a profile without a name, which is not the same value as an empty one; both must
  // leave the plate hidden.
  std::optional<std::string> username;
  bool shown;
};

class MainMenuNameTest : public MainMenuTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(MainMenuNameTest, ThePlateShowsTheProfileNameOnlyWhenNotEmpty) {
  const NameCase& c = GetParam();
  // The store has to be filled before makeMenu: SetUserName is not called here, so the name can
  // only come from the profile.
  records = std::make_unique<PlayerInventory>();
  records->LoadPlayerProfile();
  records->profileData.response.username = c.username;
  makeMenu();
  EXPECT_EQ(node("UserName").activeSelf(), c.shown);
  // Skipping the label of a hidden plate also keeps an unset username from being dereferenced.
  if (c.shown) {
    EXPECT_EQ(node("UserName").find("Label")->text()->text, *c.username);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, MainMenuNameTest,
                         ::testing::Values(NameCase{"NoAccountYet", std::nullopt, false},
                                           NameCase{"Empty", std::string(), false},
                                           NameCase{"Latin", std::string("kalvor_1042"), true},
                                           NameCase{"Persian", std::string("سارا"), true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(MainMenuTest, SetUserNameShowsAndHidesThePlate) {
  makeMenu();  // no records store: nothing to show
  EXPECT_FALSE(node("UserName").activeSelf());
  menu->SetUserName("مهمان");
  EXPECT_TRUE(node("UserName").activeSelf());
  EXPECT_EQ(node("UserName").find("Label")->text()->text, "مهمان");
  menu->SetUserName("");
  EXPECT_FALSE(node("UserName").activeSelf());
}

TEST_F(MainMenuTest, TheShopPanelPopsInAndOutWithItsCallbacks) {
  makeMenu();
  tap("ShopButton");
  EXPECT_EQ(calls, std::vector<std::string>{"shopOpened"});
  EXPECT_TRUE(menu->shopPanelOpen());
  engine::Node& panel = node("ShopPanel");
  EXPECT_TRUE(panel.activeSelf());
  run(1);
  EXPECT_NEAR(panel.scale().x, 1, kTol);
  EXPECT_EQ(panel.find("Message")->text()->text,
            "بازار کاخ به‌زودی باز می‌شود");
  EXPECT_EQ(panel.find("TitlePlate/Label")->text()->text, "بازار");

  // While it is open the menu beneath takes no taps.
  tap("PlayButton");
  tapAt({540, 120});
  // The unchanged list also shows that a touch outside the close button does not shut the panel.
  EXPECT_EQ(calls, std::vector<std::string>{"shopOpened"});

  tap("CloseShopButton");
  EXPECT_EQ(calls, (std::vector<std::string>{"shopOpened", "shopClosed"}));
  // The panel counts as closed, and shopClosed has been called, right after the tap; its node is
  // given another half second to pop out before it must be inactive.
  EXPECT_FALSE(menu->shopPanelOpen());
  run(0.5);
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_EQ(tweens.activeCount(), 0);

  tap("PlayButton");
  EXPECT_EQ(calls.back(), "play");
}

TEST_F(MainMenuTest, OpeningTwiceOrClosingAClosedPanelCallsNothingMore) {
  makeMenu();
  // The callbacks follow changes of state, not calls: of the five calls in this test only the
  // second and the fourth change anything, so only those two are heard.
  menu->CloseShopPanel();
  EXPECT_TRUE(calls.empty());
  menu->ShowShopPanel();
  menu->ShowShopPanel();
  EXPECT_EQ(calls, std::vector<std::string>{"shopOpened"});
  menu->CloseShopPanel();
  menu->CloseShopPanel();
  EXPECT_EQ(calls, (std::vector<std::string>{"shopOpened", "shopClosed"}));
}

TEST_F(MainMenuTest, ReopenedDuringItsPopOutThePanelStaysOpen) {
  makeMenu();
  menu->ShowShopPanel();
  run(1);
  menu->CloseShopPanel();
  run(0.1);
  // The pop-out ends by switching the panel off. Reopening has to call that off, or the panel
  // would vanish a moment later while still counting as open; the second below gives such a late
  // end time to show.
  menu->ShowShopPanel();
  run(1);
  engine::Node& panel = node("ShopPanel");
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_NEAR(panel.scale().x, 1, kTol);
  tap("CloseShopButton");
  EXPECT_EQ(calls.back(), "shopClosed");
}

TEST_F(MainMenuTest, SparklesFloatAndFadeWhileShownAndStopWhenHidden) {
  makeMenu();
  // Nothing may be tweening in a fresh menu, or the counts below would not be those of the
  // sparkles alone.
  ASSERT_EQ(tweens.activeCount(), 0);
  menu->ShowMachineParticles();
  menu->ShowMachineParticles();  // shown already: no second set
  engine::Node& particles = node("MachineParticles");
  EXPECT_TRUE(particles.activeSelf());
  const int running = tweens.activeCount();
  // Two tweens for each sparkle, in line with the rise and the fade measured below; a second set
  // would have made it four.
  EXPECT_EQ(running, 2 * particles.childCount());
  ASSERT_GE(particles.childCount(), 3);

  // Each sparkle goes up and fades in and out, around and around.
  std::map<const engine::Node*, std::pair<float, float>> alphaRange, yRange;
  for (int frame = 0; frame < 60; ++frame) {
    run(kStep);
    for (engine::Node* s : particles.children()) {
      EXPECT_EQ(s->sprite()->asset, "Sparkle");
      // A new range starts inside out, lowest 1 and highest 0, so the first value sets both ends:
      // an alpha of 0.4 gives 0.4 to 0.4, and 0.7 next gives 0.4 to 0.7. On later frames
      // try_emplace leaves the stored range alone.
      auto& a = alphaRange.try_emplace(s, 1.f, 0.f).first->second;
      a = {std::min(a.first, s->alpha()), std::max(a.second, s->alpha())};
      // Heights have no natural bounds as alpha has, so this range starts from values far outside
      // the canvas.
      auto& y = yRange.try_emplace(s, 1e9f, -1e9f).first->second;
      y = {std::min(y.first, s->position().y), std::max(y.second, s->position().y)};
    }
  }
  for (engine::Node* s : particles.children()) {
    EXPECT_LT(alphaRange[s].first, 0.1f) << s->name();
    EXPECT_GT(alphaRange[s].second, 0.9f) << s->name();
    EXPECT_LE(alphaRange[s].second, 1.0f + kTol) << s->name();
    EXPECT_GT(yRange[s].second - yRange[s].first, 40) << s->name();
  }
  EXPECT_EQ(tweens.activeCount(), running) << "they loop for as long as they are shown";

  menu->HideMachineParticles();
  EXPECT_FALSE(particles.activeSelf());
  // A looping tween does not end by itself, so hiding must stop the tweens and not just the
  // drawing; otherwise each hide and show would leave another set behind.
  EXPECT_EQ(tweens.activeCount(), 0);
  menu->ShowMachineParticles();
  EXPECT_EQ(tweens.activeCount(), running);
}

TEST_F(MainMenuTest, DestroyedMidAnimationLeavesNothingRunning) {
  makeMenu();
  menu->ShowMachineParticles();
  menu->ShowShopPanel();
  run(0.2);  // mid pop-in, sparkles looping
  ASSERT_GT(tweens.activeCount(), 0);
  // This reference turns empty when its node is destroyed, so it can still be asked after the
  // reset.
  engine::NodeRef rootRef = &menu->root();
  // The places are read while the buttons exist, since node() searches through the menu that is
  // about to go.
  const engine::Vec2 closeAt = node("CloseShopButton").canvasRect().center();
  const engine::Vec2 playAt = node("PlayButton").canvasRect().center();

  menu.reset();
  EXPECT_EQ(tweens.activeCount(), 0);
  EXPECT_EQ(loop.routines().runningCount(), 0);
  EXPECT_FALSE(rootRef);
  EXPECT_EQ(screen.root().childCount(), 0) << "the game's layer is left as it was";
  EXPECT_NE(scene.layer("MainMenu"), nullptr);

  tapAt(closeAt);
  tapAt(playAt);
  run(5);
  // Only the opening is in the list: destroying the menu with its shop open does not report
  // shopClosed, and the touches find no button.
  EXPECT_EQ(calls, std::vector<std::string>{"shopOpened"});
  EXPECT_EQ(tweens.activeCount(), 0);
}

}  // namespace
}  // namespace kalvor
