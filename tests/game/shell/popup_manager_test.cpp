/*
 * Runs the whole game through a driver and checks how popups share one background, one stack of
 * places and the HUD's indicators. Opening a popup hides the indicators, and closing the last one
 * brings back those that belong to the current screen. Two recording views take the place of the
 * collection and enter puzzle popups. Time is simulated, so a test can stop just before and just
 * after a wait ends. Tests start on the main menu and call onMap first when they need the map.
 */
#include "game/shell/popup_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/flow_interfaces.h"
#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/shell/ui_hud.h"
#include "game/testing/flow_stand_ins.h"
#include "game/testing/game_driver.h"

namespace kalvor {
namespace {

// Stand-ins for the popups the palace and the puzzles build.
struct CollectView : ItemCollectPopupView {
  std::vector<std::string> sources;
  void ShowRewardsToPlayer(RewardBatch, std::string source) override { sources.push_back(source); }
};
struct EnterView : EnterPuzzlePopupView {
  int shown = 0;
  void ShowEnterPuzzleMenu(LoadedPoint) override { ++shown; }
};

class PopupManagerTest : public ::testing::Test {
 protected:
  // The intro is marked as played before the driver is made, so that the start leads to the main
  // menu without it. The map and both views are handed over before the start is driven on, so they
  // are in place for every test.
  void SetUp() override {
    services.storePastTheIntro();
    driver = std::make_unique<GameDriver>(services);
    map.levelManager = &game().levelManager();
    game().references().mapController = &map;
    popups().SetItemCollectPopup(&collect);
    popups().SetEnterPuzzlePopup(&enter);
    ASSERT_TRUE(driver->reachMainMenu());
  }
  // Leaves the game on the map with no fade running; the further half second lets the HUD settle
  // before a test compares what is on screen.
  void onMap() {
    game().levelManager().LoadMapScene();
    ASSERT_TRUE(driver->runUntil([this] { return game().levelManager().fadesRunning() == 0; }));
    driver->tick(0.5);
  }
  // Goes through the ten ids in a fixed order, so that two results can be compared directly; the
  // order says nothing about places on the screen.
  std::vector<int> onScreen() {
    std::vector<int> ids;
    for (int id : {AssetIds::Star, AssetIds::Coin, AssetIds::Ticket, AssetIds::NormalDice,
                   AssetIds::GoldenDice, AssetIds::GoldenPin, UI_HUD::kMainEventId,
                   UI_HUD::kWeeklyEventId, UI_HUD::kSideEvent01Id, UI_HUD::kSideEvent02Id})
      if (hud().indicator(id)->indicatorIsOnScreen) ids.push_back(id);
    return ids;
  }
  Game& game() { return driver->game(); }
  PopupManager& popups() { return game().popupManager(); }
  UI_HUD& hud() { return game().hud(); }

  TestServices services;
  std::unique_ptr<GameDriver> driver;
  MapStandIn map;
  CollectView collect;
  EnterView enter;
};

TEST_F(PopupManagerTest, TheCollectionHidesEveryIndicatorAndTheMapGetsThemBack) {
  onMap();
  const std::vector<int> before = onScreen();
  ASSERT_EQ(before.size(), 6u) << "the rows of the map; its badges stay with the menu";
  popups().ShowCollectItemPopup({}, "Map");
  EXPECT_TRUE(popups().IsAnyPopupActive());
  EXPECT_EQ(collect.sources, (std::vector<std::string>{"Map"}));
  // Two flags are at work: indicatorIsOnScreen tells what shows now, onScreenStat what is to come
  // back. Hiding for a popup clears the first and must leave the second.
  EXPECT_TRUE(onScreen().empty());
  // What the popups remembered survives: the machine panel brings back exactly those.
  for (int id : before) EXPECT_TRUE(hud().indicator(id)->onScreenStat) << id;

  popups().HideCollectItemPopup();
  // Just short of the background's wait. With the next tick it comes to 0.85 s, which leaves 0.35
  // s for the background to go and the indicators to return.
  driver->tick(0.45);
  EXPECT_TRUE(popups().IsAnyPopupActive()) << "the background waits 0.5 s";
  driver->tick(0.4);
  EXPECT_FALSE(popups().IsAnyPopupActive());
  EXPECT_EQ(onScreen(), before);
}

// What a popup remembered on the map does not follow the player: brought
// back on the main menu it is the menu's top row only, and a dice count
// there slides the indicator out again.
TEST_F(PopupManagerTest, IndicatorsRememberedOnTheMapComeBackOnlyWhereTheyBelong) {
  onMap();
  hud().HideIndicatorsForPopup();
  ASSERT_TRUE(hud().indicator(AssetIds::NormalDice)->onScreenStat);
  game().levelManager().LoadMainMenu();
  ASSERT_TRUE(driver->runUntil([this] {
    return game().levelManager().loadingState() == LoadingState::MainMenuLoaded &&
           game().levelManager().fadesRunning() == 0;
  }));
  const std::vector<int> top{AssetIds::Star, AssetIds::Coin, AssetIds::Ticket};
  // The dice is still marked from the map when this second hide comes. Of the six indicators shown
  // there, only the three of the top row may come back here.
  hud().HideIndicatorsForPopup();
  hud().BackIndicatorsToPreviousStat();
  driver->tick(1);
  EXPECT_EQ(onScreen(), top);
  EXPECT_FALSE(hud().blockLayer().activeSelf());

  const int dice = AssetFinder::FindPlayerItemByName(TagsAndPrefs::NormalDice)->Quantity;
  hud().HideIndicatorsForPopup();
  hud().BackIndicatorsToPreviousStat();
  hud().IncreaseIndicatorById(AssetIds::NormalDice, dice, dice + 5);
  driver->tick(0.5);
  EXPECT_TRUE(hud().indicator(AssetIds::NormalDice)->indicatorIsOnScreen) << "shown for its count";
  // At 0.5 s the dice is in; by 5.5 s it must have left by itself, as the test calls no hide for
  // it.
  driver->tick(5);
  EXPECT_EQ(onScreen(), top);
}

TEST_F(PopupManagerTest, OnTheMainMenuAClosedPopupBringsTheEventBadgesBack) {
  // A login that gave an event for every badge.
  for (int badge : {UI_HUD::kMainEventId, UI_HUD::kWeeklyEventId, UI_HUD::kSideEvent01Id,
                    UI_HUD::kSideEvent02Id})
    hud().SetBadgeEvent(badge, true);
  // Each of the four badges has been given an event by now; with the three indicators of the top
  // row that makes the seven expected below.
  hud().ShowAllEvents();
  driver->tick(0.5);
  const std::vector<int> before = onScreen();
  ASSERT_EQ(before.size(), 7u) << "the top row and the menu's four badges";
  // Two popups one after the other, as the login's messages and the machine come.
  for (int round = 0; round < 2; ++round) {
    // The second round would fail if the first had stored the hidden indicators as the state to
    // bring back.
    popups().ShowCollectItemPopup({}, "MagicMachine");
    driver->tick(1.2);
    EXPECT_TRUE(onScreen().empty());
    popups().HideCollectItemPopup();
    driver->tick(1.2);
    EXPECT_FALSE(popups().IsAnyPopupActive());
    EXPECT_EQ(onScreen(), before) << round;
  }
}

TEST_F(PopupManagerTest, TheEnterPuzzlePopupComesHalfASecondAfterItsBackground) {
  onMap();
  popups().ShowEnterPuzzlePopup(map.CurrentPoint());
  EXPECT_TRUE(popups().IsAnyPopupActive());
  // The background counts as an active popup at once, while the view still waits: at 0.45 s it has
  // not been called, at 0.55 s it has.
  driver->tick(0.45);
  EXPECT_EQ(enter.shown, 0);
  driver->tick(0.1);
  EXPECT_EQ(enter.shown, 1);
  popups().HideEnterPuzzlePopup();
  // Unlike the collection's, this background goes without waiting half a second first, so 0.4 s is
  // enough.
  driver->tick(0.4);
  EXPECT_FALSE(popups().IsAnyPopupActive());
  EXPECT_TRUE(hud().indicator(AssetIds::NormalDice)->indicatorIsOnScreen);
}

TEST_F(PopupManagerTest, AHideDuringTheBackgroundsWaitCallsItAllOff) {
  onMap();
  popups().ShowEnterPuzzlePopup(map.CurrentPoint());
  // Still inside the wait: the hide has to stop the show that is due at 0.5 s, or the view would
  // come up after its background had gone. The two seconds below go well past that moment.
  driver->tick(0.1);
  popups().HideEnterPuzzlePopup();
  driver->tick(2);
  EXPECT_FALSE(popups().IsAnyPopupActive());
  EXPECT_EQ(enter.shown, 0);
  EXPECT_FLOAT_EQ(driver->find("#TransparentBlackBackground")->alpha(), 0.f);
  EXPECT_EQ(onScreen().size(), 6u) << "nothing was hidden for a popup that never came";
}

TEST_F(PopupManagerTest, TheUnfinishedLevelGivesUpAtOnceWithoutATicket) {
  auto* ticket = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Ticket);
  ticket->Quantity = 0;
  popups().ShowUnfinishedLevelPopup();
  EXPECT_FALSE(popups().IsAnyPopupActive());
  EXPECT_FALSE(driver->find("#UnfinishedLevelPopup")->activeSelf());
  // With a single ticket the same call opens the panel, so the limit lies between none and one.
  ItemManager::Increase(ticket->PlayerAsset, 1, ItemManager::kTestSource);
  popups().ShowUnfinishedLevelPopup();
  EXPECT_TRUE(popups().IsOpen(popups().unfinishedLevelPopup()));
}

TEST_F(PopupManagerTest, TheRaisedPanelsLiftThePopupLayer) {
  EXPECT_EQ(popups().layer().sortingOrder(), 11);
  popups().SetRaised(true);
  EXPECT_EQ(popups().layer().sortingOrder(), 14);
  popups().SetRaised(false);
  // Lowering has to give back exactly 11, or each raise would leave the layer higher than before.
  EXPECT_EQ(popups().layer().sortingOrder(), 11);
}

TEST_F(PopupManagerTest, PopupsOfMissingScreensOpenNothing) {
  // Null is allowed for a view. The show must then stop before it brings up the background,
  // because no popup would be there to take it away again.
  popups().SetItemCollectPopup(nullptr);
  popups().SetEnterPuzzlePopup(nullptr);
  popups().SetVictoryPopup(nullptr);
  popups().ShowCollectItemPopup({}, "Map");
  popups().ShowEnterPuzzlePopup({});
  popups().ShowVictoryPopup(1, 0, 1);
  driver->tick(1);
  EXPECT_FALSE(popups().IsAnyPopupActive());
}

// The stack: two panels over each other, then a popup of several panels.
TEST_F(PopupManagerTest, TheStackHoldsTheBackgroundAndGivesTheBackKeyToTheTopPanel) {
  onMap();
  std::vector<std::string> backs;
  PopupManager::Panel& below = popups().AddPanel("StackBelow", {600, 600});
  PopupManager::Panel& above = popups().AddPanel("StackAbove", {400, 400});
  // The handlers only record the key and pop nothing, so both panels stay open until the test pops
  // them itself.
  below.onBack = [&] { backs.push_back("below"); };
  above.onBack = [&] { backs.push_back("above"); };
  popups().Push(below);
  popups().Push(above);
  EXPECT_EQ(popups().depth(), 2u);
  driver->back();
  EXPECT_EQ(backs, (std::vector<std::string>{"above"}));
  // The top panel goes: the one below keeps the background and takes the key.
  popups().Pop(above);
  driver->tick(1);
  EXPECT_EQ(popups().depth(), 1u);
  EXPECT_TRUE(popups().IsAnyPopupActive());
  EXPECT_TRUE(popups().IsOpen(below));
  EXPECT_TRUE(onScreen().empty()) << "the indicators wait for the last popup";
  driver->back();
  EXPECT_EQ(backs, (std::vector<std::string>{"above", "below"}));
  // The last one takes the background away and the map's indicators come back.
  popups().Pop(below);
  // The place is given up within the call itself; the background and the indicators are given 0.4
  // s before they are checked.
  EXPECT_EQ(popups().depth(), 0u);
  driver->tick(0.4);
  EXPECT_FALSE(popups().IsAnyPopupActive());
  EXPECT_EQ(onScreen().size(), 6u);
  // A pop of a panel that is not open changes nothing.
  popups().Pop(below);
  EXPECT_EQ(popups().depth(), 0u);
}

TEST_F(PopupManagerTest, APopupOfSeveralPanelsHoldsOnePlaceWhileItSwitchesAndWaits) {
  PopupManager::Panel& first = popups().AddPanel("GroupFirst", {600, 600});
  PopupManager::Panel& second = popups().AddPanel("GroupSecond", {600, 600});
  int secondBacks = 0;
  second.onBack = [&] { ++secondBacks; };
  {
    // The group ends with this block, after its Release: its destructor then finds nothing left to
    // give back, and the checks below must still hold.
    PopupManager::PanelGroup group(popups());
    group.Add(first);
    group.Add(second);
    group.Show(first);
    group.Show(second);
    // Two shows but one place: within a group the second panel takes over from the first instead
    // of lying on top of it, so the depth is 1 and not 2.
    EXPECT_EQ(popups().depth(), 1u);
    driver->tick(0.5);
    EXPECT_FALSE(driver->find("#GroupFirst")->activeSelf());
    EXPECT_TRUE(popups().IsOpen(second));
    driver->back();
    EXPECT_EQ(secondBacks, 1);
    // Waiting for a reply: no panel, the background stays.
    group.HideShown();
    // A second is far longer than the background needs to go, so it stays only because the group
    // keeps its place without a panel. A pop and a new push would let it fade in between.
    driver->tick(1);
    EXPECT_TRUE(popups().IsAnyPopupActive());
    EXPECT_EQ(group.shown(), nullptr);
    group.Show(first);
    // The popup goes: its panels go with it, and the background.
    group.Release();
    EXPECT_EQ(popups().depth(), 0u);
    // A released panel is destroyed, not just switched off as this one was after the change to the
    // second.
    EXPECT_EQ(driver->find("#GroupFirst"), nullptr);
  }
  driver->tick(0.4);
  EXPECT_FALSE(popups().IsAnyPopupActive());
}

TEST_F(PopupManagerTest, HidingTheBackgroundEmptiesTheStack) {
  popups().ShowExitGamePopup();
  // The bare background takes a place of its own on the stack, above the exit popup's, which makes
  // two.
  popups().ShowTransparentBackground(0);
  EXPECT_EQ(popups().depth(), 2u);
  // One call clears both places, where Pop gives up only the place of the panel it is given.
  popups().HideTransparentBackground();
  EXPECT_EQ(popups().depth(), 0u);
  driver->tick(0.4);
  EXPECT_FALSE(popups().IsAnyPopupActive());
  // The exit popup's own hide finds its place gone and still closes it.
  popups().HideExitGamePopup();
  driver->tick(1);
  EXPECT_FALSE(driver->find("#ExitGamePopup")->activeSelf());
  EXPECT_FALSE(popups().IsAnyPopupActive());
}

}  // namespace
}  // namespace kalvor
