/*
 * Exercises the HUD's indicators: which are shown in which tutorial phase, how they slide, count
 * and hide again, and how popups and event badges affect them. The fixture builds a platform, an
 * inventory and a HUD, and tests drive the HUD through its public calls while the loop moves time.
 * Most checks rest on a shared timeline: a slide takes 0.25 s, a node goes inactive 0.2 s after
 * sliding out, and a count begun while hidden leaves 3 s after it ends. The final test covers the
 * registration by which other code finds the current HUD.
 */
#include "game/shell/ui_hud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/loop/loop.h"
#include "engine/prefs_store.h"
#include "engine/random.h"
#include "engine/scene/scene.h"
#include "engine/scene/space.h"
#include "engine/services.h"
#include "game/core/platform.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/player_inventory.h"

namespace kalvor {
namespace {

using engine::Vec2;

constexpr float kTol = 1e-3f;

// Runs parallel to kAllIds: entry i in both lists means the same indicator, so additions and
// reordering must be made in both.
const std::vector<std::string> kAllNames = {
    "StarIndicator",        "CoinIndicator",       "TicketIndicator",    "NormalDiceIndicator",
    "GoldenDiceIndicator",  "GoldenPinIndicator",  "MainEventIndicator", "WeeklyEventIndicator",
    "SideEventIndicator01", "SideEventIndicator02"};

const std::vector<int> kAllIds = {
    AssetIds::Star,         AssetIds::Coin,        AssetIds::Ticket,     AssetIds::NormalDice,
    AssetIds::GoldenDice,   AssetIds::GoldenPin,   UI_HUD::kMainEventId, UI_HUD::kWeeklyEventId,
    UI_HUD::kSideEvent01Id, UI_HUD::kSideEvent02Id};

// Members are declared in the order they depend on each other, and the HUD is taken down before
// the inventory and platform it was built on.
class UiHudTest : public ::testing::Test {
 protected:
  // The order matters: the platform is set first because the HUD is built from platform(), and the
  // inventory is loaded before the HUD so that balances can be looked up.
  UiHudTest() {
    engine::Services services;
    services.prefs = prefs.get();
    services.random = &random;
    setPlatform(services);
    inventory = std::make_unique<PlayerInventory>();
    inventory->LoadPlayerInventory();
    hud = std::make_unique<UI_HUD>(ShellContext{scene, loop, platform()},
                                   [this] { return tutorial; });
    // A HUD after a login that filled every badge; one without events is
    // tested on its own below.
    for (int badge : kBadgeIds) hud->SetBadgeEvent(badge, true);
  }
  static constexpr int kBadgeIds[] = {UI_HUD::kMainEventId, UI_HUD::kWeeklyEventId,
                                      UI_HUD::kSideEvent01Id, UI_HUD::kSideEvent02Id};
  ~UiHudTest() override {
    // Runs while prefs and random are still alive, as members are destroyed after this body.
    // Clearing the platform last keeps the next test from finding pointers to this fixture's
    // services.
    hud.reset();
    inventory.reset();
    setPlatform(engine::Services{});
  }

  void run(double seconds) { loop.runFor(seconds); }
  engine::Node& node(const std::string& name) {
    engine::Node* n = hud->layer().root().find(name);
    EXPECT_NE(n, nullptr) << name;
    return *n;
  }
  std::string amount(const std::string& name) { return node(name).find("Amount")->text()->text; }
  // The value of a label in Persian digits (۰ … ۹ are two bytes each in UTF-8).
  static int shownNumber(const std::string& text) {
    // Reads two bytes per digit and takes the second byte's distance from 0xB0. For "۴۲" the bytes
    // are DB B4 DB B2, giving 4 and then 4 * 10 + 2 = 42. The infinity sign fails the check, so
    // use this on numbers alone.
    int value = 0;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
      const auto lead = static_cast<unsigned char>(text[i]);
      const auto next = static_cast<unsigned char>(text[i + 1]);
      EXPECT_TRUE(lead == 0xDB && next >= 0xB0 && next <= 0xB9) << text;
      value = value * 10 + (next - 0xB0);
    }
    return value;
  }
  engine::Color amountColor(const std::string& name) { return node(name).find("Amount")->color(); }
  void setQuantity(int id, int quantity) {
    // Writes the inventory record directly instead of going through ItemManager, so the HUD starts
    // no count because of it.
    AssetFinder::FindPlayerItemByID(id)->Quantity = quantity;
  }
  int quantity(int id) { return AssetFinder::FindPlayerItemByID(id)->Quantity; }
  UI_Indicator& ind(int id) {
    UI_Indicator* i = hud->indicator(id);
    EXPECT_NE(i, nullptr) << id;
    return *i;
  }
  // Names of the indicators on screen.
  std::set<std::string> onScreen() {
    // Goes by the flag, which changes as soon as an indicator is told to show or hide, while the
    // plate may still be sliding.
    std::set<std::string> names;
    for (std::size_t i = 0; i < kAllIds.size(); ++i)
      if (ind(kAllIds[i]).indicatorIsOnScreen) names.insert(kAllNames[i]);
    return names;
  }
  // Goes by the nodes, which stay active until 0.2 s after the slide out. Right after a hide this
  // set can therefore still hold names that onScreen() has dropped.
  std::set<std::string> active() {
    std::set<std::string> names;
    for (const auto& name : kAllNames)
      if (node(name).activeSelf()) names.insert(name);
    return names;
  }
  int running() { return loop.routines().runningCount(); }
  int tweening() { return loop.tweens().activeCount(); }

  engine::SeededRandom random{11};
  std::unique_ptr<engine::PrefsStore> prefs = engine::makeMemoryPrefs();
  engine::Scene scene;
  // Holds pointers to the scene and the random source, so both are declared above it and outlive
  // it.
  engine::Loop loop{&scene, &random};
  std::unique_ptr<PlayerInventory> inventory;
  // The HUD gets a callback that returns this member, so a test can assign a new state between
  // calls and the next call works with it.
  TutorialState tutorial;  // the tutorial is over
  std::unique_ptr<UI_HUD> hud;
};

TEST_F(UiHudTest, BuildsItsCanvasLayerWithTenNamedIndicatorsHiddenAtStart) {
  engine::Layer* layer = scene.layer("HUD");
  ASSERT_EQ(layer, &hud->layer());
  EXPECT_EQ(layer->space(), engine::Space::Canvas);
  EXPECT_EQ(layer->sortingOrder(), sortingOrder(LayerOrder::Hud));
  for (std::size_t i = 0; i < kAllNames.size(); ++i) {
    SCOPED_TRACE(kAllNames[i]);
    engine::Node& n = node(kAllNames[i]);
    UI_Indicator& indicator = ind(kAllIds[i]);
    EXPECT_EQ(&indicator.node(), &n);
    EXPECT_EQ(indicator._amountText, n.find("Amount"));
    EXPECT_FALSE(n.activeSelf());
    EXPECT_FALSE(indicator.indicatorIsOnScreen);
    EXPECT_FLOAT_EQ(indicator.transitionDuration, 0.25f);
    EXPECT_EQ(n.position(), indicator.hiddenPosition());
    // The place it was built at is where it stands when shown, and where
    // flying rewards aim.
    EXPECT_EQ(hud->GetItemDestinationPosition(kAllIds[i]), indicator.onScreenPosition);
    const engine::Rect shown = engine::Rect::centered(indicator.onScreenPosition, n.size());
    const engine::Rect canvas =
        engine::Rect::centered({engine::kCanvasWidth / 2, engine::kCanvasHeight / 2},
                               {engine::kCanvasWidth, engine::kCanvasHeight});
    EXPECT_TRUE(canvas.contains(shown.min()) && canvas.contains(shown.max()));
    // Hidden means out of sight: the plate clears the canvas.
    const engine::Rect hidden = engine::Rect::centered(indicator.hiddenPosition(), n.size());
    // Clearing one edge is enough, since a plate leaves towards one side and may stay within the
    // canvas on the other axis.
    EXPECT_TRUE(hidden.max().x <= 0 || hidden.min().x >= engine::kCanvasWidth ||
                hidden.max().y <= 0 || hidden.min().y >= engine::kCanvasHeight);
  }
  EXPECT_FALSE(node("BlockLayer").activeSelf());
  // Persian order: the star is rightmost, the ticket leftmost.
  const Vec2 star = hud->GetItemDestinationPosition(AssetIds::Star);
  const Vec2 coin = hud->GetItemDestinationPosition(AssetIds::Coin);
  const Vec2 ticket = hud->GetItemDestinationPosition(AssetIds::Ticket);
  EXPECT_GT(star.x, coin.x);
  EXPECT_GT(coin.x, ticket.x);
  // Canvas y grows upwards: the top row lies above 90% of the height, the dice below 10%.
  EXPECT_GT(coin.y, engine::kCanvasHeight * 0.9f);
  EXPECT_LT(hud->GetItemDestinationPosition(AssetIds::NormalDice).y, engine::kCanvasHeight * 0.1f);
  EXPECT_GT(hud->GetItemDestinationPosition(UI_HUD::kMainEventId).x, engine::kCanvasWidth * 0.8f);
}

TEST_F(UiHudTest, HiddenPositionFollowsTheFadePointTable) {
  struct Case {
    FadePoint fadePoint;
    Vec2 hidden;
  };
  // From (200, 300) with multipliers 1.5 and 0.5: x' = 300, y' = 150.
  const Case cases[] = {
      {FadePoint::TOP_CENTER, {300, 250}},  {FadePoint::TOP_RIGHT, {400, 250}},
      {FadePoint::TOP_LEFT, {200, 250}},    {FadePoint::RIGHT_CENTER, {400, 150}},
      {FadePoint::RIGHT_TOP, {400, 250}},   {FadePoint::RIGHT_BOTTOM, {400, 50}},
      {FadePoint::LEFT_CENTER, {200, 150}}, {FadePoint::LEFT_TOP, {200, 250}},
      {FadePoint::LEFT_BOTTOM, {200, 50}},  {FadePoint::BOTTOM_CENTER, {300, 50}},
      {FadePoint::BOTTOM_RIGHT, {400, 50}}, {FadePoint::BOTTOM_LEFT, {200, 50}},
  };
  // A side shifts the multiplied position by 100: RIGHT adds to x, LEFT subtracts, TOP adds to y,
  // BOTTOM subtracts, and CENTER leaves its axis alone. TOP_RIGHT gives (300 + 100, 150 + 100) =
  // (400, 250).
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fadePoint));
    EXPECT_EQ(hiddenPositionOf({200, 300}, c.fadePoint, 1.5f, 0.5f), c.hidden);
  }
  // Pins the numeric value, so inserting or reordering enumerators breaks here rather than
  // silently changing stored or cast numbers.
  EXPECT_EQ(static_cast<int>(FadePoint::BOTTOM_LEFT), 11);
  // Default multipliers leave the on-screen position as it is.
  EXPECT_EQ(hiddenPositionOf({200, 300}, FadePoint::LEFT_CENTER, 1, 1), (Vec2{100, 300}));
}

TEST_F(UiHudTest, ShowWritesTheBalanceAndSlidesInHideSlidesOutThenDeactivates) {
  setQuantity(AssetIds::Coin, 42);
  UI_Indicator& coin = ind(AssetIds::Coin);
  hud->ShowIndicatorById(AssetIds::Coin);
  EXPECT_TRUE(coin.indicatorIsOnScreen);
  EXPECT_TRUE(coin.node().activeSelf());
  EXPECT_EQ(amount("CoinIndicator"), "۴۲");
  run(0.25);
  EXPECT_EQ(coin.node().position(), coin.onScreenPosition);

  hud->HideIndicatorById(AssetIds::Coin);
  EXPECT_FALSE(coin.indicatorIsOnScreen);
  run(0.25);
  EXPECT_EQ(coin.node().position(), coin.hiddenPosition());
  EXPECT_TRUE(coin.node().activeSelf());  // goes off 0.2 s after the slide
  // Brings the time since the hide to 0.5 s, past the 0.45 s at which the node goes inactive.
  run(0.25);
  EXPECT_FALSE(coin.node().activeSelf());
}

TEST_F(UiHudTest, ShowingAgainWhileSlidingOutKeepsItOnScreen) {
  hud->ShowTopIndicators();
  run(0.5);
  hud->HideTopIndicators();
  run(0.1);
  hud->ShowTopIndicators();
  // The interrupted hide would have switched the plates off 0.45 s after it began; running a full
  // second shows that showing again cancelled that.
  run(1);
  EXPECT_EQ(active(), (std::set<std::string>{"StarIndicator", "CoinIndicator", "TicketIndicator"}));
  EXPECT_EQ(ind(AssetIds::Star).node().position(), ind(AssetIds::Star).onScreenPosition);
}

TEST_F(UiHudTest, ShowingAnItemMissingFromTheInventoryLeavesItsText) {
  // Event badges have no inventory item: their text stays as it was.
  engine::Node& text = *node("MainEventIndicator").find("Amount");
  text.text()->text = "3";
  hud->ShowMainEvent();
  EXPECT_EQ(amount("MainEventIndicator"), "3");
  EXPECT_TRUE(ind(UI_HUD::kMainEventId).indicatorIsOnScreen);
}

TEST_F(UiHudTest, TopAndBottomIndicatorsFollowTheTutorialPhases) {
  struct Case {
    bool isTutorialPhase;
    int phase;
    std::set<std::string> top;
    std::set<std::string> bottom;
  };
  const std::string S = "StarIndicator", C = "CoinIndicator", T = "TicketIndicator";
  const std::string N = "NormalDiceIndicator", D = "GoldenDiceIndicator", P = "GoldenPinIndicator";
  // Phases count only while the tutorial is on. Coin and normal dice come at 2, star at 4, golden
  // pin at 8, golden dice at 9 and ticket at 11. The rows sit on both sides of these thresholds,
  // and the phase 1 row with the tutorial off shows that the number is then ignored.
  const Case cases[] = {
      {true, 1, {}, {}},
      {true, 2, {C}, {N}},
      {true, 3, {C}, {N}},
      {true, 4, {C, S}, {N}},
      {true, 7, {C, S}, {N}},
      {true, 8, {C, S}, {N, P}},
      {true, 9, {C, S}, {N, P, D}},
      {true, 10, {C, S}, {N, P, D}},
      {true, 11, {C, S, T}, {N, P, D}},
      {true, 15, {C, S, T}, {N, P, D}},
      {false, 1, {C, S, T}, {N, P, D}},
      {false, 15, {C, S, T}, {N, P, D}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.isTutorialPhase << " phase " << c.phase);
    tutorial = {c.isTutorialPhase, c.phase};
    hud->ShowTopIndicators();
    EXPECT_EQ(onScreen(), c.top);
    hud->ShowBottomIndicators();
    std::set<std::string> both = c.top;
    both.insert(c.bottom.begin(), c.bottom.end());
    EXPECT_EQ(onScreen(), both);
    // The block layer goes with the normal dice, so it is off in phase 1, where no bottom
    // indicator shows.
    EXPECT_EQ(node("BlockLayer").activeSelf(), c.bottom.count(N) == 1);
    hud->HideTopIndicators();
    EXPECT_EQ(onScreen(), c.bottom);
    hud->HideBottomIndicators();
    EXPECT_TRUE(onScreen().empty());
    EXPECT_FALSE(node("BlockLayer").activeSelf());
    // Lets the plates finish sliding and go inactive, so the next case starts from an empty
    // screen.
    run(0.5);
    EXPECT_TRUE(active().empty());
  }
}

TEST_F(UiHudTest, InitializeHudShowsTheTopOutsideTheTutorialAndTheSideMenuFromPhaseTwelve) {
  struct Case {
    bool isTutorialPhase;
    int phase;
    bool topShown;
    bool sideMenu;
  };
  const Case cases[] = {
      {false, 15, true, true},
      {true, 5, false, false},
      {true, 11, false, false},
      {true, 12, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.isTutorialPhase << " phase " << c.phase);
    tutorial = {c.isTutorialPhase, c.phase};
    int sideMenuShown = 0;
    // Captures this round's counter by reference, so it has to be set anew before InitializeHUD is
    // called in the next round.
    hud->onShowSideMenu = [&] { ++sideMenuShown; };
    // Start transparent, so the opacity check proves that InitializeHUD makes the layer visible.
    hud->layer().setOpacity(0);
    hud->InitializeHUD();
    EXPECT_FLOAT_EQ(hud->layer().opacity(), 1);
    // Phase 12 separates the two conditions: the side menu is asked for, yet the top row stays
    // away because the tutorial is still on.
    EXPECT_EQ(ind(AssetIds::Coin).indicatorIsOnScreen, c.topShown);
    EXPECT_EQ(sideMenuShown, c.sideMenu ? 1 : 0);
    hud->HideTopIndicators();
    run(0.5);
  }
}

TEST_F(UiHudTest, NormalDiceShowsInfinityUpToTutorialPhaseEleven) {
  setQuantity(AssetIds::NormalDice, 7);
  struct Case {
    int phase;
    std::string text;
  };
  // The boundary is between 11 and 12. The balance of 7 is the same throughout, so a change of
  // text comes from the phase alone.
  for (const Case& c : {Case{2, "∞"}, Case{11, "∞"}, Case{12, "۷"}, Case{15, "۷"}}) {
    SCOPED_TRACE(c.phase);
    tutorial = {true, c.phase};
    hud->ShowBottomIndicators();
    EXPECT_EQ(amount("NormalDiceIndicator"), c.text);
    hud->HideBottomIndicators();
    run(0.5);
  }
  // Whatever the balance: a roll's count keeps the sign, and other items count.
  tutorial = {true, 9};
  setQuantity(AssetIds::GoldenDice, 3);
  hud->ShowBottomIndicators();
  hud->DecreaseIndicatorById(AssetIds::NormalDice, 7, 6);
  hud->IncreaseIndicatorById(AssetIds::GoldenDice, 3, 4);
  // One second is past the golden dice's 0.75 s count but in the middle of the normal dice's 2 s
  // count. The later check comes after both, so neither a counting step nor the final value may
  // replace the sign.
  run(1);
  EXPECT_EQ(amount("NormalDiceIndicator"), "∞");
  EXPECT_EQ(amount("GoldenDiceIndicator"), "۴");
  run(1.5);
  EXPECT_EQ(amount("NormalDiceIndicator"), "∞");
}

TEST_F(UiHudTest, CountUpWhileHiddenSlidesInCountsGreenAndSlidesOutThreeSecondsLater) {
  setQuantity(AssetIds::Coin, 10);
  UI_Indicator& coin = ind(AssetIds::Coin);
  hud->IncreaseIndicatorById(AssetIds::Coin, 10, 25);
  EXPECT_TRUE(coin.node().activeSelf());
  EXPECT_TRUE(coin.indicatorIsOnScreen);
  EXPECT_EQ(amount("CoinIndicator"), "۱۰");
  run(0.25);
  EXPECT_EQ(coin.node().position(), coin.onScreenPosition);
  EXPECT_EQ(amountColor("CoinIndicator"), UI_Indicator::kIncreaseColor);

  // Whole numbers, rising, green while counting.
  std::vector<int> seen;
  // At sixty frames a second, forty frames last about 0.67 s, which keeps all samples inside the
  // 0.75 s count and lets the last one come close to 25 without reaching it.
  for (int frame = 0; frame < 40; ++frame) {
    loop.runFrames(1);
    seen.push_back(shownNumber(amount("CoinIndicator")));
    EXPECT_EQ(amountColor("CoinIndicator"), UI_Indicator::kIncreaseColor);
  }
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GT(seen.front(), 9);
  EXPECT_LT(seen.back(), 25);
  EXPECT_GT(seen.back(), 20);
  run(0.1);  // 0.75 s of counting are over
  EXPECT_EQ(amount("CoinIndicator"), "۲۵");
  run(0.3);
  EXPECT_EQ(amountColor("CoinIndicator"), engine::Color::white());

  // 3 s after the count it leaves again.
  run(2.6);
  // Counted from the call, the slide ends at 0.25 s, the count at 1 s and the wait at 4 s. This
  // check falls at about 3.9 s, the next at about 4.1 s, so the two close in on the moment of
  // leaving.
  EXPECT_TRUE(coin.indicatorIsOnScreen);
  EXPECT_EQ(coin.node().position(), coin.onScreenPosition);
  run(0.2);
  EXPECT_FALSE(coin.indicatorIsOnScreen);
  run(0.5);
  EXPECT_FALSE(coin.node().activeSelf());
  EXPECT_EQ(coin.node().position(), coin.hiddenPosition());
  EXPECT_EQ(amount("CoinIndicator"), "۲۵");
  // A finished visit must leave nothing behind: a leftover routine could hide the indicator after
  // someone shows it again.
  EXPECT_EQ(running(), 0);
  EXPECT_EQ(tweening(), 0);
}

TEST_F(UiHudTest, CountDownFadesToYellowCountsTwoSecondsAndStaysWhenItWasShown) {
  setQuantity(AssetIds::Coin, 25);
  UI_Indicator& coin = ind(AssetIds::Coin);
  hud->ShowTopIndicators();
  run(0.5);
  hud->DecreaseIndicatorById(AssetIds::Coin, 25, 20);
  run(0.3);
  const engine::Color yellow = amountColor("CoinIndicator");
  EXPECT_NEAR(yellow.r, UI_Indicator::kDecreaseColor.r, kTol);
  EXPECT_NEAR(yellow.g, UI_Indicator::kDecreaseColor.g, kTol);
  EXPECT_NEAR(yellow.b, UI_Indicator::kDecreaseColor.b, kTol);
  run(0.7);
  // One second into a 2 s count from 25 to 20, the number has to lie strictly between the two.
  const int midway = shownNumber(amount("CoinIndicator"));
  EXPECT_GT(midway, 20);
  EXPECT_LT(midway, 25);
  run(1.1);
  EXPECT_EQ(amount("CoinIndicator"), "۲۰");
  run(0.3);
  EXPECT_EQ(amountColor("CoinIndicator"), engine::Color::white());
  // Longer than the 3 s wait after a count. That wait applies to indicators the count itself
  // brought in, and this one was already there.
  run(5);
  EXPECT_TRUE(coin.indicatorIsOnScreen);
  EXPECT_TRUE(coin.node().activeSelf());
}

TEST_F(UiHudTest, ACountOverAPopupStaysWhenTheIndicatorWasOnScreenBeforeThePopup) {
  for (const bool shownBefore : {true, false}) {
    SCOPED_TRACE(shownBefore);
    UI_Indicator& coin = ind(AssetIds::Coin);
    if (shownBefore) hud->ShowTopIndicators();
    run(0.5);
    // Hiding for a popup stores whether the indicator was on screen. The count that follows reads
    // that memory to decide between staying and leaving, since at that moment the plate is hidden
    // in both rounds.
    hud->HideIndicatorsForPopup();
    run(0.5);
    EXPECT_FALSE(coin.node().activeSelf());
    hud->IncreaseIndicatorById(AssetIds::Coin, 0, 30);
    // A count begun while hidden needs 0.25 + 0.75 + 3 s until it leaves and 0.45 s more to go
    // inactive, 4.45 s in all.
    run(5);
    EXPECT_EQ(coin.indicatorIsOnScreen, shownBefore);
    EXPECT_EQ(amount("CoinIndicator"), "۳۰");
    hud->HideTopIndicators();
    // Clears the popup's memory, so the second round really starts as not shown before.
    coin.onScreenStat = false;
    run(0.5);
  }
}

TEST_F(UiHudTest, APopupsMemoryEndsWhenTheIndicatorIsSentAwayOnPurpose) {
  UI_Indicator& dice = ind(AssetIds::NormalDice);
  hud->ShowBottomIndicators();
  run(0.5);
  hud->HideIndicatorsForPopup();
  hud->BackIndicatorsToPreviousStat();
  run(0.5);
  hud->HideBottomIndicators();  // a mini-game starts
  // Hiding on purpose has to clear the memory as well as the flag. If it stayed set, the prize
  // count below would take the dice for shown and leave them over the mini-game.
  EXPECT_FALSE(dice.onScreenStat);
  run(0.5);
  // A prize over the board shows the dice for a moment only.
  hud->IncreaseIndicatorById(AssetIds::NormalDice, 2, 3);
  run(5);
  EXPECT_FALSE(dice.indicatorIsOnScreen);
  EXPECT_FALSE(dice.node().activeSelf());
}

TEST_F(UiHudTest, ShowingACountedIndicatorOnPurposeCancelsItsHidingAgain) {
  UI_Indicator& coin = ind(AssetIds::Coin);
  hud->IncreaseIndicatorById(AssetIds::Coin, 0, 5);
  run(2);
  hud->ShowTopIndicators();  // the main menu came up meanwhile
  // Ends 6 s after the count began, well past the 4 s mark at which it would have hidden the
  // indicator.
  run(4);
  EXPECT_TRUE(coin.indicatorIsOnScreen);
  EXPECT_TRUE(coin.node().activeSelf());
}

TEST_F(UiHudTest, CountsRunSideBySideAndTheLaterFinishingOneLeavesItsValue) {
  UI_Indicator& coin = ind(AssetIds::Coin);
  hud->DecreaseIndicatorById(AssetIds::Coin, 50, 40);  // ends at 2.25 s
  run(0.5);
  hud->IncreaseIndicatorById(AssetIds::Coin, 40, 45);  // ends at 1.25 s
  // Now at 1.5 s: the increase has finished while the decrease still has 0.75 s to go and keeps
  // writing its own numbers.
  run(1);
  EXPECT_LT(shownNumber(amount("CoinIndicator")), 50);
  run(1);
  // The decrease finishes last, so its 40 replaces the 45 that the increase left.
  EXPECT_EQ(amount("CoinIndicator"), "۴۰");
  // The later count hides the visit once, 3 s after its own end.
  run(2.5);
  // Now at 5 s. The hiding belongs to the count that was started later: 1.25 + 3 = 4.25 s. Waiting
  // on the decrease instead would give 2.25 + 3 = 5.25 s, and this check would fail.
  EXPECT_FALSE(coin.indicatorIsOnScreen);
  run(0.5);
  EXPECT_FALSE(coin.node().activeSelf());
}

TEST_F(UiHudTest, PopupHidesAllTenAndBringsBackExactlyThoseThatWereShown) {
  hud->ShowTopIndicators();
  hud->ShowIndicatorById(AssetIds::NormalDice);
  hud->ShowWeeklyEvent();
  hud->ShowSideEvent02();
  run(0.5);
  // Its node is still active and sliding when the popup comes, so the popup must remember the flag
  // and not the node's state.
  hud->HideSideEvent02();  // leaving: not on screen any more
  run(0.1);
  const std::set<std::string> shown = {"StarIndicator", "CoinIndicator", "TicketIndicator",
                                       "NormalDiceIndicator", "WeeklyEventIndicator"};
  EXPECT_EQ(onScreen(), shown);

  hud->HideIndicatorsForPopup();
  EXPECT_TRUE(onScreen().empty());
  EXPECT_FALSE(node("BlockLayer").activeSelf());
  run(0.5);
  EXPECT_TRUE(active().empty());
  // All ten are checked, so an indicator that was off screen must not be remembered as shown
  // either.
  for (std::size_t i = 0; i < kAllIds.size(); ++i)
    EXPECT_EQ(ind(kAllIds[i]).onScreenStat, shown.count(kAllNames[i]) == 1) << kAllNames[i];

  hud->BackIndicatorsToPreviousStat();
  EXPECT_EQ(onScreen(), shown);
  EXPECT_TRUE(node("BlockLayer").activeSelf());
  run(1);
  EXPECT_EQ(active(), shown);
  for (std::size_t i = 0; i < kAllIds.size(); ++i) {
    if (shown.count(kAllNames[i]) == 0) continue;
    EXPECT_EQ(ind(kAllIds[i]).node().position(), ind(kAllIds[i]).onScreenPosition);
  }
}

TEST_F(UiHudTest, EventBadgesShowAndHideOneByOneOrAllFour) {
  const std::set<std::string> all = {"MainEventIndicator", "WeeklyEventIndicator",
                                     "SideEventIndicator01", "SideEventIndicator02"};
  hud->ShowAllEvents();
  EXPECT_EQ(onScreen(), all);
  hud->HideWeeklyEvent();
  hud->HideSideEvent01();
  EXPECT_EQ(onScreen(), (std::set<std::string>{"MainEventIndicator", "SideEventIndicator02"}));
  hud->HideAllEvents();
  EXPECT_TRUE(onScreen().empty());
  hud->ShowWeeklyEvent();
  hud->ShowSideEvent01();
  EXPECT_EQ(onScreen(), (std::set<std::string>{"WeeklyEventIndicator", "SideEventIndicator01"}));
  hud->HideMainEvent();
  hud->HideSideEvent02();
  hud->ShowMainEvent();
  hud->ShowSideEvent02();
  EXPECT_EQ(onScreen(), all);
  // Badges leave the block layer alone, even with all four on screen.
  EXPECT_FALSE(node("BlockLayer").activeSelf());
}

// A badge stands for an event the server gave: without one it stays off
// screen whatever shows it (a bare plate has nothing to open), and taking its
// event away puts it off screen and out of what a popup brings back.
TEST_F(UiHudTest, ABadgeWithoutAnEventIsNeverShown) {
  // Undoes the fixture's setup, which gives all four badges an event.
  for (int badge : kBadgeIds) hud->SetBadgeEvent(badge, false);
  hud->ShowAllEvents();
  hud->ShowMainEvent();
  hud->ShowWeeklyEvent();
  hud->ShowSideEvent01();
  hud->ShowSideEvent02();
  run(1);
  EXPECT_TRUE(onScreen().empty());
  for (int badge : kBadgeIds) EXPECT_FALSE(ind(badge).node().activeSelf()) << badge;

  hud->SetBadgeEvent(UI_HUD::kMainEventId, true);
  hud->ShowAllEvents();
  EXPECT_EQ(onScreen(), (std::set<std::string>{"MainEventIndicator"}));
  EXPECT_TRUE(hud->BadgeHasEvent(UI_HUD::kMainEventId));
  EXPECT_FALSE(hud->BadgeHasEvent(UI_HUD::kSideEvent02Id));

  hud->HideIndicatorsForPopup();
  // The event is taken away while the popup is open, so the badge is already hidden. What has to
  // go is the popup's memory of it, or going back would show a badge without an event.
  hud->SetBadgeEvent(UI_HUD::kMainEventId, false);
  hud->BackIndicatorsToPreviousStat();
  run(1);
  EXPECT_TRUE(onScreen().empty());
  // Not a badge: nothing changes.
  hud->SetBadgeEvent(AssetIds::Coin, false);
  hud->ShowIndicatorById(AssetIds::Coin);
  EXPECT_EQ(onScreen(), (std::set<std::string>{"CoinIndicator"}));
}

TEST_F(UiHudTest, BlockLayerFollowsTheNormalDiceIndicator) {
  engine::Node& block = node("BlockLayer");
  // Under the bottom plates, covering the bottom strip.
  EXPECT_EQ(block.siblingIndex(), 0);
  for (const int id : {AssetIds::NormalDice, AssetIds::GoldenDice, AssetIds::GoldenPin})
    EXPECT_TRUE(block.hitShapeContains(ind(id).onScreenPosition));
  EXPECT_TRUE(block.hitShapeContains({5, 5}));
  EXPECT_TRUE(block.hitShapeContains({engine::kCanvasWidth - 5, 5}));
  EXPECT_FALSE(block.hitShapeContains({540, 960}));

  struct Step {
    const char* what;
    std::function<void()> act;
    bool active;
  };
  // The steps build on one another and run in this order. Hiding the golden dice alone keeps the
  // block, which shows that the normal dice decide it and not the bottom row as a whole.
  const Step steps[] = {
      {"show bottom", [&] { hud->ShowBottomIndicators(); }, true},
      {"popup", [&] { hud->HideIndicatorsForPopup(); }, false},
      {"back", [&] { hud->BackIndicatorsToPreviousStat(); }, true},
      {"hide golden dice", [&] { hud->HideIndicatorById(AssetIds::GoldenDice); }, true},
      {"hide normal dice", [&] { hud->HideIndicatorById(AssetIds::NormalDice); }, false},
      {"show normal dice", [&] { hud->ShowIndicatorById(AssetIds::NormalDice); }, true},
      {"hide bottom", [&] { hud->HideBottomIndicators(); }, false},
      {"count while hidden", [&] { hud->IncreaseIndicatorById(AssetIds::NormalDice, 1, 6); }, true},
      {"count ended 3 s ago", [&] { run(4.5); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    // Checked at once and again 0.5 s later: the block switches together with the call, without
    // waiting for the slide, and nothing delayed turns it back. Its raycast setting stays on
    // throughout; switching the node is what lets touches through.
    EXPECT_EQ(block.activeSelf(), step.active);
    EXPECT_TRUE(block.raycast());
    run(0.5);
    EXPECT_EQ(block.activeSelf(), step.active);
  }
}

TEST_F(UiHudTest, AnUnknownIdDoesNothingAndHasNoDestination) {
  for (const int id : {999, 0, AssetIds::TotalRolledDice, AssetIds::WoodenChest}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(hud->indicator(id), nullptr);
    // A position of (0, -1) means that the id has no indicator, so callers can tell it from a real
    // destination.
    EXPECT_EQ(hud->GetItemDestinationPosition(id), (Vec2{0, -1}));
    hud->ShowIndicatorById(id);
    hud->IncreaseIndicatorById(id, 1, 5);
    hud->DecreaseIndicatorById(id, 5, 1);
    // The counts must stop at the lookup. Starting a routine or tween for an id without an
    // indicator would show up in the totals below.
    EXPECT_TRUE(onScreen().empty());
    EXPECT_EQ(running(), 0);
    EXPECT_EQ(tweening(), 0);
    hud->HideIndicatorById(id);
    EXPECT_EQ(tweening(), 0);
  }
}

TEST_F(UiHudTest, ItemManagerReachesTheHudWhileItLivesAndNotAfter) {
  EXPECT_EQ(currentHud(), hud.get());
  setQuantity(AssetIds::Coin, 10);
  const GameAssetData::GameAsset coinAsset =
      AssetFinder::FindPlayerItemByID(AssetIds::Coin)->PlayerAsset;
  ItemManager::Increase(coinAsset, 15, "Map");
  EXPECT_TRUE(ind(AssetIds::Coin).indicatorIsOnScreen);
  EXPECT_EQ(amount("CoinIndicator"), "۱۰");  // counts from the previous balance
  // Enough for the 0.25 s slide and the 0.75 s count.
  run(1.1);
  EXPECT_EQ(amount("CoinIndicator"), "۲۵");
  EXPECT_EQ(quantity(AssetIds::Coin), 25);

  hud.reset();
  // The HUD's registration ends with the HUD, so the later item changes find none and just update
  // the balance: 25 + 5 - 2 = 28.
  EXPECT_EQ(currentHud(), nullptr);
  EXPECT_EQ(scene.layer("HUD"), nullptr);
  ItemManager::Increase(coinAsset, 5, "Map");
  ItemManager::Decrease(coinAsset, 2, "Map");
  EXPECT_EQ(quantity(AssetIds::Coin), 28);
  EXPECT_EQ(running(), 0);
  run(1);
}

TEST_F(UiHudTest, DestroyingTheHudMidCountLeavesNoRoutineOrTween) {
  hud->ShowTopIndicators();
  hud->IncreaseIndicatorById(AssetIds::Coin, 10, 25);
  hud->DecreaseIndicatorById(AssetIds::NormalDice, 9, 8);  // still sliding in
  hud->HideIndicatorById(AssetIds::Star);
  // Catches several kinds of work halfway: the coin's 0.75 s count, the dice past their slide and
  // counting, and the star slid out but waiting to go inactive. The two checks below confirm that
  // something is pending before the HUD goes.
  run(0.4);
  EXPECT_GT(running(), 0);
  EXPECT_GT(tweening(), 0);
  hud.reset();
  EXPECT_EQ(running(), 0);
  EXPECT_EQ(tweening(), 0);
  // Gives anything that escaped the cleanup time to run against the destroyed HUD.
  run(5);
  EXPECT_EQ(running(), 0);
  EXPECT_EQ(tweening(), 0);
}

TEST(HudRegistrationTest, TheNewestRegistrationIsCurrentAndEachUndoesOnlyItself) {
  // Its methods do nothing because the test compares addresses alone. Both objects are declared
  // outside the blocks, so they outlive their registrations.
  struct Silent final : HudIndicators {
    void IncreaseIndicatorById(int, int, int) override {}
    void DecreaseIndicatorById(int, int, int) override {}
  } first, second;
  // Also relies on earlier tests in the same process having released their HUDs.
  EXPECT_EQ(currentHud(), nullptr);
  {
    HudRegistration a = registerHud(first);
    {
      HudRegistration b = registerHud(second);
      EXPECT_EQ(currentHud(), &second);
      // Moving hands the registration over: resetting the new handle withdraws the first HUD,
      // while the second, registered later, stays current.
      HudRegistration moved = std::move(a);
      EXPECT_FALSE(a.active());  // NOLINT: checking the moved-from handle
      moved.reset();
      EXPECT_EQ(currentHud(), &second);
      // Registering again makes the first HUD the newest. Its handle lives in the outer block, so
      // when the inner block ends and the second registration goes, the first remains current.
      a = registerHud(first);
      EXPECT_EQ(currentHud(), &first);
    }
    EXPECT_EQ(currentHud(), &first);
  }
  EXPECT_EQ(currentHud(), nullptr);
}

}  // namespace
}  // namespace kalvor
