/*
 * Collects an optional code, stores it and hands the creation of the account to a callback.
 * Confirm and skip both end in Impl::send, which saves the record, closes the popup, raises the
 * loading overlay and calls createUser, passing true for a typed code and false for a skip.
 * ShowErrorBox puts up the second panel, whose button and back key return to the input through
 * Show. The two open flags record which panel is up, and close clears both.
 */
#include "game/online/enter_referral_popup.h"

#include "game/online/account_panels.h"
#include "game/records/player_inventory.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/popup_manager.h"
#include "game/shell/text_box.h"

namespace kalvor {

namespace {

using engine::Vec2;

// Used as +200 and -200, so the two buttons' positions are 400 apart.
constexpr float kButtonsX = 200;  // either side of the centre; confirm on the right
constexpr Vec2 kGiftSize{160, 160};
constexpr Vec2 kBadgeSize{150, 150};

constexpr std::string_view kSending = "در حال ارسال اطلاعات";
constexpr std::string_view kTitle = "کد معرف";
constexpr std::string_view kMessage = "اگر دوستی تو را دعوت کرده، کد معرفش را بنویس.";
constexpr std::string_view kHint = "کد معرف";
constexpr std::string_view kConfirmText = "تأیید";
constexpr std::string_view kSkipText = "کد ندارم";
constexpr std::string_view kErrorTitle = "خطا";
constexpr std::string_view kErrorMessage =
    "ساختن حساب انجام نشد. اتصال را بررسی کن و دوباره "
    "امتحان کن.";
constexpr std::string_view kOkText = "باشه";

}  // namespace

struct EnterReferralPopup::Impl {
  Impl(PopupManager& p, Actions a) : group(p), actions(std::move(a)) {}
  PopupManager::PanelGroup group;
  Actions actions;
  PopupManager::Panel* input = nullptr;
  PopupManager::Panel* error = nullptr;
  std::unique_ptr<ui::TextBox> box;
  engine::NodeRef closeButton;
  // At most one of these two flags is set: open sets them as opposites and close clears both.
  bool inputOpen = false;
  bool errorOpen = false;

  void open(bool showError) {
    // Last on the layer: over the loading overlay a failed request leaves up.
    group.Show(showError ? *error : *input);
    inputOpen = !showError;
    errorOpen = showError;
    if (inputOpen) box->focus();
  }
  // Stores the code (empty when skipped), then asks for the account.
  void send(std::string code, bool included) {
    if (PlayerInventory* inv = PlayerInventory::refrence) {
      inv->profileData.response.agent_ref_code = std::move(code);
      inv->SavePlayerProfile();
    }
    // Closing comes before the request, so a createUser that fails at once can open the error box
    // without this close taking it down again.
    close();
    if (LoadingAndErrorPopups* l = account::Loading()) l->ShowLoadingMessage(kSending);
    if (actions.createUser) actions.createUser(included);
  }
  void close() {
    // The dark background is someone else's when this popup showed nothing.
    if (!inputOpen && !errorOpen) return;
    account::DropFocus(*box);
    group.Close();
    inputOpen = errorOpen = false;
  }
};

EnterReferralPopup::EnterReferralPopup(ShellContext context, PopupManager& popups, Actions actions)
    : Screen(context), impl_(std::make_unique<Impl>(popups, std::move(actions))) {
  Impl& m = *impl_;
  auto tap = [this](engine::Node& node, std::function<void()> handler) {
    onTap(node, [handler = std::move(handler)](const engine::PointerEventData&) { handler(); });
  };

  m.input = &account::AddPanel(popups, "ReferralPanel", account::kInputHeight,
                               {kTitle, "RewardItem", kGiftSize, kMessage});
  engine::Node& input = *m.input->root.get();
  // Shared by the back key and the close control. It looks at back when pressed, not when built,
  // so the owner can set it after construction.
  auto leave = [this] {
    Impl& i = *impl_;
    // The account is made by confirm or skip, unless there is a way back.
    if (!i.inputOpen || !back) return;
    // Nothing is on its way while the box is open: a failed creation's
    // overlay goes too.
    i.close();
    if (LoadingAndErrorPopups* l = account::Loading()) l->CloseLoadingScreen();
    back();
  };
  m.input->onBack = leave;
  m.closeButton = &account::AddCloseButton(input, "ReferralClose", account::kInputHeight);
  tap(*m.closeButton.get(), leave);
  m.box = std::make_unique<ui::TextBox>(input, "ReferralCodeBox", kHint, account::kBoxSize,
                                        Vec2{0, account::kInputBoxY}, owner());
  m.box->setMaxLetters(account::kReferralCodeLetters);
  auto confirm = [this] {
    Impl& i = *impl_;
    // Once: a second tap or Enter while the box pops out does nothing.
    if (!i.inputOpen || !account::LongEnough(i.box->text())) return;
    // send receives the tidied text, while the length test above ran on the text as typed.
    i.send(account::AsciiDigits(account::Trimmed(i.box->text())), true);
  };
  m.box->onSubmit = confirm;
  tap(account::AddButton(input, "ReferralConfirm", kConfirmText,
                         {kButtonsX, account::kInputButtonY}),
      confirm);
  tap(account::AddButton(input, "ReferralSkip", kSkipText, {-kButtonsX, account::kInputButtonY},
                         false),
      [this] {
        // Skip needs the same guard as confirm: send closes the box first, so a second tap finds
        // inputOpen false and no second account is asked for.
        if (impl_->inputOpen) impl_->send("", false);
      });

  m.error = &account::AddPanel(popups, "ReferralErrorPanel", account::kNoticeHeight,
                               {kErrorTitle, "AccountAlert", kBadgeSize, kErrorMessage});
  m.error->onBack = [this] { Show(); };
  m.group.Add(*m.input);
  m.group.Add(*m.error);
  tap(account::AddButton(*m.error->root.get(), "ReferralErrorClose", kOkText,
                         {0, account::kNoticeButtonY}),
      [this] { Show(); });
}

EnterReferralPopup::~EnterReferralPopup() { impl_->group.Release(); }

void EnterReferralPopup::Show() {
  // The control follows back as it is at this moment, so back must be set before Show for the
  // control to appear.
  if (engine::Node* close = impl_->closeButton.get()) close->setActive(static_cast<bool>(back));
  impl_->open(false);
}

void EnterReferralPopup::ShowErrorBox() { impl_->open(true); }

void EnterReferralPopup::Hide() { impl_->close(); }

// False while the request is under way, since send has closed the panels by then.
bool EnterReferralPopup::shown() const { return impl_->inputOpen || impl_->errorOpen; }

bool EnterReferralPopup::errorBoxShown() const { return impl_->errorOpen; }

}  // namespace kalvor
