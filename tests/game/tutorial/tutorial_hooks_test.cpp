// The tutorial's hooks: what feature code tells reaches the listener of the
// phase in force, and only that one.

#include "game/tutorial/tutorial_hooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/testing/game_driver.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {
namespace {

// Runs a whole game up to its main menu, then forces LevelManager into a chosen phase and tells
// events through TellTutorial. The outcome is read back from the tutorial's Step and
// LevelManager's tutorialPhase. Both live in the one game a test shares across its cases, so At
// has to come before an event whose result is checked from a known start.
class TutorialHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.storePastTheIntro(12);
    driver = std::make_unique<GameDriver>(services);
    // A fatal failure here makes gtest skip the test body, so no test runs on a game that never
    // reached the menu.
    ASSERT_TRUE(driver->reachMainMenu());
  }
  TutorialAndDialogManager& tutorial() { return driver->game().tutorial(); }
  LevelManager& lm() { return driver->game().levelManager(); }
  // Writes the fields directly instead of playing up to the phase. Step goes back to 0, so an
  // expected step is an absolute number.
  void At(TutorialPhase phase, bool running = true) {
    lm().tutorialPhase = phase;
    lm().isTutorialPhase = running;
    tutorial().Step = 0;
  }

  // Declared before the driver built on it, so it is destroyed after the driver.
  TestServices services;
  std::unique_ptr<GameDriver> driver;
};

TEST_F(TutorialHooksTest, AnEventMovesTheStepOfThePhaseThatListensAndNoOther) {
  using namespace tutorial;
  struct Case {
    const char* name;
    TutorialPhase phase;
    bool running;
    TutorialEvent event;
    int step;  // after, from 0
  };
  // Most events appear with a phase that listens (step 1) and one that does not (step 0).
  // DoorTouched in Stairs_01 gives 1 while running and 0 when not, yet ProfileUpdated in
  // LeaderBoardsAndEvents counts with running false: the flag does not silence every phase.
  const std::vector<Case> cases = {
      {"door, stairs phase", TutorialPhase::Stairs_01, true, DoorTouched{2}, 1},
      {"door, golden-dice phase", TutorialPhase::Map_05, true, DoorTouched{2}, 0},
      {"door after the tutorial", TutorialPhase::Stairs_01, false, DoorTouched{2}, 0},
      {"hint, second board", TutorialPhase::VP_02, true, HintUsed{}, 1},
      {"hint, first board", TutorialPhase::VP_01, true, HintUsed{}, 0},
      {"word, first board", TutorialPhase::VP_01, true, WordFound{}, 1},
      {"word, second board", TutorialPhase::VP_02, true, WordFound{}, 0},
      {"ticket collected, machine phase", TutorialPhase::Map_06, true, ItemsCollected{false, true},
       1},
      {"pin collected, machine phase", TutorialPhase::Map_06, true, ItemsCollected{true, false}, 0},
      {"pin collected, pin phase", TutorialPhase::Map_04, true, ItemsCollected{true, false}, 1},
      {"golden die, its phase", TutorialPhase::Map_05, true, GoldenDieRolled{}, 1},
      {"golden die, pin phase", TutorialPhase::Map_04, true, GoldenDieRolled{}, 0},
      {"map shown, star phase", TutorialPhase::Map_03, true, ScreenShown{Shown::Map}, 1},
      {"board shown, star phase", TutorialPhase::Map_03, true,
       ScreenShown{Shown::MiniGame, PuzzleType::VocabPass}, 0},
      {"name saved, its phase, record complete", TutorialPhase::LeaderBoardsAndEvents, false,
       ProfileUpdated{}, 1},
      {"name saved, another phase", TutorialPhase::MagicMachine, true, ProfileUpdated{}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    At(c.phase, c.running);
    TellTutorial(c.event);
    EXPECT_EQ(tutorial().Step, c.step);
    // These events may move the step but must not advance the phase.
    EXPECT_EQ(lm().tutorialPhase, c.phase);
  }
}

TEST_F(TutorialHooksTest, TheDoorPhaseEndsWhenTheStairsAreAskedFor) {
  At(TutorialPhase::Door);
  // Unlike the table's events, this one changes the phase itself, and the new phase stands at step
  // 0.
  TellTutorial(tutorial::StairsRequested{});
  EXPECT_EQ(lm().tutorialPhase, TutorialPhase::MagicMachine);
  EXPECT_EQ(tutorial().Step, 0);
  EXPECT_FALSE(TutorialPhaseIs(TutorialPhase::Door));
  EXPECT_TRUE(TutorialPhaseIs(TutorialPhase::MagicMachine));
}

TEST_F(TutorialHooksTest, APhaseScriptTakesOverWhatItsPhaseHears) {
  std::vector<int> heard;
  tutorial().SetPhaseListener(TutorialPhase::Stairs_01, [&](const TutorialMoment& m) {
    // get_if yields null for any other event type, so only door touches are recorded.
    if (const auto* d = std::get_if<tutorial::DoorTouched>(&m.event))
      heard.push_back(d->stairNumber);
  });
  At(TutorialPhase::Stairs_01);
  TellTutorial(tutorial::DoorTouched{2});
  At(TutorialPhase::Map_04);
  // Told outside the listener's phase, so stair 3 must not be recorded and heard stays {2}.
  TellTutorial(tutorial::DoorTouched{3});
  EXPECT_EQ(heard, (std::vector<int>{2}));
  EXPECT_EQ(tutorial().Step, 0) << "the listener it replaced is silent";
}

}  // namespace
}  // namespace kalvor
