// Rolls and walks: face weights, the repeat rule, forks, the end of the map,
// tutorial rolls, golden rolls and a roll with no dice.

#include <array>

#include "board_fixture.h"

namespace kalvor::test {
namespace {

// Checks the dice from a single draw up to a finished walk on a small map. The fixture tests start
// a game and enter a map; the walking ones then roll by button, by direct call or with a golden
// value, and tick the game until the piece lands. A test that needs known faces queues units in a
// UnitScript and points drawSource at it, while setting currentPoint moves the start of a walk
// without a roll. On the straight LongLine map a roll of n from point 0 lands on point n, up to
// the door on the last point.
MapDesign LongLine(int points) {
  std::vector<MapPointDesign> pts;
  for (int i = 0; i < points; ++i)
    pts.push_back(i + 1 < points ? Pt(0, 2 + static_cast<float>(i), {i + 1})
                                 : Puzzle(0, 2 + static_cast<float>(i), {}, PuzzleType::VocabDoor));
  return Design(1, pts, 2 + static_cast<float>(points) + 10);
}

TEST_F(BoardTest, FacesComeUpWithTheirWeightsOverManySeededRolls) {
  StartGame();
  EnterMap({LongLine(3)});
  std::array<int, 7> counts{};
  // With 40000 draws the standard error of a 0.23 share is about 0.002, so the 0.01 tolerance is
  // nearly five of them. The repeat rule shifts the shares by less than 0.005, which still fits.
  const int rolls = 40000;
  for (int i = 0; i < rolls; ++i) ++counts[static_cast<std::size_t>(dice().DrawFace())];
  // The weights 23, 23, 23, 23, 5 and 3 add up to 100. Index 0 is a filler because faces start at
  // 1.
  const double expected[] = {0, 0.23, 0.23, 0.23, 0.23, 0.05, 0.03};
  for (int f = 1; f <= 6; ++f)
    EXPECT_NEAR(counts[static_cast<std::size_t>(f)] / static_cast<double>(rolls), expected[f], 0.01)
        << "face " << f;
}

// Repeats add up across different faces: 4 after 4 is the first, 2 after 2 the second, 6 after 6
// the third.
TEST_F(BoardTest, TheThirdRepeatIsDrawnAgainWithoutItsFace) {
  StartGame();
  EnterMap({LongLine(3)});
  UnitScript script;
  dice().drawSource = &script;
  // 4, 4, 2, 2, 6, 6: the second 6 is the third repeat. It is drawn again with
  // 6 at weight 0: the same draw (0.985 of a sum of 97) lands on face 5.
  for (int f : {4, 4, 2, 2, 6, 6}) script.units.push_back(UnitScript::For(f));
  // Six rolls need seven units, because the last DrawFace takes two: one for the rejected 6 and
  // one for its replacement. With 6 left out, face 4 ends at 92 and face 5 at 97, and 0.985 * 97
  // is about 95.5.
  script.units.push_back(UnitScript::For(6));
  std::vector<int> faces;
  for (int i = 0; i < 6; ++i) faces.push_back(dice().DrawFace());
  EXPECT_EQ(faces, (std::vector<int>{4, 4, 2, 2, 6, 5}));
  EXPECT_EQ(dice().totalDoubleFace, 0);
  // DrawFace returned 5, yet lastRolledNumber holds the rejected 6.
  EXPECT_EQ(dice().lastRolledNumber, 6);
  EXPECT_EQ(dice()._diceFacesAndChances[5], 3);  // the weight is back
}

TEST_F(BoardTest, ANormalRollSpendsADieWalksAndLands) {
  StartGame();
  EnterMap(
      {Design(1, {Pt(0, 2, {1}), Pt(0, 3, {2}), Pt(0, 4, {3}), Pt(0, 5, {4}, ItemType::Coin, 25),
                  Puzzle(0, 6, {}, PuzzleType::VocabDoor)})});
  Give(TagsAndPrefs::NormalDice, 1);
  UnitScript script;
  script.units.push_back(UnitScript::For(3));
  dice().drawSource = &script;
  ASSERT_TRUE(driver->tap("#RollDiceButton"));
  EXPECT_FALSE(dice().playerCanRollUpDice);
  // The die is paid when the roll begins, before the piece has arrived anywhere.
  EXPECT_EQ(Balance(TagsAndPrefs::NormalDice), 0);
  ASSERT_TRUE(WalkEnds());
  EXPECT_EQ(map().currentPoint()->id(), 3);
  ASSERT_EQ(collect.shown.size(), 1u);
  EXPECT_EQ(collect.shown[0].second, "Map");
  EXPECT_EQ(collect.shown[0].first.items[0].second, 25);
  EXPECT_EQ(collect.shown[0].first.items[0].first.id, AssetIds::Coin);
  EXPECT_EQ(StoredRecordOf(1).lastActivePoint, 3);
  bool sent = false;
  for (const auto& e : services.analytics.events)
    sent = sent || (e.kind == "design" && !e.ids.empty() && e.ids[0] == "NormalDice:MapId_0001");
  EXPECT_TRUE(sent);
  // No die left: the next roll opens the refill offer and stays ready.
  popups().HideTransparentBackground();
  // The background has to be gone before this tap: a roll is ignored while it shows, so the refill
  // offer would not open.
  driver->tick(0.5);
  ASSERT_TRUE(driver->tap("#RollDiceButton"));
  EXPECT_TRUE(map().normalDiceRefillPopup().shown());
  EXPECT_TRUE(dice().playerCanRollUpDice);
  EXPECT_FALSE(dice().playerIsMoving);
}

TEST_F(BoardTest, ARollIsIgnoredOverAPopupAndOutsideTheMap) {
  StartGame();
  EnterMap({LongLine(4)});
  // With three dice in hand, an unchanged balance means the roll was refused, not that there was
  // nothing to spend.
  Give(TagsAndPrefs::NormalDice, 3);
  popups().ShowTransparentBackground(0);
  dice().RollUpDice();
  EXPECT_EQ(Balance(TagsAndPrefs::NormalDice), 3);
  popups().HideTransparentBackground();
  lm().setLoadingState(LoadingState::StairsLoaded);
  dice().RollUpDice();
  EXPECT_EQ(Balance(TagsAndPrefs::NormalDice), 3);
}

TEST_F(BoardTest, AWalkWaitsAtAForkAndTakesTheChosenRoad) {
  StartGame();
  // 0 -> 1 (fork: right 2, left 3) -> both meet at 4 -> door 5.
  EnterMap({Design(1, {Pt(0, 2, {1}), Pt(0, 3, {2, 3}), Pt(2, 4, {4}), Pt(-2, 4, {4}),
                       Pt(0, 5, {5}), Puzzle(0, 6, {}, PuzzleType::VocabDoor)})});
  // One step reaches the fork. The other two are held until a road is chosen and then lead 1 -> 3
  // -> 4.
  dice().RollExactNumber(3);
  driver->tick(2.0);
  EXPECT_EQ(map().currentPoint()->id(), 1);
  // Waiting at the fork still counts as moving.
  EXPECT_TRUE(dice().playerIsMoving);
  EXPECT_TRUE(dice().forkButtonsShown());
  ASSERT_TRUE(driver->tap("#LeftRoadButton"));
  ASSERT_TRUE(WalkEnds());
  EXPECT_EQ(map().currentPoint()->id(), 4);
  EXPECT_EQ(dice().moveDirection, MoveDirection::none);
  EXPECT_FALSE(dice().forkButtonsShown());
  // The piece faced left on the road to 3, right again on the way to 4.
  EXPECT_GT(map().playerInMap->scale().x, 0);
}

TEST_F(BoardTest, ARollPastTheEndOfTheMapStopsOnTheLastPointWhichActs) {
  StartGame();
  EnterMap({LongLine(5)});
  // From point 2 only two steps remain, to 3 and 4, so three of the five rolled are dropped.
  dice().currentPoint = map().point(2);
  dice().RollExactNumber(5);
  ASSERT_TRUE(WalkEnds());
  EXPECT_EQ(map().currentPoint()->id(), 4);
  EXPECT_TRUE(logs.contains("End Of Map"));
  driver->tick(1.0);
  ASSERT_EQ(enter.shown.size(), 1u);  // the door's puzzle is offered
  // The addresses are compared: the popup must get the point's own information, not a copy of it.
  EXPECT_EQ(enter.shown[0].pointInformation, &map().point(4)->pointInformation);
}

TEST_F(BoardTest, ATutorialPointRollsItsFixedNumberThenItsAlternative) {
  StartGame(/*phase=*/2, /*complete=*/false);
  MapDesign d = LongLine(12);
  // The first number is rolled on the first visit and the second afterwards, because the third
  // value turns the alternative on. The last value says the point has not been passed yet.
  d.points[0].preDefineDice = PreDefineDiceForTutorials{2, 4, true, false};
  EnterMap({d});
  ASSERT_TRUE(driver->tap("#RollDiceButton"));
  ASSERT_TRUE(WalkEnds());
  EXPECT_EQ(map().currentPoint()->id(), 2);
  EXPECT_EQ(Balance(TagsAndPrefs::NormalDice), 0);  // a tutorial roll costs nothing
  // Two rounds show that the alternative stays in force and does not switch back to 2.
  for (int round = 0; round < 2; ++round) {
    dice().currentPoint = map().point(0);
    ASSERT_TRUE(driver->tap("#RollDiceButton"));
    ASSERT_TRUE(WalkEnds());
    EXPECT_EQ(map().currentPoint()->id(), 4);
  }
}

TEST(PreDefineDice, WithoutAnAlternativeEveryRollUsesTheFixedNumber) {
  // The 5 is set but its flag is off, so passing the point twice must not bring it into use.
  PreDefineDiceForTutorials d{3, 5, false, false};
  d.SetPointPassed();
  d.SetPointPassed();
  EXPECT_EQ(d.NextDiceNumber, 3);
  EXPECT_TRUE(d.Passed);
}

TEST_F(BoardTest, AGoldenRollWalksThePickedValueAfterItsDelay) {
  StartGame();
  EnterMap({LongLine(10)});
  dice().RollUpGoldenDice({5});
  driver->tick(DiceController::kGoldenRollDelaySeconds - 0.1);
  EXPECT_FALSE(dice().playerIsMoving);
  ASSERT_TRUE(driver->runUntil([this] { return dice().playerIsMoving; }));
  ASSERT_TRUE(WalkEnds());
  EXPECT_EQ(map().currentPoint()->id(), 5);
  EXPECT_STREQ(dice().animation().lastFaceAnimation(), "Dice_Face_05");
}

TEST_F(BoardTest, NothingElseRollsOrMovesWhileAGoldenRollWaits) {
  StartGame();
  EnterMap({LongLine(12)});
  Give(TagsAndPrefs::NormalDice, 3);
  const int dice0 = Balance(TagsAndPrefs::NormalDice);
  dice().RollUpGoldenDice({3});
  driver->tick(0.3);  // the offer's background has gone; the golden walk has not begun
  // Either call would show if it got through: the normal roll would spend a die, and a second
  // golden walk would end the piece somewhere other than point 3.
  dice().RollUpDice();
  dice().RollUpGoldenDice({2});
  EXPECT_EQ(Balance(TagsAndPrefs::NormalDice), dice0);
  ASSERT_TRUE(driver->runUntil([this] { return dice().playerIsMoving; }));
  ASSERT_TRUE(WalkEnds());
  EXPECT_EQ(map().currentPoint()->id(), 3) << "one walk, of the golden value";
}

TEST_F(BoardTest, TheDieShakesAfterEightSecondsOfRestAndStopsForARoll) {
  StartGame();
  EnterMap({LongLine(10)});
  // Half a second short of the idle limit; the next tick goes half a second past it.
  driver->tick(DiceAnimationEvent::kIdleSeconds - 0.5);
  EXPECT_FALSE(dice().animation().idleShaking());
  driver->tick(1.0);
  EXPECT_TRUE(dice().animation().idleShaking());
  dice().RollUpGoldenDice({2});
  driver->tick(DiceController::kGoldenRollDelaySeconds + 0.05);
  EXPECT_FALSE(dice().animation().idleShaking());
}

}  // namespace
}  // namespace kalvor::test
