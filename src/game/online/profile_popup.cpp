/*
 * Runs the dialog that binds the account to an e-mail: a form, then one of three notices for the
 * server's answer. Confirming the form normalises the address, puts up the loading overlay, pops
 * the form out and hands the address to the updateProfile action; the answer comes back through
 * ShowPanel, which opens the matching notice. The open panel and the overlay and raised-layer
 * flags sit in one shared Impl. Popping out ends only the visible panel, while closing also takes
 * down the overlay and the raised layer, so a save in flight uses the first and a finished dialog
 * the second.
 */
#include "game/online/profile_popup.h"

#include <array>
#include <string>

#include "game/online/account_panels.h"
#include "game/records/player_inventory.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/popup_manager.h"
#include "game/shell/text_box.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Vec2;

// The save panel holds the account's id under its message as well.
constexpr float kSaveHeight = 1160;
// Neighbouring rows lie 140 to 160 units apart (10, -150, -290, -450), so moving one changes the
// gap on both of its sides.
constexpr float kUserIdY = 10;
constexpr float kBoxY = -150;
constexpr float kNameButtonY = -290;
constexpr float kSaveConfirmY = -450;
constexpr Vec2 kLetterSize{200, 160};
constexpr Vec2 kBadgeSize{150, 150};

constexpr std::string_view kUserIdPrefix = "شناسه کاربری : ";
constexpr std::string_view kSaveTitle = "ذخیره حساب";
constexpr std::string_view kSaveMessage =
    "با ثبت ایمیل، بازی‌ات را روی هر گوشی "
    "برمی‌گردانی.";
constexpr std::string_view kEmailHint = "ایمیل";
constexpr std::string_view kSaveText = "ذخیره";
constexpr std::string_view kNameText = "نام تو";
constexpr std::string_view kEmailErrorTitle = "ایمیل پذیرفته نشد";
constexpr std::string_view kEmailErrorMessage =
    "این ایمیل برای حساب دیگری ثبت شده است. ایمیل دیگری "
    "بنویس.";
constexpr std::string_view kSaveErrorTitle = "خطا";
constexpr std::string_view kSaveErrorMessage =
    "اطلاعات حسابت ذخیره نشد. اتصال را بررسی کن و دوباره "
    "امتحان کن.";
constexpr std::string_view kCompleteTitle = "ذخیره شد";
constexpr std::string_view kCompleteMessage = "حسابت با این ایمیل ذخیره شد.";
constexpr std::string_view kOkText = "باشه";

// Must equal the number of Panel enumerators, since their values index the array: SaveComplete is
// 3, the last slot. A new panel needs a larger count and its own entry filled in the constructor.
constexpr std::size_t kPanels = 4;
std::size_t index(ProfilePopup::Panel p) { return static_cast<std::size_t>(p); }

}  // namespace

struct ProfilePopup::Impl {
  Impl(PopupManager& p, Actions a)
      : popups(p), popupLayer(&p.layer().root()), group(p), actions(std::move(a)) {}
  PopupManager& popups;
  engine::NodeRef popupLayer;
  PopupManager::PanelGroup group;
  Actions actions;
  // Filled by the constructor, one pointer per Panel value; panel() dereferences without a check,
  // so an empty slot would crash on its first show.
  std::array<PopupManager::Panel*, kPanels> panels{};
  // Empty both when the dialog is closed and while a save waits for its answer; the tap handlers
  // compare against it to ignore buttons of a panel that is popping out.
  std::optional<Panel> open;
  std::unique_ptr<ui::TextBox> emailBox;
  engine::NodeRef userId;
  // What this popup raised: only that is taken down again.
  bool overlay = false;
  bool raised = false;

  PopupManager::Panel& panel(Panel p) { return *panels[index(p)]; }
  // Leaves the overlay and raised flags as they are, so the layer stays raised between the form
  // and the answer's notice.
  void popOut() {
    group.HideShown();
    open.reset();
    account::DropFocus(*emailBox);
  }
  void raise() {
    raised = true;
    popups.SetRaised(true);
  }
  void show(Panel p) {
    // Moving straight from the form to a notice drops the text box's focus; showing the same panel
    // again keeps it.
    if (open && *open != p) account::DropFocus(*emailBox);
    open = p;
    // Last on the layer: over the loading overlay the save left up.
    group.Show(panel(p));
  }
  // Nothing of this popup is left on screen.
  void close() {
    popOut();
    if (overlay)
      if (LoadingAndErrorPopups* l = account::Loading()) l->CloseLoadingScreen();
    overlay = false;
    if (raised) popups.SetRaised(false);
    raised = false;
    group.Close();
  }
};

ProfilePopup::ProfilePopup(ShellContext context, PopupManager& popups, Actions actions)
    : Screen(context), impl_(std::make_unique<Impl>(popups, std::move(actions))) {
  Impl& m = *impl_;
  // Drops the pointer event, so one plain handler can serve a button as well as the text box's
  // submit or the back key.
  auto tap = [this](engine::Node& node, std::function<void()> handler) {
    onTap(node, [handler = std::move(handler)](const engine::PointerEventData&) { handler(); });
  };

  {
    auto& p = account::AddPanel(popups, "ProfileSaveAccountPanel", kSaveHeight,
                                {kSaveTitle, "AccountEnvelope", kLetterSize, kSaveMessage});
    m.panels[index(Panel::SaveAccount)] = &p;
    m.group.Add(p);
    p.onBack = [this] { impl_->close(); };
    engine::Node& root = *p.root.get();
    m.userId = &ui::label(root, "ProfileUserId", kUserIdPrefix, {0, kUserIdY},
                          {.fontSize = 52, .color = ui::kInk, .bold = true});
    m.emailBox = std::make_unique<ui::TextBox>(root, "ProfileEmailBox", kEmailHint,
                                               account::kBoxSize, Vec2{0, kBoxY}, owner());
    m.emailBox->setMaxLetters(account::kEmailLetters);
    auto confirm = [this] {
      Impl& i = *impl_;
      // Once: a second tap or Enter while the panel pops out does nothing.
      if (i.open != Panel::SaveAccount || !account::LongEnough(i.emailBox->text())) return;
      // Kept in the profile only once the server accepts it.
      std::string email = account::AsciiDigits(account::Trimmed(i.emailBox->text()));
      // The overlay stays until the server's answer opens its panel; the
      // request goes last, so an answer that comes at once lands over it.
      i.overlay = true;
      if (LoadingAndErrorPopups* l = account::Loading()) l->ShowLoadingMessage("");
      // Not close(): that would take down the overlay just shown and lower the layer before the
      // answer arrives.
      i.popOut();
      if (i.actions.updateProfile) i.actions.updateProfile(std::move(email));
    };
    m.emailBox->onSubmit = confirm;
    tap(account::AddButton(root, "ProfileConfirm", kSaveText, {0, kSaveConfirmY}), confirm);
    // The leaderboards' name, until the tutorial's own phase asks for it.
    tap(account::AddButton(root, "ProfileNameButton", kNameText, {0, kNameButtonY}, false), [this] {
      Impl& i = *impl_;
      if (i.open != Panel::SaveAccount || !i.actions.openName) return;
      // Closed first, so the layer is already lowered when the name popup opens. With no openName
      // action the form simply stays.
      i.close();
      i.actions.openName();
    });
    tap(account::AddCloseButton(root, "ProfileClose", kSaveHeight), [this] {
      if (impl_->open == Panel::SaveAccount) impl_->close();
    });
  }
  struct Notice {
    Panel panel;
    const char* name;
    std::string_view title, icon, message;
    const char* buttonName;
    std::function<void()> close;
  };
  // The e-mail error leads back to the form for another try, while the other two end the dialog.
  // Each close action serves both the back key and the button.
  const Notice notices[] = {
      {Panel::EmailValidationError, "ProfileEmailErrorPanel", kEmailErrorTitle, "AccountAlert",
       kEmailErrorMessage, "ProfileEmailErrorClose", [this] { Show(); }},
      // The overlay of the save goes with the error too: nothing else would
      // take it down.
      {Panel::SaveError, "ProfileSaveErrorPanel", kSaveErrorTitle, "AccountAlert",
       kSaveErrorMessage, "ProfileSaveErrorClose", [this] { impl_->close(); }},
      {Panel::SaveComplete, "ProfileSaveCompletePanel", kCompleteTitle, "AccountSeal",
       kCompleteMessage, "ProfileSaveCompleteClose", [this] { impl_->close(); }},
  };
  for (const Notice& n : notices) {
    auto& p = account::AddPanel(popups, n.name, account::kNoticeHeight,
                                {n.title, n.icon, kBadgeSize, n.message});
    m.panels[index(n.panel)] = &p;
    m.group.Add(p);
    p.onBack = n.close;
    // The panel and close action are captured by value because the notices array is local to the
    // constructor, while the handler runs long after it.
    tap(account::AddButton(*p.root.get(), n.buttonName, kOkText, {0, account::kNoticeButtonY}),
        [this, panel = n.panel, close = n.close] {
          if (impl_->open == panel) close();
        });
  }
}

// A save in flight has no open panel, so shown() alone would miss it; the two flags catch that
// case. When the popup layer is already gone, close() is skipped because it works through the
// popup manager, but the group is still released.
ProfilePopup::~ProfilePopup() {
  Impl& m = *impl_;
  // Its overlay, raised layer and background go with it.
  if (m.popupLayer && (shown() || m.overlay || m.raised)) m.close();
  m.group.Release();
}

// Also the way back from the e-mail error. The box is filled from the profile only when empty, so
// a refused address stays there to be corrected. Without an inventory the id reads 0 and the box
// is left alone.
void ProfilePopup::Show() {
  Impl& m = *impl_;
  const PlayerInventory* inv = PlayerInventory::refrence;
  const int id = inv ? inv->profileData.response.user_id : 0;
  // The whole text is rebuilt from the prefix on each show, so ids never pile up: id 57 gives the
  // prefix followed by 57, whatever stood there before.
  if (engine::Node* label = m.userId.get())
    ui::setLabelText(*label, std::string(kUserIdPrefix) + std::to_string(id));
  // The address saved before, to keep or change.
  if (inv && m.emailBox->text().empty())
    m.emailBox->setText(inv->profileData.response.email.value_or(""));
  m.raise();
  m.show(Panel::SaveAccount);
  m.emailBox->focus();
}

// The form goes through Show() to get its id, address and focus. SaveError and SaveComplete do not
// raise the layer themselves; after a save it is still raised from the form.
void ProfilePopup::ShowPanel(Panel panel) {
  Impl& m = *impl_;
  if (panel == Panel::SaveAccount) return Show();
  if (panel == Panel::EmailValidationError) m.raise();
  m.show(panel);
}

// Works during a save too: with no panel open it still takes down the overlay and lowers the
// layer.
void ProfilePopup::Hide() { impl_->close(); }

// False while a save waits for its answer, even though the overlay is up.
bool ProfilePopup::shown() const { return impl_->open.has_value(); }

std::optional<ProfilePopup::Panel> ProfilePopup::openPanel() const { return impl_->open; }

}  // namespace kalvor
