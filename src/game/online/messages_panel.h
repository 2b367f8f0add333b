#pragma once

// MessagesPanel: the server's messages after a login. Every unread message
// of the stored list becomes a card; the cards are shown one after another on
// the message panel (popup layer raised), and the panel closes after the last.

#include <functional>
#include <memory>
#include <vector>

#include "game/online/message_handler.h"
#include "game/shell/screen.h"

namespace kalvor {

class PopupManager;

class MessagesPanel : public Screen {
 public:
  MessagesPanel(ShellContext context, PopupManager& popups, MessageHandler::Hooks hooks);
  ~MessagesPanel() override;

  void CreateNewsMessages();

  bool shown() const;
  // The card on show, or null.
  MessageHandler* currentCard() const;
  int cardsLeft() const { return static_cast<int>(cards_.size()); }

 private:
  engine::Routine ShowingRoutine();
  void Close();

  PopupManager& popups_;
  engine::NodeRef popupLayer_;
  MessageHandler::Hooks hooks_;
  struct PanelSlot;
  std::unique_ptr<PanelSlot> panel_;
  std::vector<std::unique_ptr<MessageHandler>> cards_;
  MessageHandler* current_ = nullptr;
  engine::RoutineHandle showing_;
  bool shown_ = false;
};

}  // namespace kalvor
