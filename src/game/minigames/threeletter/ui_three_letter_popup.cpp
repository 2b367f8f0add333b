/*
 * Offers the way into the ThreeLetter game in exchange for one Ticket. ShowPopUp picks the text
 * and shows or hides the enter button by the player's Tickets. LoadThreeLetter checks again and
 * hands the level manager the point's settings with two callbacks, one that takes the payment and
 * one that leads back to the level selection. The popup itself takes no Ticket at the tap.
 */
#include "game/minigames/threeletter/ui_three_letter_popup.h"

#include "game/board/offer_panel.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/mini_game_kinds.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/shell/widgets.h"
#include "game/tutorial/tutorial_hooks.h"

namespace kalvor {

namespace {
constexpr engine::Vec2 kPanelSize{900, 760};
constexpr float kDialogY = 90;
constexpr engine::Vec2 kEnterPosition{0, -230};
constexpr engine::Vec2 kClosePosition{390, 320};
constexpr float kTitleY = 320;

std::string twoLines(std::string_view first, std::string_view second) {
  return std::string(first) + "\n" + std::string(second);
}
}  // namespace

UI_ThreeLetterPopup::UI_ThreeLetterPopup(ShellContext context, PopupManager& popups,
                                         LevelManager& levelManager)
    : Screen(context), popups_(popups), levelManager_(levelManager) {
  // These settings are members because LoadThreeLetter passes their address to the level manager.
  // The totals add up to 6 + 4 + 2 + 0 = 12 words, and the machine uses the first word it gets as
  // its solved example.
  _pointDetails.puzzleType = PuzzleType::ThreeLetter;
  _pointDetails.puzzleDifficulty = PuzzleDifficulty::Easy;
  _pointDetails.puzzleLength = PuzzleLength::Length3;
  _pointDetails.description = true;
  _pointDetails.totalEasyVocab = 6;
  _pointDetails.totalNormalVocab = 4;
  _pointDetails.totalHardVocab = 2;
  _pointDetails.totalVeryHardVocab = 0;

  panel_ = &popups_.AddPanel("ThreeLetterPopup", kPanelSize);
  engine::Node& root = *panel_->root.get();
  engine::Node& plate =
      ui::picture(root, "TitlePlate", "PopupTitlePlate", offer::kTitlePlateSize, {0, kTitleY});
  ui::ribbonTitle(plate, "Title", MiniGameKindOf(PuzzleType::ThreeLetter).title, {0, 6},
                  {.fontSize = 60, .color = ui::kIvory, .bold = true});
  // Below the ribbon, not on it.
  ui::picture(root, "ThreeLetterTicket", "Ticket", {150, 150}, {0, kDialogY + 110});
  dialog_ = &ui::label(root, "ThreeLetterDialog", "", {0, kDialogY - 80},
                       {.fontSize = 56, .color = ui::kInk, .boxWidth = 760});
  enter_ = &offer::button(root, "ThreeLetterEnter", kEnterText, kEnterPosition);
  onTap(*enter_.get(), [this](const engine::PointerEventData&) { LoadThreeLetter(); });
  onTap(ui::button(root, "ThreeLetterClose", "CloseButton", offer::kCloseSize, kClosePosition),
        [this](const engine::PointerEventData&) { HidePopup(); });
  // The back action closes the popup just as the close button does, and HidePopup ignores the call
  // when the popup is not open.
  panel_->onBack = [this] { HidePopup(); };
}

// Looks the item up at each call instead of keeping a count, so a Ticket gained since the last
// showing is seen. A missing item counts as none.
int UI_ThreeLetterPopup::Tickets() {
  const auto* ticket = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Ticket);
  return ticket ? ticket->Quantity : 0;
}

// Text and button change together: without a Ticket the enter button is hidden and the player can
// only close the popup.
void UI_ThreeLetterPopup::ShowText(bool hasTicket) {
  ui::setLabelText(*dialog_.get(), hasTicket ? twoLines(kTicketLine1, kTicketLine2)
                                             : twoLines(kNoTicketLine1, kNoTicketLine2));
  enter_->setActive(hasTicket);
}

void UI_ThreeLetterPopup::ShowPopUp() {
  // A second call while the popup is open must neither push the panel again nor tell the tutorial
  // of another opening.
  if (open()) return;
  // The machine's lesson may hand the ticket it needs: told before the text.
  TellTutorial(tutorial::ThreeLetterPopupOpened{});
  ShowText(Tickets() >= 1);
  popups_.Push(*panel_);
}

void UI_ThreeLetterPopup::HidePopup() {
  if (!open()) return;
  popups_.Pop(*panel_);
}

void UI_ThreeLetterPopup::LoadThreeLetter() {
  // A tap that arrives once the popup has closed must not start another load.
  if (!open()) return;
  auto* ticket = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Ticket);
  if (!ticket || ticket->Quantity < 1) {
    // The button is hidden without a Ticket (the popup said so); a late call spends nothing.
    HandyLogger::Reference().Log("ThreeLetter: no Ticket to enter with; nothing is spent");
    HidePopup();
    return;
  }
  // Tested before the price is made up, so without a board the level manager is not asked to load
  // and the payment callback never exists.
  if (!levelManager_.HasBoard(PuzzleType::ThreeLetter)) {
    HandyLogger::Reference().Log("ThreeLetter: no board is registered; no Ticket is taken", "red");
    HidePopup();
    return;
  }
  // The Ticket is spent in the step that starts the machine, after the fade:
  // a stop during the fade spends nothing.
  LevelManager::EntryPrice price;
  // Runs later than the checks above, so it captures nothing and finds the item anew: the Ticket
  // may have been spent in the meantime. It returns false and takes nothing when there is none
  // left, and takes exactly one otherwise.
  price.pay = [] {
    auto* item = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Ticket);
    if (!item || item->Quantity < 1) return false;
    ItemManager::Decrease(item->PlayerAsset, 1,
                          MiniGameKindOf(PuzzleType::ThreeLetter).sourceLabel);
    return true;
  };
  // Unlike the payment, this callback uses the popup, which must still exist when it is called.
  price.back = [this] { levelManager_.LoadLevelSelection(); };
  levelManager_.LoadThreeLetter({&_pointDetails, &_pointInformation}, std::move(price));
  HidePopup();
}

std::string UI_ThreeLetterPopup::dialogText() const { return ui::labelText(dialog_); }

// A button node that no longer exists counts as not shown.
bool UI_ThreeLetterPopup::enterShown() const {
  const engine::Node* e = enter_.get();
  return e && e->activeSelf();
}

}  // namespace kalvor
