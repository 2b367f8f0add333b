/*
 * Builds the rating prompt once, in the constructor, and decides on each request whether to push
 * it. ShowVotePopup counts the requests and calls PopIn, which does nothing while the panel is
 * open; the later button and the back action both pop it. The rate button records the vote in the
 * prefs and then turns to the store the build is meant for. The counters live in the object, so
 * they start afresh with a new popup.
 */
#include "game/palace/ui_vote_popup.h"

#include "engine/device_bridge.h"
#include "engine/prefs_store.h"
#include "game/core/handy_logger.h"
#include "game/core/tags_and_prefs.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Vec2;

constexpr std::string_view kTitle = "به کالور امتیاز بدهید";
constexpr std::string_view kMessage =
    "از بالا رفتن از پله‌های کاخ لذت می‌برید؟\n"
    "با امتیاز و نظر خود به ما کمک کنید تا پله‌های تازه "
    "بسازیم.";
constexpr std::string_view kRateText = "امتیاز می‌دهم";
constexpr std::string_view kLaterText = "بعداً";

// The message runs to four lines: the panel is tall enough to keep it clear
// of the star above and the buttons below.
constexpr Vec2 kPanelSize{900, 1120};
constexpr Vec2 kTitleSize{620, 130};
constexpr Vec2 kTitlePosition{0, 480};
constexpr Vec2 kIconSize{180, 180};
constexpr Vec2 kIconPosition{0, 310};
constexpr Vec2 kMessagePosition{0, 0};
constexpr float kMessageWidth = 740;
constexpr Vec2 kButtonSize{340, 140};
// With x at 190 and -190 the buttons stand 380 apart; at a width of 340 that leaves a gap of 40
// between them.
constexpr Vec2 kRatePosition{190, -390};
constexpr Vec2 kLaterPosition{-190, -390};

}  // namespace

UIVotePopup::UIVotePopup(ShellContext context, PopupManager& popups, BuildStoreTarget target)
    : Screen(context),
      storeTarget(target),
      popups_(popups),
      panel_(popups.AddPanel("VotePopup", kPanelSize)) {
  engine::Node& root = *panel_.root.get();
  engine::Node& title =
      ui::picture(root, "VoteTitlePlate", "PopupTitlePlate", kTitleSize, kTitlePosition);
  ui::ribbonTitle(title, "VoteTitle", kTitle, {0, 10}, {56, ui::kIvory, 0, true});
  ui::picture(root, "VoteIcon", "Star", kIconSize, kIconPosition);
  ui::label(root, "VoteMessage", kMessage, kMessagePosition, {46, ui::kInk, kMessageWidth});
  // The handlers capture this, so the popup must still exist whenever its panel can be tapped or
  // sent back.
  onTap(ui::button(root, "VoteRate", "ButtonConfirm", kButtonSize, kRatePosition, kRateText,
                   {50, ui::kWhite, 0, true}),
        [this](const engine::PointerEventData&) { OnRateClicked(); });
  onTap(ui::button(root, "VoteLater", "ButtonCancel", kButtonSize, kLaterPosition, kLaterText,
                   {50, ui::kWhite, 0, true}),
        [this](const engine::PointerEventData&) { OnLaterClicked(); });
  panel_.onBack = [this] { OnLaterClicked(); };
}

bool UIVotePopup::open() const { return popups_.IsOpen(panel_); }

void UIVotePopup::ShowVotePopup() {
  if (!votePopupShown) {
    votePopupShown = true;
    PopIn();
    return;
  }
  // The first request has already shown the prompt. The next three bring the count to 1, 2 and 3
  // without a show; the one after makes it 4, above 3, so the count restarts and the prompt
  // appears.
  if (++stairAttemptNumber > kRequestsBetweenShows) {
    stairAttemptNumber = 0;
    PopIn();
  }
}

void UIVotePopup::PopIn() {
  if (open()) return;
  popups_.Push(panel_);
}

void UIVotePopup::OnRateClicked() {
  // Stored before the switch, so the vote is recorded in a build without a store page too.
  services().prefs->setInt(TagsAndPrefs::ThePlayerVoted, 1);
  switch (storeTarget) {
    case BuildStoreTarget::Bazzar:
      services().device->openLink(kBazzarLink, engine::LinkAction::Edit, kBazzarPackage);
      break;
    case BuildStoreTarget::Myket:
      services().device->openLink(kMyketLink, engine::LinkAction::View);
      break;
    case BuildStoreTarget::GooglePlay:
      HandyLogger::Reference().Log("This build has no store page to rate");
      break;
  }
}

void UIVotePopup::OnLaterClicked() {
  if (!open()) return;
  popups_.Pop(panel_);
}

}  // namespace kalvor
