#include "game/online/enter_referral_popup.h"

#include "game/core/references_manager.h"
#include "game/online/account_panels.h"
#include "game/online/account_text_field.h"
#include "game/records/player_inventory.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/popup_manager.h"

namespace kalvor {

namespace {

using engine::Vec2;

constexpr float kInputHeight = 900;
constexpr float kMessageY = 220;
constexpr float kBoxY = 10;
constexpr float kButtonsY = -240;
constexpr float kButtonsX = 200;  // either side of the centre; confirm on the right
constexpr float kErrorHeight = 660;
constexpr float kErrorMessageY = 60;
constexpr float kErrorButtonY = -190;

constexpr std::string_view kSending = "در حال ارسال اطلاعات";
constexpr std::string_view kTitle = "کد معرف";
constexpr std::string_view kMessage =
    "اگر دوستی تو را به بازی دعوت کرده، کد معرفش را "
    "بنویس.";
constexpr std::string_view kHint = "کد معرف";
constexpr std::string_view kConfirmText = "تأیید";
constexpr std::string_view kSkipText = "کد ندارم";
constexpr std::string_view kErrorTitle = "خطا";
constexpr std::string_view kErrorMessage =
    "ساختن حساب انجام نشد. اتصال اینترنت را بررسی کن و "
    "دوباره امتحان کن.";
constexpr std::string_view kOkText = "باشه";

}  // namespace

struct EnterReferralPopup::Impl {
  Impl(PopupManager& p, Actions a) : popups(p), actions(std::move(a)) {}
  PopupManager& popups;
  Actions actions;
  PopupManager::Panel* input = nullptr;
  PopupManager::Panel* error = nullptr;
  std::unique_ptr<AccountTextField> box;
  bool inputOpen = false;
  bool errorOpen = false;

  void open(bool showError) {
    popups.ShowTransparentBackground(0);
    PopupManager::Panel& out = showError ? *input : *error;
    PopupManager::Panel& in = showError ? *error : *input;
    popups.HidePanel(out);
    // Last on the layer: over the loading overlay a failed request leaves up.
    popups.ShowPanel(in);
    inputOpen = !showError;
    errorOpen = showError;
  }
  // Stores the code (empty when skipped), then asks for the account.
  void send(std::string code, bool included) {
    if (PlayerInventory* inv = PlayerInventory::refrence) {
      inv->profileData.response.agent_ref_code = std::move(code);
      inv->SavePlayerProfile();
    }
    close();
    if (LoadingAndErrorPopups* l = refs().loadingAndErrorPopups) l->ShowLoadingMessage(kSending);
    if (actions.createUser) actions.createUser(included);
  }
  void close() {
    popups.HidePanel(*input);
    popups.HidePanel(*error);
    inputOpen = errorOpen = false;
    popups.HideTransparentBackground();
  }
};

EnterReferralPopup::EnterReferralPopup(ShellContext context, PopupManager& popups,
                                       BackKeys& backKeys, Actions actions)
    : Screen(context), impl_(std::make_unique<Impl>(popups, std::move(actions))) {
  (void)backKeys;  // the popup manager's panels hold the back key
  Impl& m = *impl_;
  auto tap = [this](engine::Node& node, std::function<void()> handler) {
    onTap(node, [handler = std::move(handler)](const engine::PointerEventData&) { handler(); });
  };

  m.input = &account::AddPanel(popups, "ReferralPanel", kInputHeight, kTitle, kMessage, kMessageY);
  // The account is made by confirm or skip: the back key waits for either.
  m.input->onBack = [] {};
  engine::Node& input = *m.input->root.get();
  m.box = std::make_unique<AccountTextField>(input, "ReferralCodeBox", kHint, account::kBoxSize,
                                             Vec2{0, kBoxY}, owner());
  auto confirm = [this] {
    Impl& i = *impl_;
    if (!account::LongEnough(i.box->text())) return;
    i.send(account::Trimmed(i.box->text()), true);
  };
  m.box->onSubmit = confirm;
  tap(account::AddButton(input, "ReferralConfirm", kConfirmText, {kButtonsX, kButtonsY}), confirm);
  tap(account::AddButton(input, "ReferralSkip", kSkipText, {-kButtonsX, kButtonsY}, false),
      [this] { impl_->send("", false); });

  m.error = &account::AddPanel(popups, "ReferralErrorPanel", kErrorHeight, kErrorTitle,
                               kErrorMessage, kErrorMessageY);
  m.error->onBack = [this] { Show(); };
  tap(account::AddButton(*m.error->root.get(), "ReferralErrorClose", kOkText, {0, kErrorButtonY}),
      [this] { Show(); });
}

EnterReferralPopup::~EnterReferralPopup() {
  for (PopupManager::Panel* p : {impl_->input, impl_->error}) {
    if (!p) continue;
    p->back.reset();
    p->onBack = nullptr;
    if (engine::Node* n = p->root.get()) n->destroy();
  }
}

void EnterReferralPopup::Show() { impl_->open(false); }

void EnterReferralPopup::ShowErrorBox() { impl_->open(true); }

void EnterReferralPopup::Hide() { impl_->close(); }

bool EnterReferralPopup::shown() const { return impl_->inputOpen || impl_->errorOpen; }

bool EnterReferralPopup::errorBoxShown() const { return impl_->errorOpen; }

}  // namespace kalvor
