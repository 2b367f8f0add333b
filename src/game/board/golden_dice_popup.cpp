/*
 * Lets the player pick one die face and pay for it with a golden die or coins. Opening the panel
 * clears the last choice and shows the one button that fits the player's stock; SelectDice then
 * keeps dices and selectedNumbers in step, both empty or both holding one entry. RollButton and
 * RollByTicket open a PlayStep around StartRoll, so the payment and the walk recorded by the dice
 * controller stand or fall together. While Tutorial8 holds, only face 6 can be picked and the
 * panel does not close before that.
 */
#include "game/board/golden_dice_popup.h"

#include <string>

#include "engine/analytics.h"
#include "game/board/coin_refill_popup.h"
#include "game/board/dice_controller.h"
#include "game/board/map_controller.h"
#include "game/board/offer_panel.h"
#include "game/core/analytics_ids.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/play_step.h"
#include "game/shell/ui_hud.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {

namespace {

constexpr engine::Vec2 kFaceSize{180, 180};
constexpr float kFacesY = 80;
constexpr float kFaceStep = 230;
constexpr float kButtonY = -260;
constexpr std::string_view kSelectMessage = "Show Notification Select 3 Dice to roll";

void log(std::string_view text) { HandyLogger::Reference().Log(text); }

// A missing coin record counts as no coins.
int coins() {
  const auto* c = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin);
  return c ? c->Quantity : 0;
}

}  // namespace

GoldenDicePopup::GoldenDicePopup(ShellContext context, PopupManager& popups, MapController& map)
    : Screen(context), popups_(popups), map_(map) {
  panel_ = &popups_.AddPanel("GoldenDicePopup", offer::kPanelSize);
  engine::Node& root = *panel_->root.get();
  offer::title(root, "تاس طلایی");
  offer::line(root, "Text", "عدد تاس را خودت انتخاب کن.", 270);
  engine::Node& row = root.createChild("GoldenDiceFaces");
  for (int face = 1; face <= 6; ++face) {
    // Faces right to left, 1 on the right.
    const int col = (face - 1) % 3;
    // Column 0 is on the right: face 1 lands at x 230, y 120, face 3 at x -230, y 120. Face 5 is
    // in column 1 of the second row, at x 0, y 80 - 210 + 40 = -90.
    const float x = kFaceStep - static_cast<float>(col) * kFaceStep;
    const float y = kFacesY - static_cast<float>((face - 1) / 3) * (kFaceStep - 20) + 40;
    engine::Node& n = ui::button(row, std::to_string(face), DiceAnimationEvent::FaceSprite(face),
                                 kFaceSize, {x, y});
    Tint(n, kDeselectedTint);
    onTap(n, [this, face](const engine::PointerEventData&) { SelectDice(face); });
    faces_.push_back(&n);
  }
  engine::Node& roll = offer::button(root, "GoldenDiceRollButton", "بریز", {0, kButtonY - 30});
  onTap(roll, [this](const engine::PointerEventData&) { RollButton(); });
  rollButton = &roll;
  // Shares its position with the roll button, which works because Show activates only one of the
  // two.
  engine::Node& coin = offer::button(root, "GoldenDiceCoinButton", "۳۰۰ سکه", {0, kButtonY - 30});
  onTap(coin, [this](const engine::PointerEventData&) { RollByTicket(); });
  rollByTicketButton = &coin;
  engine::Node& adv = offer::button(root, "GoldenDiceAdvButton", "تبلیغ", {0, kButtonY - 190});
  onTap(adv, [this](const engine::PointerEventData&) { RollByAdv(); });
  rollByAdvButton = &adv;
  for (engine::Node* b : {&roll, &coin, &adv}) b->setActive(false);
  onTap(offer::close(root, "GoldenDiceClose"),
        [this](const engine::PointerEventData&) { HideGoldenDicePopup(); });
  panel_->onBack = [this] { HideGoldenDicePopup(); };
}

bool GoldenDicePopup::Tutorial8() const { return TutorialPhaseIs(TutorialPhase::Map_05); }

void GoldenDicePopup::Tint(engine::Node& face, float brightness) {
  face.setColor({brightness, brightness, brightness, 1});
}

// Opens only on a loaded map with no other popup up and no walk or golden roll under way. These
// checks live here, so calling Show directly would skip them.
void GoldenDicePopup::ShowGoldenDicePopup() {
  LevelManager& lm = *refs().levelManager;
  if (lm.loadingState() != LoadingState::MapLoaded) return;
  if (popups_.IsAnyPopupActive() || map_.dice().busy()) return;
  popups_.Push(*panel_);
  refs().HUD_Manager->HideBottomIndicators();
  Show();
}

void GoldenDicePopup::HideGoldenDicePopup() {
  log("Close golden dice popup");
  if (Tutorial8() && !tutorialDieChosen) return;
  Hide();
}

void GoldenDicePopup::Show() {
  for (engine::Node* d : dices) Tint(*d, kDeselectedTint);
  dices.clear();
  selectedNumbers.clear();
  // Reset on each opening, so a tutorial choice made earlier does not unlock closing this time.
  tutorialDieChosen = false;
  for (auto* b : {rollButton.get(), rollByTicketButton.get(), rollByAdvButton.get()})
    if (b) b->setActive(false);
  if (Tutorial8()) {
    TellTutorial(tutorial::GoldenDiceOffered{});
    // The tutorial offers the roll button whatever the stock, so the coin price is not asked here.
    if (engine::Node* b = rollButton.get()) b->setActive(true);
    return;
  }
  const auto* golden = AssetFinder::FindPlayerItemByName(TagsAndPrefs::GoldenDice);
  const bool hasDie = golden && golden->Quantity >= 1;
  if (engine::Node* b = (hasDie ? rollButton : rollByTicketButton).get()) b->setActive(true);
}

void GoldenDicePopup::Hide() {
  // The same test as in HideGoldenDicePopup, so a direct call cannot close the tutorial's panel
  // early either. The choice itself is not cleared here; Show does that on the next opening.
  if (Tutorial8() && !tutorialDieChosen) return;
  refs().HUD_Manager->ShowBottomIndicators();
  for (engine::Node* d : dices) Tint(*d, kDeselectedTint);
  for (auto* b : {rollButton.get(), rollByTicketButton.get(), rollByAdvButton.get()})
    if (b) b->setActive(false);
  popups_.Pop(*panel_);
}

void GoldenDicePopup::SelectDice(int face) {
  log("Dice selected");
  if (face < 1 || face > 6) return;
  engine::Node* node = faces_[static_cast<std::size_t>(face - 1)].get();
  if (!node) return;
  if (Tutorial8()) {
    if (face != 6) return;
    dices = {node};
    selectedNumbers = {6};
    Tint(*node, 1);
    tutorialDieChosen = true;
    return;
  }
  // A second tap on the chosen face takes the choice back. With 4 chosen, tapping 4 leaves nothing
  // selected, while tapping 2 dims 4 and leaves only 2.
  if (!selectedNumbers.empty() && selectedNumbers[0] == face) {
    Tint(*node, kDeselectedTint);
    dices.clear();
    selectedNumbers.clear();
    return;
  }
  for (engine::Node* d : dices) Tint(*d, kDeselectedTint);
  dices = {node};
  selectedNumbers = {face};
  Tint(*node, 1);
}

// RollUpGoldenDice receives its own copy of the numbers, so closing the panel afterwards cannot
// alter the walk. The closing happens before the caller's commit.
void GoldenDicePopup::StartRoll() {
  map_.dice().RollUpGoldenDice(selectedNumbers);
  HideGoldenDicePopup();
}

void GoldenDicePopup::RollButton() {
  if (selectedNumbers.size() != 1) {
    log(kSelectMessage);
    return;
  }
  // Must come before any payment: RollUpGoldenDice makes the same check but only returns, and the
  // caller would go on to take the die for no walk.
  if (!map_.dice().CanMove()) return;
  // Read before the roll, so that nothing the roll sets off can change the answer used after the
  // commit.
  const bool tutorial = Tutorial8();
  std::vector<int> chosen = selectedNumbers;
  {
    // The golden die, its counter and the walk: one commit.
    PlayStep step("golden roll");
    StartRoll();
    // The stock is checked again because the tutorial shows this button even to a player without a
    // golden die; that roll takes nothing.
    if (auto* golden = AssetFinder::FindPlayerItemByName(TagsAndPrefs::GoldenDice))
      if (golden->Quantity >= 1) ItemManager::Decrease(golden->PlayerAsset, 1, "Map");
    if (!step.Commit()) return;
  }
  services().analytics->designEvent("GoldenDice:MapId_" + AnalyticsIds::Number(map_.mapID),
                                    std::nullopt);
  if (tutorial) TellTutorial(tutorial::GoldenDieRolled{});
}

void GoldenDicePopup::RollByTicket() {
  if (selectedNumbers.size() != 1) {
    // With too few coins the refill notice appears even before a face is chosen.
    if (coins() < kCoinPrice) map_.coinRefillPopup().ShowRefillPopup();
    log(kSelectMessage);
    return;
  }
  if (!map_.dice().CanMove()) return;
  {
    // The coins and the walk they buy: one commit.
    PlayStep step("golden roll for coins");
    // A failed payment returns before StartRoll, so no walk is recorded and the panel stays open
    // with the choice kept.
    if (!ItemManager::PayOrNotice(kCoinPrice, "Map_GoldenDiceRefill",
                                  [this] { map_.coinRefillPopup().ShowRefillPopup(); }))
      return;
    StartRoll();
    if (!step.Commit()) return;
  }
  services().analytics->designEvent("GoldenDice:MapId_" + AnalyticsIds::Number(map_.mapID),
                                    std::nullopt);
}

void GoldenDicePopup::RollByAdv() {
  if (selectedNumbers.size() != 1) {
    log(kSelectMessage);
    return;
  }
  if (!map_.dice().CanMove()) return;
  log(map_.connectedToInternet() ? "First Show AVD To Player then roll up dice"
                                 : "Show Notification player is not connected to internet");
  StartRoll();
}

}  // namespace kalvor
