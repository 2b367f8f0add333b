// The game as a tool outside sees it: the screen, the popups, the tutorial's
// dialog, finger and ring, the balances and the map, and nothing changed by
// looking.

#include "game/core/game_state_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/testing/game_driver.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {
namespace {

using Json = nlohmann::ordered_json;

class GameStateViewTest : public ::testing::Test {
 protected:
  // To be called once in a test: a second call would replace the services while the old driver
  // still runs on them. The prefs have to be stored before the driver is built, as the game reads
  // them at its start.
  void start(int tutorialLevel) {
    services = std::make_unique<TestServices>();
    services->storePastTheIntro(tutorialLevel);
    driver =
        std::make_unique<GameDriver>(*services, GameDriver::contentOptions(KALVOR_CONTENT_DIR));
    ASSERT_TRUE(driver->reachMainMenu());
  }
  // The game goes first, while the services it was given still exist.
  void TearDown() override { driver.reset(); }
  // Builds a new view at each call. A Json kept in a variable is a snapshot and does not follow
  // the game, so conditions that wait for something call this again each time.
  Json state() { return GameStateView(driver->game()); }
  LevelManager& lm() { return driver->game().levelManager(); }

  std::unique_ptr<TestServices> services;
  std::unique_ptr<GameDriver> driver;
};

TEST_F(GameStateViewTest, TheMainMenuAndItsExitPopupReadAsTheyShow) {
  start(15);
  Json s = state();
  EXPECT_EQ(s["screen"], "MainMenuLoaded");
  EXPECT_EQ(s["fading"], false);
  EXPECT_EQ(s["popups"], Json::array());
  EXPECT_EQ(s["board"], nullptr);
  EXPECT_EQ(s["map"], nullptr);
  EXPECT_EQ(s["tutorial"]["phase"], 15);
  EXPECT_EQ(s["tutorial"]["dialog"], nullptr);
  EXPECT_EQ(s["stair"]["number"], 1);
  EXPECT_TRUE(s["hud"].contains(TagsAndPrefs::Coin));

  driver->back();
  // The popup needs some frames before it is listed, so the view is asked until it shows up.
  ASSERT_TRUE(driver->runUntil([this] { return !state()["popups"].empty(); }, 3));
  EXPECT_EQ(state()["popups"], Json::array({"ExitGamePopup"}));
  ASSERT_TRUE(driver->tap("#ExitGamePopupCancel")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([this] { return state()["popups"].empty(); }, 3));
}

TEST_F(GameStateViewTest, TheFirstMapShowsTheDialogThenTheFingerOnTheDie) {
  start(1);
  ASSERT_TRUE(driver->tap("#PlayButton"));
  // The dialog is null until it opens, and an object from then on.
  ASSERT_TRUE(driver->runUntil([this] { return state()["tutorial"]["dialog"].is_object(); }));
  Json s = state();
  EXPECT_EQ(s["screen"], "MapLoaded");
  EXPECT_EQ(s["tutorial"]["phase_name"], "Map_01");
  EXPECT_EQ(s["tutorial"]["dialog"]["number"], 1);
  const std::string text = s["tutorial"]["dialog"]["text"];
  EXPECT_FALSE(text.empty());
  ASSERT_TRUE(s["map"].is_object());
  EXPECT_EQ(s["map"]["id"], 1);
  EXPECT_GT(s["map"]["left"].get<int>(), 0);
  ASSERT_FALSE(s["map"]["points"].empty());
  const Json& first = s["map"]["points"][0];
  ASSERT_TRUE(first["path"].is_string());
  // The path in the view can be given to the driver as it is, so a tool can act on what it has
  // read.
  EXPECT_NE(driver->find(first["path"].get<std::string>()), nullptr);

  // Each dialog is answered by its continue button, as the state says.
  for (int answered = 0; answered < 2; ++answered) {
    // A dialog is on screen before it takes an answer, so the tap waits until the view calls it
    // answerable.
    ASSERT_TRUE(driver->runUntil([this] {
      const Json d = state()["tutorial"]["dialog"];
      return d.is_object() && d["answerable"] == true;
    }));
    ASSERT_TRUE(driver->tap("#DialogContinue")) << driver->lastError();
    // Waits until the tutorial has taken the answer, so that the next round does not begin with
    // the dialog just closed.
    ASSERT_TRUE(driver->runUntil([this] { return driver->game().tutorial().readyForNext; }));
  }
  ASSERT_TRUE(driver->runUntil([this] { return state()["tutorial"]["finger"].is_object(); }));
  s = state();
  const std::string target = s["tutorial"]["finger"]["target"];
  // The nodes are compared and not the texts, because two different paths may lead to the same
  // node.
  EXPECT_EQ(driver->find(target), driver->find("#RollDiceButton"));
  ASSERT_TRUE(s["tutorial"]["ring"].is_string());
  // The ring has to mark the very node that the finger points at.
  EXPECT_EQ(driver->find(s["tutorial"]["ring"].get<std::string>()), driver->find(target));
}

TEST_F(GameStateViewTest, LookingChangesNothing) {
  start(1);
  ASSERT_TRUE(driver->tap("#PlayButton"));
  ASSERT_TRUE(driver->runUntil([this] { return state()["tutorial"]["dialog"].is_object(); }));
  const std::string progress = services->prefs.getString(TagsAndPrefs::TutorialProgressData);
  const std::string inventory = services->prefs.getString(TagsAndPrefs::inventoryData);
  // No frame runs between this line and the comparison, so the game has no time to change by
  // itself. A difference could only come from the reading.
  const std::string before = GameStateLine(driver->game());
  for (int i = 0; i < 50; ++i) (void)GameStateLine(driver->game());
  EXPECT_EQ(GameStateLine(driver->game()), before);
  // The stored records are compared too, since a reading that saved something would not have to
  // show in the line.
  EXPECT_EQ(services->prefs.getString(TagsAndPrefs::TutorialProgressData), progress);
  EXPECT_EQ(services->prefs.getString(TagsAndPrefs::inventoryData), inventory);
  // The game goes on from where it stood.
  ASSERT_TRUE(driver->runUntil([this] {
    const Json d = state()["tutorial"]["dialog"];
    return d.is_object() && d["answerable"] == true;
  }));
  EXPECT_TRUE(driver->tap("#DialogContinue")) << driver->lastError();
}

}  // namespace
}  // namespace kalvor
