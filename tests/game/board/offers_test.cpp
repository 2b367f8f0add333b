// The four offers of the map: what each shows, what it charges and what it does.

#include "board_fixture.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor::test {
namespace {

// Plays the golden dice, golden pin and normal dice refill offers on a running map, checking which
// pay button shows, what a use costs and what it does to the piece or the point. A test starts the
// game, enters the one-line map and only then reaches popups, dice and points, since they come
// through map() and dice(). Buttons are tapped by node name or the popup's method is called
// directly. Results are read back from balances, log lines and analytics events.
MapDesign Line(int points = 10) {
  // With 10 points, 0 to 8 each link to the next and point 9 is the door without a link. Point 1
  // carries 10 coins. The rolls of 3 and 5 below therefore start at 0 and stop on plain points
  // short of the door.
  std::vector<MapPointDesign> pts;
  for (int i = 0; i < points; ++i)
    pts.push_back(i + 1 < points ? Pt(0, 2 + static_cast<float>(i), {i + 1},
                                      i == 1 ? ItemType::Coin : ItemType::EmptyPoint, 10)
                                 : Puzzle(0, 2 + static_cast<float>(i), {}, PuzzleType::VocabDoor));
  return Design(1, pts);
}

// A node that does not exist counts as inactive, so an expected false also passes when the name is
// misspelt; an expected true proves both that the node exists and that it shows.
bool active(GameDriver& d, std::string_view name) {
  engine::Node* n = d.find(name);
  return n && n->activeInHierarchy();
}

// Only the first id of an event is compared, and the search covers everything recorded so far, so
// a match says that the event was sent at least once, not how often.
bool designEvent(TestServices& s, std::string_view id) {
  for (const auto& e : s.analytics.events)
    if (e.kind == "design" && !e.ids.empty() && e.ids[0] == id) return true;
  return false;
}

TEST_F(BoardTest, GoldenDiceWithTooFewCoinsShowsTheCoinButtonAndChargesNothing) {
  StartGame();
  EnterMap({Line()});
  // One coin below the price of 300. The coin button still shows, and the shortage is only met
  // when the player tries to pay.
  Give(TagsAndPrefs::Coin, 299);
  GoldenDicePopup& offer = map().goldenDicePopup();
  ASSERT_TRUE(driver->tap("#GoldenDiceIndicator"));
  ASSERT_TRUE(offer.shown());
  EXPECT_FALSE(active(*driver, "#GoldenDiceRollButton"));
  EXPECT_TRUE(active(*driver, "#GoldenDiceCoinButton"));
  EXPECT_FALSE(active(*driver, "#GoldenDiceAdvButton"));
  offer.SelectDice(4);
  offer.RollByTicket();
  EXPECT_TRUE(map().coinRefillPopup().shown());
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), 299);
  // A roll need not move the piece in the same call, so time passes before checking that none was
  // started.
  driver->tick(1.0);
  EXPECT_FALSE(dice().playerIsMoving);
}

TEST_F(BoardTest, NoFaceSelectedRollsNothingWhicheverButton) {
  StartGame();
  EnterMap({Line()});
  // Both a golden die and more than enough coins are there, so the missing face is the only thing
  // that can stop the three ways to roll.
  Give(TagsAndPrefs::GoldenDice, 1);
  Give(TagsAndPrefs::Coin, 1000);
  GoldenDicePopup& offer = map().goldenDicePopup();
  offer.ShowGoldenDicePopup();
  offer.RollButton();
  offer.RollByTicket();
  offer.RollByAdv();
  driver->tick(1.0);
  EXPECT_FALSE(dice().playerIsMoving);
  EXPECT_EQ(Balance(TagsAndPrefs::GoldenDice), 1);
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), 1000);
  EXPECT_TRUE(logs.contains("Show Notification Select 3 Dice to roll"));
}

TEST_F(BoardTest, OnlyTheLastFacePickedCountsAndTheRollWalksIt) {
  StartGame();
  EnterMap({Line()});
  Give(TagsAndPrefs::GoldenDice, 2);
  GoldenDicePopup& offer = map().goldenDicePopup();
  offer.ShowGoldenDicePopup();
  EXPECT_TRUE(active(*driver, "#GoldenDiceRollButton"));
  driver->tick(0.5);
  engine::Node* faces = driver->find("#GoldenDiceFaces");
  ASSERT_NE(faces, nullptr);
  // Children count from 0 while faces count from 1: child 1 is face 2, and child 4 below is face
  // 5.
  EXPECT_EQ(faces->child(1)->name(), "2");
  ASSERT_TRUE(driver->tap(faces->child(1)->path()));
  EXPECT_EQ(offer.selectedNumbers, (std::vector<int>{2}));
  offer.SelectDice(5);
  EXPECT_EQ(offer.selectedNumbers, (std::vector<int>{5}));
  // The dropped face is dimmed to 0.5 and the picked one is at full 1.0, so the colours must
  // follow selectedNumbers.
  EXPECT_FLOAT_EQ(driver->find("#GoldenDiceFaces")->child(1)->color().r, 0.5f);
  EXPECT_FLOAT_EQ(driver->find("#GoldenDiceFaces")->child(4)->color().r, 1.0f);
  offer.SelectDice(5);  // touching the selected face lets it go
  EXPECT_TRUE(offer.selectedNumbers.empty());
  // Picked again because the touch before cleared the choice, and a roll without a face is
  // refused.
  offer.SelectDice(5);
  ASSERT_TRUE(driver->tap("#GoldenDiceRollButton"));
  EXPECT_EQ(Balance(TagsAndPrefs::GoldenDice), 1);
  EXPECT_TRUE(designEvent(services, "GoldenDice:MapId_0001"));
  // The die is paid for at the tap but the piece may set off later; waiting for it to move first
  // keeps WalkEnds from looking at a walk that has not begun.
  ASSERT_TRUE(driver->runUntil([this] { return dice().playerIsMoving; }, 2));
  ASSERT_TRUE(WalkEnds());
  EXPECT_EQ(map().currentPoint()->id(), 5);
}

TEST_F(BoardTest, AGoldenRollPaidWithCoinsCostsThreeHundred) {
  StartGame();
  EnterMap({Line()});
  Give(TagsAndPrefs::Coin, 300);
  GoldenDicePopup& offer = map().goldenDicePopup();
  offer.ShowGoldenDicePopup();
  offer.SelectDice(3);
  // With no golden die given, this call takes the coins: exactly 300 is enough and leaves 0.
  offer.RollByTicket();
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), 0);
  EXPECT_FALSE(offer.shown());
  driver->tick(0.7);
  ASSERT_TRUE(WalkEnds());
  EXPECT_EQ(map().currentPoint()->id(), 3);
}

// What the player owns, then which of the two buttons must show. A pin in hand wins over coins: 1
// pin and 500 coins show only the use button. Without a pin the coin button needs 200, so 199
// shows neither.
struct PinCase {
  int pins;
  int coins;
  bool useShown;
  bool coinShown;
};

TEST_F(BoardTest, TheGoldenPinOfferShowsTheButtonThePlayerCanPay) {
  StartGame();
  EnterMap({Line()});
  const std::vector<PinCase> cases{{0, 150, false, false},
                                   {0, 199, false, false},
                                   {0, 200, false, true},
                                   {1, 0, true, false},
                                   {1, 500, true, false}};
  for (const PinCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.pins) + " pins, " + std::to_string(c.coins) + " coins");
    // Balances carry over between cases, so only the difference is given. The pins in the table
    // never go down, which keeps this from being negative; a new case with fewer pins would need a
    // decrease, as the coins have.
    Give(TagsAndPrefs::GoldenPin, c.pins - Balance(TagsAndPrefs::GoldenPin));
    // The coins run 150, 199, 200, 0, 500, so the differences are 150, 49, 1, -200 and 500; the
    // fourth case is the one that needs Decrease.
    const int coinDelta = c.coins - Balance(TagsAndPrefs::Coin);
    auto* coin = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin);
    if (coinDelta > 0)
      ItemManager::Increase(coin->PlayerAsset, coinDelta, ItemManager::kTestSource);
    if (coinDelta < 0)
      ItemManager::Decrease(coin->PlayerAsset, -coinDelta, ItemManager::kTestSource);
    map().goldenPinPopup().ShowGoldenPinPopup();
    ASSERT_TRUE(map().goldenPinPopup().shown());
    EXPECT_EQ(active(*driver, "#GoldenPinUseButton"), c.useShown);
    EXPECT_EQ(active(*driver, "#GoldenPinCoinButton"), c.coinShown);
    map().goldenPinPopup().HideGoldenPinPopup();
    driver->tick(0.5);
  }
}

TEST_F(BoardTest, UsingAPinPaidWithCoinsPinsTheCurrentPoint) {
  StartGame();
  EnterMap({Line()});
  Give(TagsAndPrefs::Coin, 200);
  // Puts the piece on point 1 without a walk, so a pinned point 1 shows that the pin goes to where
  // the piece stands and not to the start.
  dice().currentPoint = map().point(1);
  map().goldenPinPopup().ShowGoldenPinPopup();
  ASSERT_TRUE(driver->tap("#GoldenPinCoinButton"));
  EXPECT_EQ(Balance(TagsAndPrefs::Coin), 0);
  EXPECT_TRUE(map().point(1)->isCheckPoint());
  EXPECT_TRUE(designEvent(services, "GoldenPin:MapId_0001"));
  EXPECT_FALSE(map().goldenPinPopup().shown());
}

TEST_F(BoardTest, OfflineTheAdvertPinGrantsNothing) {
  StartGame();
  EnterMap({Line()});
  dice().currentPoint = map().point(1);
  map().goldenPinPopup().ShowGoldenPinPopup();
  map().goldenPinPopup().UseByAdv();
  EXPECT_FALSE(map().point(1)->isCheckPoint());
  // Shows that the pin was withheld for the missing connection and not for some other reason.
  EXPECT_TRUE(logs.contains("Show Notification player is not connected to internet"));
}

TEST_F(BoardTest, InTutorialPhaseSevenThePinIndicatorUsesAPinAtOnce) {
  StartGame(7, false);
  EnterMap({Line()});
  Give(TagsAndPrefs::GoldenPin, 1);
  dice().currentPoint = map().point(2);
  // Read before the popup call, because that one call both spends the pin and moves the tutorial
  // on by one step.
  const int step = game().tutorial().Step;
  map().goldenPinPopup().ShowGoldenPinPopup();
  EXPECT_FALSE(map().goldenPinPopup().shown());
  EXPECT_EQ(Balance(TagsAndPrefs::GoldenPin), 0);
  EXPECT_TRUE(map().point(2)->isCheckPoint());
  EXPECT_EQ(game().tutorial().Step, step + 1);
}

// The notice is the coin refill popup, expected only when the coins fall short; then coins and
// dice must stay as they were.
struct RefillCase {
  int coins;
  int coinsAfter;
  int diceAfter;
  bool notice;
};

TEST_F(BoardTest, TheNormalDiceRefillChargesThreeHundredForFive) {
  StartGame();
  EnterMap({Line()});
  for (const RefillCase& c : {RefillCase{300, 0, 5, false}, RefillCase{299, 299, 0, true},
                              RefillCase{301, 1, 5, false}}) {
    SCOPED_TRACE(c.coins);
    auto* coin = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin);
    auto* dice = AssetFinder::FindPlayerItemByName(TagsAndPrefs::NormalDice);
    // Both balances are emptied first: the five dice bought in one round would otherwise let the
    // next RollUpDice roll instead of opening the refill.
    ItemManager::Decrease(coin->PlayerAsset, coin->Quantity, ItemManager::kTestSource);
    ItemManager::Decrease(dice->PlayerAsset, dice->Quantity, ItemManager::kTestSource);
    Give(TagsAndPrefs::Coin, c.coins);
    driver->tick(0.5);
    // Goes through map() because the local variable dice hides the fixture's dice() inside this
    // loop.
    map().dice().RollUpDice();
    ASSERT_TRUE(map().normalDiceRefillPopup().shown());
    driver->tick(0.5);  // the pop-in grows the panel from nothing
    ASSERT_TRUE(driver->tap("#NormalDiceRefillBuyButton"));
    EXPECT_EQ(Balance(TagsAndPrefs::Coin), c.coinsAfter);
    EXPECT_EQ(Balance(TagsAndPrefs::NormalDice), c.diceAfter);
    EXPECT_EQ(map().coinRefillPopup().shown(), c.notice);
    // A refused purchase leaves two popups open, the notice and the refill behind it, and both
    // must be closed before the next round. A paid one closes the refill by itself.
    if (c.notice) {
      driver->tick(0.5);
      ASSERT_TRUE(driver->tap("#CoinRefillOk"));
      EXPECT_FALSE(map().coinRefillPopup().shown());
      driver->tick(0.5);
      ASSERT_TRUE(driver->tap("#NormalDiceRefillClose"));
    }
    EXPECT_FALSE(map().normalDiceRefillPopup().shown());
  }
  EXPECT_TRUE(designEvent(services, "NormalDice:MapId_0001"));
}

}  // namespace
}  // namespace kalvor::test
