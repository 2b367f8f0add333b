/*
 * Asks the player for a name, writes it to the player's record and then fires a request callback.
 * The constructor builds one panel with a text box, and Show prepares it for each use. The button
 * and the box's submit run the same closure, which stores the name, hides the panel and calls
 * updateProfile in that order. The open flag, set by Show and cleared by Hide, guards these paths.
 */
#include "game/online/enter_name_popup.h"

#include "game/core/handy_logger.h"
#include "game/online/account_panels.h"
#include "game/records/player_inventory.h"
#include "game/shell/popup_manager.h"
#include "game/shell/text_box.h"

namespace kalvor {

namespace {

constexpr engine::Vec2 kIconSize{150, 150};

constexpr std::string_view kTitle = "نام تو";
constexpr std::string_view kMessage = "نامی بنویس تا در جدول امتیازها دیده شود.";
constexpr std::string_view kHint = "نام";
constexpr std::string_view kConfirmText = "ثبت";

}  // namespace

struct EnterNamePopup::Impl {
  Impl(PopupManager& p, Actions a) : group(p), actions(std::move(a)) {}
  PopupManager::PanelGroup group;
  Actions actions;
  PopupManager::Panel* panel = nullptr;
  std::unique_ptr<ui::TextBox> box;
  engine::NodeRef close;
  bool open = false;
  // Read when the back key or the close control is used, so one panel serves both kinds of Show.
  bool closable = false;
};

EnterNamePopup::EnterNamePopup(ShellContext context, PopupManager& popups, Actions actions)
    : Screen(context), impl_(std::make_unique<Impl>(popups, std::move(actions))) {
  Impl& m = *impl_;
  m.panel = &account::AddPanel(popups, "NamePanel", account::kInputHeight,
                               {kTitle, "ProfileIcon", kIconSize, kMessage});
  // The tutorial waits for a name: the back key does not dismiss it then.
  m.panel->onBack = [this] {
    if (impl_->closable) Hide();
  };
  m.group.Add(*m.panel);
  engine::Node& root = *m.panel->root.get();
  m.box = std::make_unique<ui::TextBox>(root, "NameBox", kHint, account::kBoxSize,
                                        engine::Vec2{0, account::kInputBoxY}, owner());
  m.box->setMaxLetters(account::kNameLetters);
  auto confirm = [this] {
    Impl& i = *impl_;
    // Once: a second tap or Enter while it pops out does nothing.
    if (!i.open || !account::LongEnough(i.box->text())) return;
    // Text that fails LongEnough has already returned above, with the panel left open and nothing
    // stored.
    const std::string name = account::PersianLetters(account::Trimmed(i.box->text()));
    if (PlayerInventory* inv = PlayerInventory::refrence) {
      inv->profileData.response.name = name;
      inv->SavePlayerProfile();
    }
    HandyLogger::Reference().Log("To : " + name);
    // Closed before the request: a reply that comes at once opens its own panel.
    Hide();
    if (i.actions.updateProfile) i.actions.updateProfile();
  };
  m.box->onSubmit = confirm;
  onTap(account::AddButton(root, "NameConfirm", kConfirmText, {0, account::kInputButtonY}),
        [confirm](const engine::PointerEventData&) { confirm(); });
  engine::Node& close = account::AddCloseButton(root, "NameClose", account::kInputHeight);
  // Hidden until Show decides, from its argument, whether this opening may be dismissed.
  close.setActive(false);
  m.close = &close;
  onTap(close, [this](const engine::PointerEventData&) {
    if (impl_->open && impl_->closable) Hide();
  });
}

EnterNamePopup::~EnterNamePopup() { impl_->group.Release(); }

// Calling it again while open refills the box from the profile when there is an inventory, so
// typed text that was not confirmed is replaced.
void EnterNamePopup::Show(bool closable) {
  Impl& m = *impl_;
  m.closable = closable;
  if (engine::Node* close = m.close.get()) close->setActive(closable);
  // The name the player already has, to keep or change.
  if (const PlayerInventory* inv = PlayerInventory::refrence)
    m.box->setText(inv->profileData.response.name.value_or(""));
  m.group.Show(*m.panel);
  m.open = true;
  m.box->focus();
}

void EnterNamePopup::Hide() {
  Impl& m = *impl_;
  // A second call returns here, so the group is not closed twice for one opening.
  if (!m.open) return;
  m.open = false;
  account::DropFocus(*m.box);
  m.group.Close();
}

bool EnterNamePopup::shown() const { return impl_->open; }

}  // namespace kalvor
