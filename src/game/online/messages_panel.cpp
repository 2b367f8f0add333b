#include "game/online/messages_panel.h"

#include <algorithm>

#include "game/records/player_inventory.h"
#include "game/shell/popup_manager.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {
constexpr engine::Vec2 kPanelSize{900, 1300};
}

struct MessagesPanel::PanelSlot {
  PopupManager::Panel* panel = nullptr;
};

MessagesPanel::MessagesPanel(ShellContext context, PopupManager& popups,
                             MessageHandler::Hooks hooks)
    : Screen(context),
      popups_(popups),
      popupLayer_(&popups.layer().root()),
      hooks_(std::move(hooks)),
      panel_(std::make_unique<PanelSlot>()) {
  PopupManager::Panel& p = popups.AddPanel("MessagesPanel", kPanelSize);
  p.root->setHitShape(engine::HitShape::rectangle());
  panel_->panel = &p;
  // The back key acts like the cancel of the card on show (or its only button).
  p.onBack = [this] {
    if (!current_) return;
    if (current_->cancelShown())
      current_->OnCancelButtonClicked();
    else if (current_->action != "ForceUpdate")
      current_->OnAcceptButtonClicked();
  };
}

MessagesPanel::~MessagesPanel() {
  showing_.stop();
  cards_.clear();
  // The popup manager may have gone first, with the panel it held.
  if (!popupLayer_) return;
  PopupManager::Panel& p = *panel_->panel;
  p.onBack = nullptr;
  if (shown_) popups_.HideMessagePanel(p);
  p.back.reset();
  p.slot.reset();
  if (engine::Node* n = p.root.get()) n->destroy();
}

void MessagesPanel::CreateNewsMessages() {
  PlayerInventory* inv = PlayerInventory::refrence;
  if (!inv || !inv->playerHasMessage) return;
  if (showing_.running()) return;  // a second login's messages wait for these
  cards_.clear();
  popups_.ShowMessagePanel(*panel_->panel);
  shown_ = true;
  for (const auto& m : inv->serverMessages.response) {
    if (m.is_read != 0) continue;
    cards_.push_back(
        std::make_unique<MessageHandler>(context(), *panel_->panel->root.get(), m, hooks_));
  }
  showing_ = start(ShowingRoutine());
  inv->ArchiveServerMessages();
}

engine::Routine MessagesPanel::ShowingRoutine() {
  for (auto& card : cards_) {
    current_ = card.get();
    card->Show();
    co_await engine::Until{[c = card.get()] { return c->actionButtonClicked; }};
  }
  current_ = nullptr;
  // The panel stays until the rewards have landed in the HUD: what opens
  // after it (the machine's panel) would cover their flight.
  co_await engine::Until{[this] {
    return std::none_of(cards_.begin(), cards_.end(),
                        [](const auto& c) { return c->itemsFlying(); });
  }};
  Close();
}

void MessagesPanel::Close() {
  if (!shown_) return;
  shown_ = false;
  popups_.HideMessagePanel(*panel_->panel);
}

bool MessagesPanel::shown() const { return shown_; }

MessageHandler* MessagesPanel::currentCard() const { return current_; }

}  // namespace kalvor
