// What points do when the piece lands on them or the player touches them.

#include "board_fixture.h"
#include "game/records/player_inventory.h"
#include "game/shell/loading_and_error_popups.h"

namespace kalvor::test {
namespace {

// Puts the piece on a point, runs the point's action or touches it, and checks what comes of it:
// an item, a log line, a puzzle, a free trip or a machine start. Tests mostly set
// dice().currentPoint instead of rolling, since RunCurrentPointAction and the touch checks work
// from that point. The collect and enter recorders stand in for the popups and keep what they were
// asked to show, so a test that plays several rounds clears them between rounds.
struct ItemCase {
  ItemType type;
  int amount;
  int assetId;
  int handed;
};

TEST_F(BoardTest, EveryItemPointHandsOverItsItemOnceThroughTheCollectionPopup) {
  StartGame();
  // Amount is what the design says and handed is what the player must get. They differ for the
  // wooden chest, where a design amount of 7 still hands over 1 chest.
  const std::vector<ItemCase> cases{
      {ItemType::Coin, 25, AssetIds::Coin, 25},
      {ItemType::BarrelOfCoin, 200, AssetIds::Coin, 200},
      {ItemType::RollOfTicket, 4, AssetIds::Ticket, 4},
      {ItemType::MultipleGoldenPin, 2, AssetIds::GoldenPin, 2},
      {ItemType::GoldenDice, 1, AssetIds::GoldenDice, 1},
      {ItemType::MultipleNormalDice, 5, AssetIds::NormalDice, 5},
      {ItemType::WoodenChest, 7, AssetIds::WoodenChest, 1},
      {ItemType::SilverChest, 1, AssetIds::SilverChest, 1},
      {ItemType::GoldenChest, 1, AssetIds::GoldenChest, 1},
      {ItemType::RoyalChest, 1, AssetIds::RoyalChest, 1},
      {ItemType::LegendaryChest, 1, AssetIds::LegendaryChest, 1},
  };
  std::vector<MapPointDesign> pts{Pt(0, 2, {1})};
  // Case i becomes point i + 1, because point 0 is the plain start. The first case is point 1 in
  // row 3 with a link to 2; the eleventh is point 11 in row 13 with a link to 12, the door.
  for (std::size_t i = 0; i < cases.size(); ++i)
    pts.push_back(Pt(0, 3 + static_cast<float>(i), {static_cast<int>(i) + 2}, cases[i].type,
                     cases[i].amount));
  pts.push_back(Puzzle(0, 20, {}, PuzzleType::VocabDoor));
  EnterMap({Design(1, pts, 40)});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(static_cast<int>(cases[i].type));
    // Emptied for each case, so a size of 1 means this point alone handed something over.
    collect.shown.clear();
    MapPoint& p = *map().point(static_cast<int>(i) + 1);
    dice().currentPoint = &p;
    map().RunCurrentPointAction();
    ASSERT_EQ(collect.shown.size(), 1u);
    ASSERT_EQ(collect.shown[0].first.size(), 1u);
    EXPECT_EQ(collect.shown[0].first.items[0].first.id, cases[i].assetId);
    EXPECT_EQ(collect.shown[0].first.items[0].second, cases[i].handed);
    EXPECT_EQ(collect.shown[0].second, "Map");
    EXPECT_EQ(p.condition(), Condition::Achieved);
    // The taken point turns into an empty one in memory as well as being Achieved, and running its
    // action again must add no second batch.
    EXPECT_EQ(p.pointDetails.itemType, ItemType::EmptyPoint);
    map().RunCurrentPointAction();
    EXPECT_EQ(collect.shown.size(), 1u);
    // The stored record is read too, as a point taken only in memory would hand its item out again
    // after a restart.
    EXPECT_EQ(StoredRecordOf(1).pointConditions[i + 1].condition, Condition::Achieved);
  }
}

TEST_F(BoardTest, WithoutTheCollectionPopupTheItemIsCreditedAtOnce) {
  StartGame();
  // Without a popup there is no collect step to credit the item later, so the action itself must
  // add the 40 coins, and only once.
  popups().SetItemCollectPopup(nullptr);
  EnterMap({Design(1, {Pt(0, 2, {1}), Pt(0, 3, {2}, ItemType::MultipleCoin, 40),
                       Puzzle(0, 4, {}, PuzzleType::VocabDoor)})});
  dice().currentPoint = map().point(1);
  map().RunCurrentPointAction();
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), 40);
  EXPECT_EQ(map().point(1)->condition(), Condition::Achieved);
  map().RunCurrentPointAction();
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), 40);
}

TEST_F(BoardTest, SecretPointsShowTheLastMemberOfTheSecretComposites) {
  StartGame();
  EnterMap({Design(1, {Pt(0, 2, {1}), Pt(0, 3, {2}, ItemType::SecretItem),
                       Puzzle(0, 4, {}, PuzzleType::VocabDoor)})});
  PlayerInventory& inventory = *PlayerInventory::refrence;
  CompositeData::Root secret;
  // Composite 900 leads to 901, whose members are 6947 at 60 percent and 6948 at 40. The point
  // gets 6948: the last member wins, not the likeliest, and no draw is made.
  secret.response.push_back(CompositeData::Composite{1, 900, 901, 0, 100, 1});
  CompositeData::Root members;
  members.response.push_back(CompositeData::Composite{2, 901, 6947, 0, 60, 5});
  members.response.push_back(CompositeData::Composite{3, 901, 6948, 0, 40, 1});
  inventory.compositeData[900] = secret;
  inventory.compositeData[901] = members;
  inventory.secretItemsID = {900};
  // Called by hand because the composites were put into the inventory after the map was entered.
  map().SetSecretItems();
  EXPECT_EQ(map().point(1)->secretAssetId, 6948);
  EXPECT_TRUE(logs.contains("asset id 6947 Percent 60"));
  inventory.secretItemsID.clear();
}

TEST_F(BoardTest, OtherPointsOnlyWriteToTheLog) {
  StartGame();
  EnterMap({Design(1, {Pt(0, 2, {1}), Pt(0, 3, {2}, ItemType::SecretItem),
                       Pt(0, 4, {3}, ItemType::TutorialActionPoint, 5),
                       Puzzle(0, 5, {}, PuzzleType::VocabDoor)})});
  // The piece stands on point 0 after entering the map, so this first action runs on a plain
  // point.
  map().RunCurrentPointAction();
  EXPECT_TRUE(logs.contains("Standing on empty point"));
  dice().currentPoint = map().point(1);
  map().RunCurrentPointAction();
  EXPECT_TRUE(logs.contains("SecretItem is under development"));
  dice().currentPoint = map().point(2);
  map().RunCurrentPointAction();
  EXPECT_TRUE(logs.contains("Out Of State : TutorialActionPoint"));
  EXPECT_TRUE(collect.shown.empty());
}

TEST_F(BoardTest, APuzzleStartsAtOnceBeforePhaseTwelveAndIsOfferedFromItOn) {
  // The two phases on either side of the limit: 11 loads the puzzle directly, 12 shows the enter
  // popup and leaves the map loaded.
  for (int phase : {11, 12}) {
    SCOPED_TRACE(phase);
    enter.shown.clear();
    // The first game is ended before the second starts, while the enter recorder belongs to the
    // fixture and has to be cleared separately.
    driver.reset();
    StartGame(phase, /*complete=*/false);
    EnterMap({Design(1, {Pt(0, 2, {1}), Puzzle(0, 3, {2}, PuzzleType::VocabPass),
                         Puzzle(0, 4, {}, PuzzleType::VocabDoor)})});
    dice().currentPoint = map().point(1);
    map().RunCurrentPointAction();
    driver->tick(1.0);
    if (phase == 11) {
      EXPECT_TRUE(enter.shown.empty());
      // Both conditions are needed: the board can be loaded while a fade is still running.
      ASSERT_TRUE(driver->runUntil([this] {
        return lm().loadingState() == LoadingState::MiniGameLoaded && lm().fadesRunning() == 0;
      }));
      // Addresses are compared, not contents: the flow must refer to the map's own point, so that
      // a result reaches that point and not a copy.
      EXPECT_EQ(lm().loadedPoint.pointDetails, &map().point(1)->pointDetails);
      EXPECT_FALSE(map().mapShown());
    } else {
      ASSERT_EQ(enter.shown.size(), 1u);
      EXPECT_EQ(enter.shown[0].pointDetails, &map().point(1)->pointDetails);
      EXPECT_EQ(lm().loadingState(), LoadingState::MapLoaded);
    }
  }
}

TEST_F(BoardTest, APuzzleWhoseBoardIsNotBuiltKeepsThePlayerOnTheMapAndSaysWhich) {
  StartGame(15, true, /*withBoards=*/false);
  // The game builds a Wakpad board now: taken away, as for a kind not built yet.
  lm().RegisterBoard(PuzzleType::Wakpad, {});
  EnterMap({Design(1, {Pt(0, 2, {1}), Puzzle(0, 3, {2}, PuzzleType::Wakpad),
                       Puzzle(0, 4, {}, PuzzleType::VocabDoor)})});
  dice().currentPoint = map().point(1);
  map().RunCurrentPointAction();
  driver->tick(1.0);
  // At phase 15 a puzzle would normally be offered first, so an empty recorder shows that the
  // missing board is noticed before the offer.
  EXPECT_TRUE(enter.shown.empty());
  EXPECT_EQ(lm().loadingState(), LoadingState::MapLoaded);
  EXPECT_EQ(game().loadingAndErrorPopups().openErrorBoxes(), 1);
  EXPECT_TRUE(logs.contains("No board is registered for Wakpad"));
  bool named = false;
  game().scene().forEachActiveNode([&named](engine::Node& n) {
    // The error text must name the puzzle in Persian. The search compares bytes, so the spelling
    // here has to match the shown text exactly; named stays true once one node has matched.
    if (const auto* t = n.text())
      named = named || t->text.find("واک‌پد") != std::string::npos;
  });
  EXPECT_TRUE(named);
}

TEST_F(BoardTest, TouchingAFarCheckpointTravelsThereWithoutARoll) {
  StartGame();
  MapDesign d = Design(
      1, {Pt(0, 2, {1}), Pt(0, 3, {2}), Pt(0, 4, {3}), Puzzle(1, 5, {4}, PuzzleType::VocabPass),
          Puzzle(0, 6, {}, PuzzleType::VocabDoor)});
  EnterMap({d});
  // Point 3 was won: a solved checkpoint.
  dice().currentPoint = map().point(3);
  // The win is booked on the current point, which is why the piece is put on point 3 just before
  // and back on 0 after.
  map().SetMapDataAfterWinState(1, 0, 1);
  dice().currentPoint = map().point(0);
  driver->tick(1.0);
  map().userClick().CheckClickResult(*map().point(3));
  // Checked without a tick in between: the trip changes the current point at once, with no walk
  // over points 1 and 2.
  EXPECT_EQ(map().currentPoint()->id(), 3);
  driver->tick(0.5);
  EXPECT_TRUE(enter.shown.empty());  // a solved puzzle is not offered again
  // A plain point that is not a checkpoint ignores touches.
  map().userClick().CheckClickResult(*map().point(1));
  EXPECT_EQ(map().currentPoint()->id(), 3);
  // Back to the start for free, through the node itself.
  engine::Node* start = map().point(0)->node.get();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->tag(), "Points");
  // The start accepts a touch although it was never solved, unlike plain point 1 above.
  map().userClick().CheckClickResult(*map().point(0));
  EXPECT_EQ(map().currentPoint()->id(), 0);
}

TEST_F(BoardTest, AnInactiveMachineUnderThePieceAsksForATicket) {
  StartGame();
  MapDesign d = Design(1, {Pt(0, 2, {1}), Puzzle(0, 3, {2}, PuzzleType::ThreeLetter),
                           Puzzle(0, 4, {}, PuzzleType::VocabDoor)});
  // Set in the design before EnterMap, so the map is built with the machine switched off.
  d.points[1].pointInformation.pointCondition.condition = Condition::Inactive;
  EnterMap({d});
  // Not under the piece: nothing.
  map().userClick().CheckClickResult(*map().point(1));
  EXPECT_FALSE(map().activateMachinePopup().shown());
  dice().currentPoint = map().point(1);
  engine::Node* machine = map().point(1)->machine.get();
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->tag(), "Machine");
  map().userClick().CheckClickResult(*map().point(1));
  EXPECT_TRUE(map().activateMachinePopup().shown());
  // No ticket: confirm does nothing.
  map().activateMachinePopup().Confirm();
  EXPECT_TRUE(map().activateMachinePopup().shown());
  // No fade running means that the refused confirm did not begin to load the board either.
  EXPECT_EQ(lm().fadesRunning(), 0);
  // With a ticket it pays one in the step that starts the machine (nothing during the fade).
  Give(TagsAndPrefs::Ticket, 1);
  map().activateMachinePopup().Confirm();
  // Still 1 right after the confirm; the ticket goes only once the board is there, as the balance
  // of 0 after the wait shows.
  EXPECT_EQ(Balance(TagsAndPrefs::Ticket), 1);
  ASSERT_TRUE(driver->runUntil([this] {
    return lm().loadingState() == LoadingState::MiniGameLoaded &&
           lm().board(PuzzleType::ThreeLetter) != nullptr;
  }));
  EXPECT_EQ(Balance(TagsAndPrefs::Ticket), 0);
}

TEST_F(BoardTest, AMachineWhoseBoardIsNotBuiltTakesNoTicket) {
  // Leaves out the boards, so ThreeLetter has none to load. The ticket given below makes sure the
  // confirm is not stopped for lack of payment.
  StartGame(15, true, /*withBoards=*/false);
  MapDesign d = Design(1, {Pt(0, 2, {1}), Puzzle(0, 3, {2}, PuzzleType::ThreeLetter),
                           Puzzle(0, 4, {}, PuzzleType::VocabDoor)});
  d.points[1].pointInformation.pointCondition.condition = Condition::Inactive;
  EnterMap({d});
  Give(TagsAndPrefs::Ticket, 1);
  dice().currentPoint = map().point(1);
  map().userClick().CheckClickResult(*map().point(1));
  map().activateMachinePopup().Confirm();
  EXPECT_EQ(Balance(TagsAndPrefs::Ticket), 1);
  EXPECT_EQ(game().loadingAndErrorPopups().openErrorBoxes(), 1);
  // Long enough for a load begun by mistake to show up as a change of state.
  driver->tick(3);
  EXPECT_EQ(lm().loadingState(), LoadingState::MapLoaded);
}

TEST_F(BoardTest, TouchesAreIgnoredDuringAWalkAndOverAPopup) {
  StartGame();
  EnterMap({Design(1, {Pt(0, 2, {1}), Pt(0, 3, {2}), Pt(0, 4, {3}), Pt(0, 5, {4}),
                       Puzzle(0, 6, {}, PuzzleType::VocabDoor)})});
  dice().RollExactNumber(3);
  driver->frames(2);
  // Point 0 is touched both times because the start normally accepts a free trip, so only the
  // walk, and later the background, can be what blocks it.
  map().userClick().CheckClickResult(*map().point(0));
  ASSERT_TRUE(WalkEnds());
  EXPECT_EQ(map().currentPoint()->id(), 3);
  // The background alone is enough to count as an open popup; no real one is needed.
  popups().ShowTransparentBackground(0);
  map().userClick().CheckClickResult(*map().point(0));
  EXPECT_EQ(map().currentPoint()->id(), 3);
}

}  // namespace
}  // namespace kalvor::test
