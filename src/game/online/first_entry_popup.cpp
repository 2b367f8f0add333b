/*
 * Leads a player without an account either to a new game or through recovery by e-mail and code.
 * The constructor builds all seven panels and their handlers, and ShowPanel then moves between
 * them, with open naming the one on screen. Confirming an e-mail or a code pops the panel out,
 * raises the loading overlay and calls the matching action; the answer is shown by a later
 * ShowPanel, which first takes the overlay down. A stored givenUp callback turns the way back to
 * the new-game panel into an exit.
 */
#include "game/online/first_entry_popup.h"

#include <array>

#include "game/online/account_panels.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/popup_manager.h"
#include "game/shell/text_box.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Vec2;

constexpr float kNewGameHeight = 1000;
constexpr Vec2 kNewGamePosition{0, -90};
constexpr Vec2 kRecoveryPosition{0, -300};

constexpr std::string_view kNewGameTitle = "خوش آمدی!";
constexpr std::string_view kNewGameMessage =
    "بازی تازه‌ای شروع می‌کنی یا بازی قبلی‌ات را "
    "برمی‌گردانی؟";
constexpr std::string_view kNewGameText = "بازی تازه";
constexpr std::string_view kRecoveryText = "بازیابی بازی";
constexpr std::string_view kRecoveryTitle = "بازیابی بازی";
constexpr std::string_view kRecoveryMessage =
    "ایمیل حسابت را بنویس تا کد بازیابی را برایت بفرستیم.";
constexpr std::string_view kEmailHint = "ایمیل";
constexpr std::string_view kSendCodeText = "فرستادن کد";
constexpr std::string_view kEmailNotFoundTitle = "ایمیل پیدا نشد";
constexpr std::string_view kEmailNotFoundMessage =
    "حسابی با این ایمیل پیدا نشد. ایمیل را دوباره بررسی کن.";
constexpr std::string_view kEnterCodeTitle = "کد بازیابی";
constexpr std::string_view kEnterCodeMessage = "کدی را که به ایمیلت فرستادیم بنویس.";
constexpr std::string_view kCodeHint = "کد";
constexpr std::string_view kConfirmText = "تأیید";
constexpr std::string_view kServerErrorTitle = "خطا";
constexpr std::string_view kServerErrorMessage =
    "ارتباط با سرور برقرار نشد. کمی بعد دوباره امتحان کن.";
constexpr std::string_view kCodeErrorTitle = "کد نادرست";
constexpr std::string_view kCodeErrorMessage = "این کد درست نیست. کد را از ایمیلت دوباره بخوان.";
constexpr std::string_view kCompleteTitle = "بازیابی شد";
constexpr std::string_view kCompleteMessage =
    "بازی‌ات برگشت! بازی بسته می‌شود؛ دوباره بازش کن.";
constexpr std::string_view kOkText = "باشه";
constexpr std::string_view kQuitText = "بستن بازی";

constexpr Vec2 kHatSize{170, 170};
constexpr Vec2 kLetterSize{200, 160};
constexpr Vec2 kBadgeSize{150, 150};

constexpr std::size_t kPanels = 7;
// The enum value is the slot number: NewGame is 0 and RecoveryComplete 6, which fits the seven
// slots. A new enumerator needs a larger kPanels and a panel built in the constructor, or panel()
// would follow a null pointer.
std::size_t index(FirstEntryPopup::Panel p) { return static_cast<std::size_t>(p); }

}  // namespace

struct FirstEntryPopup::Impl {
  Impl(PopupManager& p, Actions a)
      : popupLayer(&p.layer().root()), group(p), actions(std::move(a)) {}
  // Watched so that the destructor can tell whether the popup layer still exists.
  engine::NodeRef popupLayer;
  PopupManager::PanelGroup group;
  Actions actions;
  std::array<PopupManager::Panel*, kPanels> panels{};
  // Empty both when the popup is hidden and while a request is under way; waiting tells the two
  // apart.
  std::optional<Panel> open;
  std::unique_ptr<ui::TextBox> emailBox;
  std::unique_ptr<ui::TextBox> codeBox;
  // The loading overlay this popup raised while the server answers.
  bool waiting = false;
  // Set while the popup serves the recovery alone.
  std::function<void()> givenUp;

  PopupManager::Panel& panel(Panel p) { return *panels[index(p)]; }
  // Takes the panel away but does not close the group, so another panel can follow. Clearing open
  // here is what makes late taps on the leaving panel fail their checks.
  void popOut() {
    group.HideShown();
    open.reset();
    account::DropFocus(*emailBox);
    account::DropFocus(*codeBox);
  }
  void stopWaiting() {
    // Without this check the popup would close an overlay that another screen raised.
    if (!waiting) return;
    waiting = false;
    if (LoadingAndErrorPopups* l = account::Loading()) l->CloseLoadingScreen();
  }
  void startWaiting() {
    waiting = true;
    if (LoadingAndErrorPopups* l = account::Loading()) l->ShowLoadingMessage("");
  }
};

FirstEntryPopup::FirstEntryPopup(ShellContext context, PopupManager& popups, Actions actions)
    : Screen(context), impl_(std::make_unique<Impl>(popups, std::move(actions))) {
  Impl& m = *impl_;
  // Drops the pointer event, so one closure without arguments can serve a button, the back key and
  // a text box's submit.
  auto tap = [this](engine::Node& node, std::function<void()> handler) {
    onTap(node, [handler = std::move(handler)](const engine::PointerEventData&) { handler(); });
  };

  // New game or recovery: the panel of a player without an account, which
  // the back key leaves where it is.
  {
    auto& p = account::AddPanel(popups, "FirstEntryNewGamePanel", kNewGameHeight,
                                {kNewGameTitle, "Hat", kHatSize, kNewGameMessage});
    m.panels[index(Panel::NewGame)] = &p;
    m.group.Add(p);
    p.onBack = [] {};
    engine::Node& root = *p.root.get();
    tap(ui::button(root, "FirstEntryNewGame", "MenuButton_Gold", account::kWideButtonSize,
                   kNewGamePosition, kNewGameText,
                   {.fontSize = 60, .color = ui::kWhite, .boxWidth = 400, .bold = true}),
        [this] {
          Impl& i = *impl_;
          if (i.open != Panel::NewGame) return;  // a second tap while it pops out
          // With no referral step to hand over to, the popup simply goes away.
          if (!i.actions.openReferral) return Hide();
          // The referral popup takes over the dark background.
          i.popOut();
          i.actions.openReferral();
          i.group.Close();
        });
    tap(ui::button(root, "FirstEntryRecoveryButton", "MenuButton", account::kWideButtonSize,
                   kRecoveryPosition, kRecoveryText,
                   {.fontSize = 56, .color = ui::kWhite, .boxWidth = 400, .bold = true}),
        [this] {
          if (impl_->open == Panel::NewGame) ShowPanel(Panel::Recovery);
        });
  }
  // The e-mail of the account to restore.
  {
    auto& p = account::AddPanel(popups, "FirstEntryRecoveryPanel", account::kInputHeight,
                                {kRecoveryTitle, "AccountEnvelope", kLetterSize, kRecoveryMessage});
    m.panels[index(Panel::Recovery)] = &p;
    m.group.Add(p);
    // In a recovery alone this same call ends the popup through givenUp.
    p.onBack = [this] { ShowPanel(Panel::NewGame); };
    engine::Node& root = *p.root.get();
    m.emailBox =
        std::make_unique<ui::TextBox>(root, "RecoveryEmailBox", kEmailHint, account::kBoxSize,
                                      Vec2{0, account::kInputBoxY}, owner());
    m.emailBox->setMaxLetters(account::kEmailLetters);
    auto confirm = [this] {
      Impl& i = *impl_;
      // Once: a second tap or Enter while the panel pops out does nothing.
      if (i.open != Panel::Recovery) return;
      // Kept in the member because the code step sends the same e-mail again along with the code.
      userEmail = account::AsciiDigits(account::Trimmed(i.emailBox->text()));
      // The request goes last: a reply that comes at once finds the panel gone.
      i.popOut();
      i.startWaiting();
      if (i.actions.sendEmail) i.actions.sendEmail(userEmail);
    };
    m.emailBox->onSubmit = confirm;
    tap(account::AddButton(root, "RecoveryEmailConfirm", kSendCodeText,
                           {0, account::kInputButtonY}),
        confirm);
    tap(account::AddCloseButton(root, "RecoveryEmailClose", account::kInputHeight), [this] {
      if (impl_->open == Panel::Recovery) ShowPanel(Panel::NewGame);
    });
  }
  // The code the server mailed.
  {
    auto& p = account::AddPanel(popups, "FirstEntryEnterCodePanel", account::kInputHeight,
                                {kEnterCodeTitle, "AccountKey", kLetterSize, kEnterCodeMessage});
    m.panels[index(Panel::EnterCode)] = &p;
    m.group.Add(p);
    // From here back leads one step, to the e-mail, and from there a second back leads to the
    // new-game panel.
    p.onBack = [this] { ShowPanel(Panel::Recovery); };
    engine::Node& root = *p.root.get();
    m.codeBox = std::make_unique<ui::TextBox>(root, "RecoveryCodeBox", kCodeHint, account::kBoxSize,
                                              Vec2{0, account::kInputBoxY}, owner());
    m.codeBox->setMaxLetters(account::kCodeLetters);
    auto confirm = [this] {
      Impl& i = *impl_;
      if (i.open != Panel::EnterCode) return;
      const std::string code = account::AsciiDigits(account::Trimmed(i.codeBox->text()));
      i.popOut();
      i.startWaiting();
      // Last for the same reason as sendEmail: popOut has cleared open and waiting is set, so an
      // answer given inside the call is handled like a later one.
      if (i.actions.sendCode) i.actions.sendCode(userEmail, code);
    };
    m.codeBox->onSubmit = confirm;
    tap(account::AddButton(root, "RecoveryCodeConfirm", kConfirmText, {0, account::kInputButtonY}),
        confirm);
    tap(account::AddCloseButton(root, "RecoveryCodeClose", account::kInputHeight), [this] {
      if (impl_->open == Panel::EnterCode) ShowPanel(Panel::Recovery);
    });
  }
  // The notices: each has one control, which the back key presses too.
  struct Notice {
    Panel panel;
    const char* name;
    std::string_view title, icon, message, button;
    const char* buttonName;
    std::function<void()> close;
  };
  const Notice notices[] = {
      {Panel::EmailNotFound, "FirstEntryEmailNotFoundPanel", kEmailNotFoundTitle, "AccountAlert",
       kEmailNotFoundMessage, kOkText, "EmailNotFoundClose",
       [this] { ShowPanel(Panel::Recovery); }},
      {Panel::ServerError, "FirstEntryServerErrorPanel", kServerErrorTitle, "AccountAlert",
       kServerErrorMessage, kOkText, "ServerErrorClose", [this] { ShowPanel(Panel::NewGame); }},
      {Panel::ConfirmCodeError, "FirstEntryCodeErrorPanel", kCodeErrorTitle, "AccountAlert",
       kCodeErrorMessage, kOkText, "CodeErrorClose", [this] { ShowPanel(Panel::EnterCode); }},
      {Panel::RecoveryComplete, "FirstEntryCompletePanel", kCompleteTitle, "AccountSeal",
       kCompleteMessage, kQuitText, "RecoveryCompleteClose",
       [this] {
         // The popup is taken down before quit is called, so its group is closed even if quit
         // returns.
         Hide();
         if (impl_->actions.quit) impl_->actions.quit();
       }},
  };
  for (const Notice& n : notices) {
    auto& p = account::AddPanel(popups, n.name, account::kNoticeHeight,
                                {n.title, n.icon, kBadgeSize, n.message});
    m.panels[index(n.panel)] = &p;
    m.group.Add(p);
    p.onBack = n.close;
    // The table ends with the constructor, so panel and close are copied into the handler rather
    // than captured by reference.
    tap(account::AddButton(*p.root.get(), n.buttonName, n.button, {0, account::kNoticeButtonY}),
        [this, panel = n.panel, close = n.close] {
          if (impl_->open == panel) close();
        });
  }
}

FirstEntryPopup::~FirstEntryPopup() {
  Impl& m = *impl_;
  // The overlay is closed only while the layer is alive; once that is gone, just the group is
  // released.
  if (m.popupLayer) m.stopWaiting();
  m.group.Release();
}

void FirstEntryPopup::Show() { ShowPanel(Panel::NewGame); }

void FirstEntryPopup::ShowRecoveryOnly(std::function<void()> givenUp) {
  impl_->givenUp = std::move(givenUp);
  ShowPanel(Panel::Recovery);
}

// True from ShowRecoveryOnly until a move to the new-game panel uses the callback up.
bool FirstEntryPopup::recoveryOnly() const { return static_cast<bool>(impl_->givenUp); }

void FirstEntryPopup::ShowPanel(Panel panel) {
  Impl& m = *impl_;
  if (panel == Panel::NewGame && m.givenUp) {
    // No new game from a recovery alone: the popup goes and the caller takes over.
    auto givenUp = std::move(m.givenUp);
    // A moved-from std::function has an unspecified value, so it is emptied by hand. It must be
    // empty before the call, or a ShowPanel(NewGame) made inside givenUp would not show the panel.
    m.givenUp = nullptr;
    Hide();
    givenUp();
    return;
  }
  // A reply has come: the panel that shows it sits over the overlay.
  m.stopWaiting();
  // After a confirm, open is already empty, because the panel was popped out then; this handles a
  // direct move, such as the code panel's back key. Asking for the panel that is already open
  // skips the pop-out.
  if (m.open && *m.open != panel) m.popOut();
  m.open = panel;
  m.group.Show(m.panel(panel));
  if (panel == Panel::Recovery) m.emailBox->focus();
  if (panel == Panel::EnterCode) m.codeBox->focus();
}

void FirstEntryPopup::Hide() {
  Impl& m = *impl_;
  // The dark background is someone else's when this popup showed nothing.
  if (!m.open && !m.waiting) return;
  // Hiding during a request also ends the overlay, but nothing here cancels the request, so a
  // later reply can still call ShowPanel.
  m.stopWaiting();
  m.popOut();
  m.group.Close();
}

// False while waiting for the server, though the overlay is up.
bool FirstEntryPopup::shown() const { return impl_->open.has_value(); }

std::optional<FirstEntryPopup::Panel> FirstEntryPopup::openPanel() const { return impl_->open; }

}  // namespace kalvor
