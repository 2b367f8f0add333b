/*
 * Builds a two-button panel once, in the constructor, and keeps the pointer the popup manager
 * returns; showing and hiding only push and pop that same panel. A tap on the confirm button runs
 * Confirm, which checks the ticket, closes the panel and hands over to the level manager.
 */
#include "game/board/activate_machine_popup.h"

#include "game/board/offer_panel.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"

namespace kalvor {

ActivateMachinePopup::ActivateMachinePopup(ShellContext context, PopupManager& popups)
    : Screen(context), popups_(popups) {
  panel_ = &popups_.AddPanel("ActivateMachinePopup", {900, 700});
  engine::Node& root = *panel_->root.get();
  offer::title(root, "روشن کردن ماشین");
  offer::line(root, "Text", "این ماشین با یک بلیط روشن می‌شود.", 60);
  onTap(offer::button(root, "ActivateMachineConfirm", "روشن کن", {200, -220}),
        [this](const engine::PointerEventData&) { Confirm(); });
  onTap(offer::button(root, "ActivateMachineCancel", "نه", {-200, -220}, false),
        [this](const engine::PointerEventData&) { Hide(); });
  panel_->onBack = [this] { Hide(); };
}

void ActivateMachinePopup::Show() { popups_.Push(*panel_); }

void ActivateMachinePopup::Hide() { popups_.Pop(*panel_); }

void ActivateMachinePopup::Confirm() {
  const auto* ticket = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Ticket);
  if (!ticket || ticket->Quantity < 1) return;
  Hide();
  // An unset puzzleCanStart counts as yes. When it refuses, the panel is already closed, unlike
  // the ticket check above, which leaves it open.
  if (puzzleCanStart && !puzzleCanStart()) return;
  refs().levelManager->ActivateMachine();
}

}  // namespace kalvor
