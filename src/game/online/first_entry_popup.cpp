#include "game/online/first_entry_popup.h"

#include <array>

#include "game/core/references_manager.h"
#include "game/online/account_panels.h"
#include "game/online/account_text_field.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/popup_manager.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Vec2;

constexpr float kNewGameHeight = 900;
constexpr float kInputHeight = 860;
constexpr float kNoticeHeight = 660;
constexpr float kNewGameMessageY = 170;
constexpr Vec2 kNewGamePosition{0, -70};
constexpr Vec2 kRecoveryPosition{0, -270};
constexpr float kInputMessageY = 190;
constexpr float kBoxY = -30;
constexpr float kInputConfirmY = -250;
constexpr float kNoticeMessageY = 60;
constexpr float kNoticeButtonY = -190;

constexpr std::string_view kNewGameTitle = "خوش آمدی!";
constexpr std::string_view kNewGameMessage =
    "یک بازی تازه شروع می‌کنی، یا بازی قبلی‌ات را با "
    "ایمیلت برمی‌گردانی؟";
constexpr std::string_view kNewGameText = "بازی تازه";
constexpr std::string_view kRecoveryText = "بازیابی بازی";
constexpr std::string_view kRecoveryTitle = "بازیابی بازی";
constexpr std::string_view kRecoveryMessage =
    "ایمیلی را که حسابت را با آن ذخیره کرده‌ای بنویس تا "
    "کد "
    "بازیابی برایت فرستاده شود.";
constexpr std::string_view kEmailHint = "ایمیل";
constexpr std::string_view kSendCodeText = "فرستادن کد";
constexpr std::string_view kEmailNotFoundTitle = "ایمیل پیدا نشد";
constexpr std::string_view kEmailNotFoundMessage =
    "حسابی با این ایمیل پیدا نکردیم. ایمیل را دوباره بررسی "
    "کن.";
constexpr std::string_view kEnterCodeTitle = "کد بازیابی";
constexpr std::string_view kEnterCodeMessage = "کدی را که به ایمیلت فرستادیم اینجا بنویس.";
constexpr std::string_view kCodeHint = "کد";
constexpr std::string_view kConfirmText = "تأیید";
constexpr std::string_view kServerErrorTitle = "خطا";
constexpr std::string_view kServerErrorMessage =
    "ارتباط با سرور برقرار نشد. کمی بعد دوباره امتحان کن.";
constexpr std::string_view kCodeErrorTitle = "کد نادرست";
constexpr std::string_view kCodeErrorMessage =
    "این کد درست نیست. کد را دوباره از ایمیلت بخوان و "
    "بنویس.";
constexpr std::string_view kCompleteTitle = "بازی برگشت!";
constexpr std::string_view kCompleteMessage =
    "بازی‌ات بازیابی شد. بازی حالا بسته می‌شود؛ دوباره "
    "بازش کن و از همان‌جا ادامه بده.";
constexpr std::string_view kOkText = "باشه";
constexpr std::string_view kQuitText = "بستن بازی";

constexpr std::size_t kPanels = 7;
std::size_t index(FirstEntryPopup::Panel p) { return static_cast<std::size_t>(p); }

}  // namespace

struct FirstEntryPopup::Impl {
  Impl(PopupManager& p, Actions a) : popups(p), actions(std::move(a)) {}
  PopupManager& popups;
  Actions actions;
  std::array<PopupManager::Panel*, kPanels> panels{};
  std::optional<Panel> open;
  std::unique_ptr<AccountTextField> emailBox;
  std::unique_ptr<AccountTextField> codeBox;
  // The loading overlay this popup raised while the server answers.
  bool waiting = false;

  PopupManager::Panel& panel(Panel p) { return *panels[index(p)]; }
  void popOut() {
    if (open) popups.HidePanel(panel(*open));
    open.reset();
  }
  void stopWaiting() {
    if (!waiting) return;
    waiting = false;
    if (LoadingAndErrorPopups* l = refs().loadingAndErrorPopups) l->CloseLoadingScreen();
  }
  void startWaiting() {
    waiting = true;
    if (LoadingAndErrorPopups* l = refs().loadingAndErrorPopups) l->ShowLoadingMessage("");
  }
};

FirstEntryPopup::FirstEntryPopup(ShellContext context, PopupManager& popups, BackKeys& backKeys,
                                 Actions actions)
    : Screen(context), impl_(std::make_unique<Impl>(popups, std::move(actions))) {
  (void)backKeys;  // the popup manager's panels hold the back key
  Impl& m = *impl_;
  auto tap = [this](engine::Node& node, std::function<void()> handler) {
    onTap(node, [handler = std::move(handler)](const engine::PointerEventData&) { handler(); });
  };

  // New game or recovery: the panel of a player without an account, which
  // the back key leaves where it is.
  {
    auto& p = account::AddPanel(popups, "FirstEntryNewGamePanel", kNewGameHeight, kNewGameTitle,
                                kNewGameMessage, kNewGameMessageY);
    m.panels[index(Panel::NewGame)] = &p;
    p.onBack = [] {};
    engine::Node& root = *p.root.get();
    tap(ui::button(root, "FirstEntryNewGame", "MenuButton_Gold", account::kWideButtonSize,
                   kNewGamePosition, kNewGameText,
                   {.fontSize = 60, .color = ui::kWhite, .boxWidth = 400, .bold = true}),
        [this] {
          Impl& i = *impl_;
          if (!i.actions.openReferral) return Hide();
          // The referral popup takes over the dark background.
          i.popOut();
          i.actions.openReferral();
        });
    tap(ui::button(root, "FirstEntryRecoveryButton", "MenuButton", account::kWideButtonSize,
                   kRecoveryPosition, kRecoveryText,
                   {.fontSize = 56, .color = ui::kWhite, .boxWidth = 400, .bold = true}),
        [this] { ShowPanel(Panel::Recovery); });
  }
  // The e-mail of the account to restore.
  {
    auto& p = account::AddPanel(popups, "FirstEntryRecoveryPanel", kInputHeight, kRecoveryTitle,
                                kRecoveryMessage, kInputMessageY);
    m.panels[index(Panel::Recovery)] = &p;
    p.onBack = [this] { ShowPanel(Panel::NewGame); };
    engine::Node& root = *p.root.get();
    m.emailBox = std::make_unique<AccountTextField>(root, "RecoveryEmailBox", kEmailHint,
                                                    account::kBoxSize, Vec2{0, kBoxY}, owner());
    auto confirm = [this] {
      Impl& i = *impl_;
      userEmail = account::Trimmed(i.emailBox->text());
      // The request goes last: a reply that comes at once finds the panel gone.
      i.popOut();
      i.startWaiting();
      if (i.actions.sendEmail) i.actions.sendEmail(userEmail);
    };
    m.emailBox->onSubmit = confirm;
    tap(account::AddButton(root, "RecoveryEmailConfirm", kSendCodeText, {0, kInputConfirmY}),
        confirm);
    tap(account::AddCloseButton(root, "RecoveryEmailClose", kInputHeight),
        [this] { ShowPanel(Panel::NewGame); });
  }
  // The code the server mailed.
  {
    auto& p = account::AddPanel(popups, "FirstEntryEnterCodePanel", kInputHeight, kEnterCodeTitle,
                                kEnterCodeMessage, kInputMessageY);
    m.panels[index(Panel::EnterCode)] = &p;
    p.onBack = [this] { ShowPanel(Panel::Recovery); };
    engine::Node& root = *p.root.get();
    m.codeBox = std::make_unique<AccountTextField>(root, "RecoveryCodeBox", kCodeHint,
                                                   account::kBoxSize, Vec2{0, kBoxY}, owner());
    auto confirm = [this] {
      Impl& i = *impl_;
      const std::string code = account::Trimmed(i.codeBox->text());
      i.popOut();
      i.startWaiting();
      if (i.actions.sendCode) i.actions.sendCode(userEmail, code);
    };
    m.codeBox->onSubmit = confirm;
    tap(account::AddButton(root, "RecoveryCodeConfirm", kConfirmText, {0, kInputConfirmY}),
        confirm);
    tap(account::AddCloseButton(root, "RecoveryCodeClose", kInputHeight),
        [this] { ShowPanel(Panel::Recovery); });
  }
  // The notices: each has one control, which the back key presses too.
  struct Notice {
    Panel panel;
    const char* name;
    std::string_view title, message, button;
    const char* buttonName;
    std::function<void()> close;
  };
  const Notice notices[] = {
      {Panel::EmailNotFound, "FirstEntryEmailNotFoundPanel", kEmailNotFoundTitle,
       kEmailNotFoundMessage, kOkText, "EmailNotFoundClose",
       [this] { ShowPanel(Panel::Recovery); }},
      {Panel::ServerError, "FirstEntryServerErrorPanel", kServerErrorTitle, kServerErrorMessage,
       kOkText, "ServerErrorClose", [this] { ShowPanel(Panel::NewGame); }},
      {Panel::ConfirmCodeError, "FirstEntryCodeErrorPanel", kCodeErrorTitle, kCodeErrorMessage,
       kOkText, "CodeErrorClose", [this] { ShowPanel(Panel::EnterCode); }},
      {Panel::RecoveryComplete, "FirstEntryCompletePanel", kCompleteTitle, kCompleteMessage,
       kQuitText, "RecoveryCompleteClose",
       [this] {
         Hide();
         if (impl_->actions.quit) impl_->actions.quit();
       }},
  };
  for (const Notice& n : notices) {
    auto& p = account::AddPanel(popups, n.name, kNoticeHeight, n.title, n.message, kNoticeMessageY);
    m.panels[index(n.panel)] = &p;
    p.onBack = n.close;
    tap(account::AddButton(*p.root.get(), n.buttonName, n.button, {0, kNoticeButtonY}), n.close);
  }
}

FirstEntryPopup::~FirstEntryPopup() {
  // The panels belong to the popup manager's layer: they go with this popup.
  for (PopupManager::Panel* p : impl_->panels) {
    if (!p) continue;
    p->back.reset();
    p->onBack = nullptr;
    if (engine::Node* n = p->root.get()) n->destroy();
  }
}

void FirstEntryPopup::Show() { ShowPanel(Panel::NewGame); }

void FirstEntryPopup::ShowPanel(Panel panel) {
  Impl& m = *impl_;
  // A reply has come: the panel that shows it sits over the overlay.
  m.stopWaiting();
  if (m.open && *m.open != panel) m.popOut();
  m.popups.ShowTransparentBackground(0);
  m.open = panel;
  m.popups.ShowPanel(m.panel(panel));
}

void FirstEntryPopup::Hide() {
  Impl& m = *impl_;
  m.stopWaiting();
  m.popOut();
  m.popups.HideTransparentBackground();
}

bool FirstEntryPopup::shown() const { return impl_->open.has_value(); }

std::optional<FirstEntryPopup::Panel> FirstEntryPopup::openPanel() const { return impl_->open; }

}  // namespace kalvor
