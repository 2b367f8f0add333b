/*
 * Builds a one-button notice in the constructor, then pushes or pops that panel on the popup
 * manager; the button and the back action close it through the same method.
 */
#include "game/board/coin_refill_popup.h"

#include "game/board/offer_panel.h"

namespace kalvor {

CoinRefillPopup::CoinRefillPopup(ShellContext context, PopupManager& popups)
    : Screen(context), popups_(popups) {
  panel_ = &popups_.AddPanel("CoinRefillPopup", {900, 700});
  engine::Node& root = *panel_->root.get();
  offer::title(root, "سکه کافی نیست");
  // The adjacent literals join into one string, so each piece carries its own trailing space.
  offer::line(root, "Text",
              "سکه‌هایت کافی نیست. با بردن معماها و باز کردن "
              "صندوق‌ها "
              "سکه "
              "جمع "
              "کن.",
              40);
  onTap(offer::button(root, "CoinRefillOk", "باشه", {0, -220}),
        [this](const engine::PointerEventData&) { CloseRefillPopup(); });
  panel_->onBack = [this] { CloseRefillPopup(); };
}

void CoinRefillPopup::ShowRefillPopup() {
  // Over another offer it only stacks: the background is already there.
  popups_.Push(*panel_);
}

void CoinRefillPopup::CloseRefillPopup() { popups_.Pop(*panel_); }

}  // namespace kalvor
