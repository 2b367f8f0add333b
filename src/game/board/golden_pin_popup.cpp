/*
 * Turns the piece's current point into a checkpoint in exchange for one golden pin or, without a
 * pin, for coins. ShowGoldenPinPopup checks that the map is loaded and idle, pushes the panel and
 * lets Show pick the button from the player's stock. The pin and coin handlers wrap the payment
 * and MapController::UseGoldenPin in one PlayStep, and close the panel and send the analytics
 * event once the commit succeeds. In tutorial phase Map_04 the pin is spent straight away, without
 * the panel.
 */
#include "game/board/golden_pin_popup.h"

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

// An item the player has no record of counts as 0, so callers can compare without a null check.
int quantity(std::string_view name) {
  const auto* item = AssetFinder::FindPlayerItemByName(name);
  return item ? item->Quantity : 0;
}

}  // namespace

GoldenPinPopup::GoldenPinPopup(ShellContext context, PopupManager& popups, MapController& map)
    : Screen(context), popups_(popups), map_(map) {
  panel_ = &popups_.AddPanel("GoldenPinPopup", {900, 800});
  engine::Node& root = *panel_->root.get();
  offer::title(root, "سنجاق طلایی");
  ui::picture(root, "Icon", "GoldenPin", {200, 200}, {0, 190});
  offer::line(root, "Text",
              "این خانه ایستگاه می‌شود؛ تله‌ها تو را دیگر "
              "پایین‌تر "
              "از "
              "آن "
              "نمی‌برند.",
              -20);
  engine::Node& use = offer::button(root, "GoldenPinUseButton", "استفاده", {0, -220});
  onTap(use, [this](const engine::PointerEventData&) { UseButton(); });
  useButton = &use;
  engine::Node& coin = offer::button(root, "GoldenPinCoinButton", "۲۰۰ سکه", {0, -220});
  onTap(coin, [this](const engine::PointerEventData&) { UseByTicket(); });
  useByTicketButton = &coin;
  engine::Node& adv = offer::button(root, "GoldenPinAdvButton", "تبلیغ", {0, -360});
  onTap(adv, [this](const engine::PointerEventData&) { UseByAdv(); });
  useByAdvButton = &adv;
  // Use and coin share the place (0, -220), so they start hidden and Show switches on at most one
  // of them.
  for (engine::Node* b : {&use, &coin, &adv}) b->setActive(false);
  onTap(offer::close(root, "GoldenPinClose"),
        [this](const engine::PointerEventData&) { HideGoldenPinPopup(); });
  // Back takes the same way out as the close button, so the bottom indicators return.
  panel_->onBack = [this] { HideGoldenPinPopup(); };
}

void GoldenPinPopup::ShowGoldenPinPopup() {
  LevelManager& lm = *refs().levelManager;
  if (lm.loadingState() != LoadingState::MapLoaded) return;
  if (popups_.IsAnyPopupActive() || map_.dice().busy()) return;
  if (lm.isTutorialPhase) {
    auto* pin = AssetFinder::FindPlayerItemByName(TagsAndPrefs::GoldenPin);
    // In this phase a tap spends the pin directly, and without a pin it does nothing. The tutorial
    // is told after the commit, so a refused step is not reported as a used pin.
    if (lm.tutorialPhase == TutorialPhase::Map_04) {
      if (pin && pin->Quantity >= 1) {
        PlayStep step("tutorial golden pin");
        ItemManager::Decrease(pin->PlayerAsset, 1, TagsAndPrefs::Tutorial);
        map_.UseGoldenPin();
        if (!step.Commit()) return;
        TellTutorial(tutorial::GoldenPinUsed{});
      }
      return;
    }
    // In the other tutorial phases the panel needs a pin in stock; the coin offer alone does not
    // open it.
    if (!pin || pin->Quantity < 1) return;
  }
  popups_.Push(*panel_);
  refs().HUD_Manager->HideBottomIndicators();
  Show();
}

void GoldenPinPopup::HideGoldenPinPopup() {
  Hide();
  refs().HUD_Manager->ShowBottomIndicators();
}

void GoldenPinPopup::Show() {
  for (auto* b : {useButton.get(), useByTicketButton.get(), useByAdvButton.get()})
    if (b) b->setActive(false);
  // A pin goes before coins. With 0 pins and 250 coins the coin button shows; with 0 pins and 150
  // coins no button does, and the panel can just be closed.
  engine::Node* shown = nullptr;
  if (quantity(TagsAndPrefs::GoldenPin) >= 1)
    shown = useButton.get();
  else if (quantity(TagsAndPrefs::Coin) >= kCoinPrice)
    shown = useByTicketButton.get();
  if (shown) shown->setActive(true);
}

void GoldenPinPopup::Hide() {
  for (auto* b : {useButton.get(), useByTicketButton.get(), useByAdvButton.get()})
    if (b) b->setActive(false);
  popups_.Pop(*panel_);
}

void GoldenPinPopup::SendEvent() {
  services().analytics->designEvent("GoldenPin:MapId_" + AnalyticsIds::Number(map_.mapID),
                                    std::nullopt);
}

void GoldenPinPopup::UseButton() {
  auto* pin = AssetFinder::FindPlayerItemByName(TagsAndPrefs::GoldenPin);
  // The button shows only with a pin; a stale tap pays nothing and pins nothing.
  if (!pin || pin->Quantity < 1) return;
  {
    // The pin and the checkpoint it makes: one commit.
    PlayStep step("golden pin");
    map_.UseGoldenPin();
    ItemManager::Decrease(pin->PlayerAsset, 1, "Map");
    // A refused commit leaves the panel open and sends no event.
    if (!step.Commit()) return;
  }
  HideGoldenPinPopup();
  SendEvent();
}

void GoldenPinPopup::UseByTicket() {
  {
    // The button shows only with enough coins; a stale tap gets the coin notice.
    PlayStep step("golden pin for coins");
    // Payment comes first: when it fails, the method leaves before a checkpoint is made.
    if (!ItemManager::PayOrNotice(kCoinPrice, "Map_GoldenPinRefill",
                                  [this] { map_.coinRefillPopup().ShowRefillPopup(); }))
      return;
    map_.UseGoldenPin();
    if (!step.Commit()) return;
  }
  HideGoldenPinPopup();
  SendEvent();
}

void GoldenPinPopup::UseByAdv() {
  if (map_.connectedToInternet()) {
    HandyLogger::Reference().Log("First Show AVD To Player then use pin", "red");
    map_.UseGoldenPin();
  } else {
    HandyLogger::Reference().Log("Show Notification player is not connected to internet");
  }
  HideGoldenPinPopup();
}

}  // namespace kalvor
