// The tutorial's hooks on the map, and every authored stair on view.

#include "board_fixture.h"
#include "game/core/flow_interfaces.h"
#include "game/testing/flow_stand_ins.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor::test {
namespace {

// Runs the actions of map points by hand to see what they do to the tutorial, then loads the
// authored maps one after another. Marked() gives the first three tests the same map: a die preset
// on point 0, three tutorial action points with different numbers, and a door puzzle at the end. A
// test starts a game, enters the map, sets the dice's current point and runs its action, then
// reads the tutorial step, the points or the log.
MapDesign Marked() {
  MapDesign d = Design(1, {Pt(0, 4, {1}), Pt(0, 5, {2}, ItemType::TutorialActionPoint, 2),
                           Pt(0, 6, {3}, ItemType::TutorialActionPoint, 1),
                           Pt(0, 7, {4}, ItemType::TutorialActionPoint, 0),
                           Puzzle(0, 8, {}, PuzzleType::VocabDoor)});
  d.points[0].objectName = "Level_Button_07";
  d.points[0].preDefineDice = PreDefineDiceForTutorials{1, 0, false, false};
  return d;
}

TEST_F(BoardTest, MapFourActionPointsAdvanceTheStepAndMarkTheTutorialDie) {
  StartGame(7, false);
  EnterMap({Marked()});
  TutorialAndDialogManager& tutorial = game().tutorial();
  const int step = tutorial.Step;
  dice().currentPoint = map().point(1);
  map().RunCurrentPointAction();
  // The flag changes on point 0, which holds the preset die, although the action ran from point 1.
  EXPECT_TRUE(map().point(0)->preDefineDice->Passed);
  EXPECT_EQ(map().point(1)->pointDetails.itemType, ItemType::EmptyPoint);
  EXPECT_EQ(tutorial.Step, step + 1);
  dice().currentPoint = map().point(2);
  map().RunCurrentPointAction();
  EXPECT_EQ(tutorial.Step, step + 2);
  EXPECT_TRUE(logs.contains("Check for tutorial actions"));
}

TEST_F(BoardTest, TheEscapePointOfTheTutorialClimbsAStairAndOpensTheStairs) {
  StartGame(5, false);
  StairsStandIn stairs;
  StairsFlowInterface* realStairs = game().references().towerAndStairHandler;
  game().references().towerAndStairHandler = &stairs;
  EnterMap({Marked()});
  dice().currentPoint = map().point(3);
  map().RunCurrentPointAction();
  EXPECT_EQ(stairs.raised, 1);
  EXPECT_TRUE(logs.contains("Load Stair And Scape VocabDoor"));
  driver->runUntil([this] { return lm().fadesRunning() == 0; });
  game().references().towerAndStairHandler = realStairs;
}

TEST_F(BoardTest, TheHooksAreSilentOnceTheTutorialIsOver) {
  StartGame();
  EnterMap({Marked()});
  dice().currentPoint = map().point(1);
  map().RunCurrentPointAction();
  EXPECT_FALSE(map().point(0)->preDefineDice->Passed);
  EXPECT_FALSE(logs.contains("Check for tutorial actions"));
}

TEST_F(BoardTest, EveryAuthoredStairLoadsAndShows) {
  StartGame();
  const int count = map().GetMapsCount();
  ASSERT_GE(count, 30);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i + 1);
    // SetupMap takes a position counted from 0, while mapID counts from 1: position 0 must give
    // mapID 1.
    map().SetupMap(i);
    driver->frames(2);
    ASSERT_TRUE(map().mapShown());
    EXPECT_EQ(map().mapID, i + 1);
    EXPECT_EQ(map().currentPoint()->id(), 0);
    EXPECT_EQ(
        static_cast<int>(map().points.size()),
        static_cast<int>(map().mapsAndStairs.maps[static_cast<std::size_t>(i)].points.size()));
    EXPECT_TRUE(map().points.back()->links().empty());
  }
  EXPECT_EQ(map().mapsAndTowersData.MapData.size(), 1u);  // nothing saved: one entry in memory
}

}  // namespace
}  // namespace kalvor::test
