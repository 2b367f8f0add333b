// The map: star totals, the stored record (first load, re-show, repair),
// puzzle results, checkpoints, the golden pin and the portal's way back.

#include "board_fixture.h"

namespace kalvor::test {
namespace {

// 0 -> 1 -> 2 -> 3 -> 4 (door), climbing one unit a point.
MapDesign Line(int mapId = 1) {
  // Point 1 is the one point with coins and point 4 the one puzzle, so the map's star total is 1
  // and its record needs five point conditions. The tests below count on these numbers.
  return Design(mapId, {Pt(0, 2, {1}), Pt(1, 3, {2}, ItemType::Coin, 25), Pt(-1, 4, {3}),
                        Pt(0, 5, {4}), Puzzle(0, 6, {}, PuzzleType::VocabDoor)});
}

// The four VocabPass points pay one star each, which is the whole of requireStars. With three for
// each Wakpad they make 10 of the 15, and Suduko and ThreeLetter together bring the other 5.
TEST(MapStars, EachPuzzleTypePaysItsStarsAndOnlyVocabPassOpensTheDoor) {
  std::vector<MapPointDesign> pts{Pt(0, 2, {1})};
  for (PuzzleType t :
       {PuzzleType::VocabPass, PuzzleType::VocabPass, PuzzleType::VocabPass, PuzzleType::VocabPass,
        PuzzleType::Suduko, PuzzleType::Wakpad, PuzzleType::Wakpad, PuzzleType::ThreeLetter})
    pts.push_back(Puzzle(0, 3, {}, t));
  pts.push_back(Pt(0, 4, {}, ItemType::Coin, 5));  // items pay no stars
  const auto totals = MapController::CountStars(Design(1, pts));
  EXPECT_EQ(totals.maxStars, 15);
  EXPECT_EQ(totals.requireStars, 4);
  EXPECT_EQ(MapController::StarsOf(PuzzleType::VocabDoor), 1);
  EXPECT_EQ(MapController::StarsOf(PuzzleType::None), 0);
}

TEST_F(BoardTest, FirstLoadAppendsAnEntryAndPlacesThePieceOnTheStart) {
  MapsAndTowersData other;
  other.MapData.push_back(MapData{7, 3, 4, 2, 1, {}});
  // The record goes into the store before the game starts, so that loading map 1 finds an entry
  // for map 7 only and has to add its own.
  services.prefs.setString(TagsAndPrefs::MapData, engine::toJsonText(other));
  StartGame();
  EnterMap({Line()});
  auto parsed =
      engine::parseRecord<MapsAndTowersData>(services.prefs.getString(TagsAndPrefs::MapData));
  // Nothing is stored until the first change, but the record in memory has both.
  ASSERT_EQ(map().mapsAndTowersData.MapData.size(), 2u);
  // The entry of the other map keeps its place and the new one is appended behind it.
  EXPECT_EQ(map().mapsAndTowersData.MapData[0].mapId, 7);
  const MapData& mine = map().mapsAndTowersData.MapData[1];
  EXPECT_EQ(mine.mapId, 1);
  EXPECT_EQ(mine.lastActivePoint, 0);
  // The total is counted from the design: the door is the map's one puzzle and pays one star.
  EXPECT_EQ(mine.maxStars, 1);
  EXPECT_EQ(mine.pointConditions.size(), 5u);
  ASSERT_NE(map().currentPoint(), nullptr);
  EXPECT_EQ(map().currentPoint()->id(), 0);
  EXPECT_TRUE(map().point(0)->isCheckPoint());
  driver->tick(0.5);
  EXPECT_FLOAT_EQ(map().playerInMap->position().y, 2 + MapController::kPieceOffsetY);
  EXPECT_EQ(game().progress().playerProgress.CurrentStairNumber, 1);
  EXPECT_NE(driver->find("#StairMap"), nullptr);
}

TEST_F(BoardTest, ComingBackFromAPuzzleReShowsTheMapWithoutReadingTheStore) {
  StartGame();
  EnterMap({Line()});
  // The same address after the re-show proves that the point objects were kept and not built
  // again.
  MapPoint* before = map().point(1);
  map().HideMap();
  // Text that cannot be parsed acts as a tripwire: a re-show that read the store could not restore
  // the map from it, and one that saved would replace it.
  services.prefs.setString(TagsAndPrefs::MapData, "{not json");
  // Messages from the first load must go, or the check for the instantiate message could fail on
  // an old line.
  logs.clear();
  map().SetupMap(0);
  EXPECT_EQ(map().point(1), before);
  EXPECT_TRUE(map().mapShown());
  EXPECT_FALSE(logs.contains("Try to instantiate map number"));
  EXPECT_EQ(services.prefs.getString(TagsAndPrefs::MapData), "{not json");
}

TEST_F(BoardTest, AStoredStateIsBoundToItsPointsAndSurvivesARestart) {
  StartGame();
  EnterMap({Line()});
  dice().RollExactNumber(1);
  ASSERT_TRUE(WalkEnds());
  ASSERT_EQ(collect.shown.size(), 1u);
  EXPECT_EQ(StoredRecordOf(1).lastActivePoint, 1);
  EXPECT_EQ(StoredRecordOf(1).pointConditions[1].condition, Condition::Achieved);
  // Only the game is destroyed. The services and their store belong to the fixture and live on, so
  // the next StartGame acts as a restart on the same data.
  driver.reset();
  StartGame();
  EnterMap({Line()});
  EXPECT_EQ(map().currentPoint()->id(), 1);
  // The design still says Coin here. The stored Achieved condition is what turns the point into an
  // empty one on load.
  EXPECT_EQ(map().point(1)->pointDetails.itemType, ItemType::EmptyPoint);
  collect.shown.clear();
  map().RunCurrentPointAction();
  EXPECT_TRUE(collect.shown.empty());  // an emptied point gives nothing twice
}

// One damaged entry for the five-point Line map: the stored conditions, the stored position, and
// the point the piece must stand on after the repair.
struct RepairCase {
  const char* name;
  std::vector<PointCondition> stored;
  int lastActivePoint;
  int expectedLast;
};

TEST_F(BoardTest, AStoredEntryThatDoesNotMatchItsDesignIsRepairedAndKeepsWhatItCan) {
  const PointCondition achieved{Condition::Achieved, false};
  const PointCondition plain{};
  // The first two cases have the wrong number of conditions, 2 and 7 instead of 5, but a usable
  // position, which is kept. In "beyond" the count is right and only position 12 is off the map;
  // "negative" is wrong in both. A position outside 0 to 4 falls back to 0.
  const std::vector<RepairCase> cases{
      {"fewer", {plain, achieved}, 1, 1},
      {"more", {plain, achieved, plain, plain, plain, achieved, achieved}, 2, 2},
      {"beyond", {plain, achieved, plain, plain, plain}, 12, 0},
      {"negative", {plain, achieved}, -3, 0},
  };
  for (const RepairCase& c : cases) {
    SCOPED_TRACE(c.name);
    MapsAndTowersData stored;
    stored.MapData.push_back(MapData{1, c.lastActivePoint, 1, 0, 0, c.stored});
    services.prefs.setString(TagsAndPrefs::MapData, engine::toJsonText(stored));
    logs.clear();
    // The old game has to end before the new one starts, so that the entry just stored is read by
    // a fresh load and not passed over for a map already in memory.
    driver.reset();
    StartGame();
    EnterMap({Line()});
    // Either message will do, since a case may need its conditions repaired, its position reset,
    // or both.
    EXPECT_TRUE(logs.contains("repaired") || logs.contains("back to the start"));
    ASSERT_EQ(map().mapData()->pointConditions.size(), 5u);
    EXPECT_EQ(map().point(1)->condition(), Condition::Achieved);  // kept
    // Holds for a filled-up list and for a cut one: in "more" the surplus Achieved entries at 5
    // and 6 are dropped, not moved onto the last point.
    EXPECT_EQ(map().point(4)->condition(), Condition::None);
    EXPECT_EQ(map().currentPoint()->id(), c.expectedLast);
    // Saving shows that the repaired length reaches the store and is not just a view in memory.
    map().SavePointData();
    EXPECT_EQ(StoredRecordOf(1).pointConditions.size(), 5u);
  }
}

TEST_F(BoardTest, AnUnreadableStoredRecordIsKeptAsideAndTheMapStartsFresh) {
  // The JSON breaks off in the middle of an entry. The text is kept under a second key, so a later
  // save of the fresh map does not destroy it.
  services.prefs.setString(TagsAndPrefs::MapData, "{\"MapData\": [ {\"mapId\": ");
  StartGame();
  EnterMap({Line()});
  EXPECT_EQ(map().currentPoint()->id(), 0);
  EXPECT_TRUE(services.prefs.hasKey(std::string(TagsAndPrefs::MapData) + ".unreadable"));
}

TEST_F(BoardTest, AWakpadWinSolvesThePointOnlyWithAllThreeStars) {
  StartGame();
  EnterMap({Design(1, {Pt(0, 2, {1}), Puzzle(0, 3, {2}, PuzzleType::Wakpad),
                       Puzzle(0, 4, {}, PuzzleType::VocabDoor)})});
  dice().currentPoint = map().point(1);
  const int starsBefore = game().progress().playerProgress.CurrentStairNumber;
  (void)starsBefore;
  // The arguments are the stars won now, the stars this point had before, and the most it can pay.
  // Only the gain is added to claimedStars: 2 - 0 gives 2, then 3 - 2 gives 3 in total.
  map().SetMapDataAfterWinState(2, 0, 3);
  EXPECT_EQ(map().mapData()->claimedStars, 2);
  // Two of three stars leave the point an open puzzle, so it can still be played for the third.
  EXPECT_FALSE(map().point(1)->isCheckPoint());
  EXPECT_EQ(map().point(1)->pointDetails.itemType, ItemType::Puzzle);
  map().SetMapDataAfterWinState(3, 2, 3);
  EXPECT_EQ(map().mapData()->claimedStars, 3);
  EXPECT_TRUE(map().point(1)->isCheckPoint());
  EXPECT_EQ(map().point(1)->condition(), Condition::Solved);
  EXPECT_EQ(map().point(1)->pointDetails.itemType, ItemType::Checkpoint);
  EXPECT_EQ(StoredRecordOf(1).claimedStars, 3);
  // A lower result later adds nothing.
  map().SetMapDataAfterWinState(1, 3, 3);
  EXPECT_EQ(map().mapData()->claimedStars, 3);
}

TEST_F(BoardTest, AGoldenPinMakesACoinPointACheckpointAndKeepsItsCoins) {
  StartGame();
  EnterMap({Line()});
  dice().currentPoint = map().point(1);
  map().UseGoldenPin();
  MapPoint& p = *map().point(1);
  EXPECT_TRUE(p.isCheckPoint());
  EXPECT_EQ(p.pointDetails.itemType, ItemType::Coin);
  // The pin sets the checkpoint flag and leaves the condition alone. Achieved here would empty the
  // point on the next load and lose its 25 coins.
  EXPECT_EQ(p.condition(), Condition::None);
  EXPECT_EQ(map().checkPoints.back(), &p);
  // The pin is saved at once, without waiting for a walk or a landing.
  EXPECT_TRUE(StoredRecordOf(1).pointConditions[1].checkPoint);
  EXPECT_TRUE(map().goldenPinEffect);
  driver->tick(MapController::kGoldenPinEffectSeconds + 0.1);
  EXPECT_FALSE(map().goldenPinEffect);
}

TEST_F(BoardTest, APortalTakesThePieceToTheNearestCheckpointBelowIt) {
  StartGame();
  // Checkpoints at y 2 (start), 5 and 7; the portal at 8; a checkpoint above at 10.
  MapDesign d =
      Design(1, {Pt(0, 2, {1}), Pt(0, 5, {2}), Pt(0, 7, {3}), Pt(0, 8, {4}, ItemType::Portal),
                 Pt(0, 10, {5}), Puzzle(0, 12, {}, PuzzleType::VocabDoor)});
  for (int i : {1, 2, 4})
    d.points[static_cast<std::size_t>(i)].pointInformation.pointCondition.checkPoint = true;
  MapsAndTowersData stored;
  // The stored position 3 puts the piece on the portal as soon as the map loads, with no walk that
  // would set the portal off on landing.
  stored.MapData.push_back(MapData{1, 3, 1, 0, 0, {}});
  // The conditions are copied from the design, checkpoint flags included, so the stored entry
  // agrees with the map it belongs to.
  for (const auto& p : d.points)
    stored.MapData[0].pointConditions.push_back(p.pointInformation.pointCondition);
  services.prefs.setString(TagsAndPrefs::MapData, engine::toJsonText(stored));
  driver.reset();
  StartGame();
  EnterMap({d});
  // Loading a map with the piece on a portal does not trigger it; the action has to be run.
  ASSERT_EQ(map().currentPoint()->id(), 3);
  map().RunCurrentPointAction();
  EXPECT_EQ(map().currentPoint()->id(), 2);  // 1.0 below, not 3.0 below, never above
  EXPECT_EQ(map().point(3)->pointDetails.itemType, ItemType::Portal);  // stays a portal
  EXPECT_EQ(StoredRecordOf(1).lastActivePoint, 2);
}

TEST_F(BoardTest, APortalWithNoCheckpointBelowSendsThePieceToTheStart) {
  StartGame();
  EnterMap({Design(1, {Pt(0, 2, {1}), Pt(0, 2, {2}, ItemType::Portal),
                       Puzzle(0, 4, {}, PuzzleType::VocabDoor)})});
  dice().currentPoint = map().point(1);  // level with the start: nothing lies lower
  // A checkpoint must lie strictly lower to count. The start is at y 2 like the portal, so the
  // search reports -1 and the portal's action falls back to point 0.
  EXPECT_EQ(map().FindNearestCheckPointIndex(), -1);
  map().RunCurrentPointAction();
  EXPECT_EQ(map().currentPoint()->id(), 0);
  EXPECT_TRUE(logs.contains("No checkpoint lies below the portal"));
}

TEST_F(BoardTest, BackToTheStartPointSavesTheRecord) {
  StartGame();
  EnterMap({Line()});
  // This changes the position in memory only, so the stored 0 checked below has to come from
  // MovePlayerToStartPoint itself.
  dice().currentPoint = map().point(3);
  map().MovePlayerToStartPoint();
  EXPECT_EQ(map().currentPoint()->id(), 0);
  EXPECT_EQ(StoredRecordOf(1).lastActivePoint, 0);
}

TEST_F(BoardTest, TheCameraDragStaysWithinTheBoundsAndFollowsThePiece) {
  StartGame();
  EnterMap({Line()}, 1);
  driver->tick(0.5);
  MapCamera& cam = map().camera();
  ASSERT_TRUE(cam.boundsFound());
  EXPECT_FLOAT_EQ(cam.botBound(), 7.2f);
  EXPECT_FLOAT_EQ(cam.topBound(), 30 - 7.2f);
  engine::Camera& camera = game().scene().camera();
  // The half height comes to about 7.11, just under the 7.2 margin of both bounds. At either bound
  // the view therefore still ends inside the map, which runs from 0 to 30.
  EXPECT_NEAR(camera.halfHeight(), 10.0f / 1080 * 0.4f * 1920, 1e-4);
  EXPECT_GE(camera.position().y, 7.2f);
  // Dragging the map down a long way lifts the camera to the top bound, no further.
  for (int i = 0; i < 40; ++i) cam.OnDrag(-400);
  EXPECT_FLOAT_EQ(camera.position().y, 30 - 7.2f);
  // The same long drag the other way must stop at the lower bound.
  for (int i = 0; i < 40; ++i) cam.OnDrag(400);
  EXPECT_FLOAT_EQ(camera.position().y, 7.2f);
  // A quick release glides on, one unit inside the bounds.
  cam.OnDrag(-100);
  cam.OnRelease();
  driver->tick(1.2);
  EXPECT_GT(camera.position().y, 7.2f + 0.7f);
  // The glide is held one unit further in than a drag, at 21.8 instead of 22.8; the small extra
  // term allows for float rounding.
  EXPECT_LE(camera.position().y, 30 - 7.2f - 1.0f + 1e-4);
  // With a popup open the map does not move.
  const float y = camera.position().y;
  popups().ShowTransparentBackground(0);
  cam.OnDrag(-400);
  EXPECT_FLOAT_EQ(camera.position().y, y);
}

}  // namespace
}  // namespace kalvor::test
