/*
 * Sells a fixed number of dice for coins in a popup. The constructor builds the panel once, and
 * showing or closing pushes or pops that same panel. A purchase takes the coins and adds the dice
 * inside one play step; the analytics event and the closing follow only after its commit succeeds.
 */
#include "game/board/normal_dice_refill_popup.h"

#include "engine/analytics.h"
#include "game/board/coin_refill_popup.h"
#include "game/board/map_controller.h"
#include "game/board/offer_panel.h"
#include "game/core/analytics_ids.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/play_step.h"

namespace kalvor {

NormalDiceRefillPopup::NormalDiceRefillPopup(ShellContext context, PopupManager& popups,
                                             MapController& map)
    : Screen(context), popups_(popups), map_(map) {
  panel_ = &popups_.AddPanel("NormalDiceRefillPopup", {900, 800});
  engine::Node& root = *panel_->root.get();
  offer::title(root, "تاس‌ها تمام شد");
  ui::picture(root, "Icon", "Dice_5", {200, 200}, {0, 190});
  // The 5 dice and 300 coins are literal text, so a change to kDice or kCoinPrice must be made
  // here as well.
  offer::line(root, "Text", "۵ تاس به بهای ۳۰۰ سکه بخر و به راهت ادامه بده.", -20);
  onTap(offer::button(root, "NormalDiceRefillBuyButton", "خرید", {0, -220}),
        [this](const engine::PointerEventData&) { ChargeDiceWithCoin(); });
  onTap(offer::close(root, "NormalDiceRefillClose"),
        [this](const engine::PointerEventData&) { CloseRefillPopup(); });
  panel_->onBack = [this] { CloseRefillPopup(); };
}

void NormalDiceRefillPopup::ShowRefillPopup() { popups_.Push(*panel_); }

void NormalDiceRefillPopup::CloseRefillPopup() { popups_.Pop(*panel_); }

void NormalDiceRefillPopup::ChargeDiceWithCoin() {
  // The coin popup is looked up when the notice runs, so it need not exist yet when this popup is
  // built.
  auto openCoinNotice = [this] { map_.coinRefillPopup().ShowRefillPopup(); };
  auto* dice = AssetFinder::FindPlayerItemByName(TagsAndPrefs::NormalDice);
  // Checked before paying, so no coins are spent when there is no dice item to increase.
  if (!dice) {
    openCoinNotice();
    return;
  }
  {
    // The coins and the dice they buy: one commit.
    PlayStep step("dice refill");
    // A false result leaves before any dice are added.
    if (!ItemManager::PayOrNotice(kCoinPrice, "Map_NormalDiceRefill", openCoinNotice)) return;
    ItemManager::Increase(dice->PlayerAsset, kDice, "Map_NormalDiceRefill");
    // A refused commit returns early, leaving the popup open and the purchase unreported.
    if (!step.Commit()) return;
  }
  services().analytics->designEvent("NormalDice:MapId_" + AnalyticsIds::Number(map_.mapID),
                                    std::nullopt);
  CloseRefillPopup();
}

}  // namespace kalvor
