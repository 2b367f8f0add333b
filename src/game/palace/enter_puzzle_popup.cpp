/*
 * Shows a map point's puzzle in a scaling panel and starts it on request. ShowEnterPuzzleMenu
 * stores the point and chooses between the normal contents and the shut door's text, using
 * CheckDoorStatus for doors. Both the enter button and the close button end in
 * DoNotShowEnterPuzzleMenu, which plays the closing animation. closing_ marks that animation, so
 * that the popup counts as closed from its first moment, while its nodes are still visible.
 */
#include "game/palace/enter_puzzle_popup.h"

#include "engine/persian_digits.h"
#include "game/core/flow_interfaces.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/mini_game_kinds.h"
#include "game/core/references_manager.h"
#include "game/palace/stair_rules.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Vec2;

constexpr Vec2 kPanelSize{900, 1100};
constexpr Vec2 kLogoSize{420, 420};
constexpr Vec2 kLogoPosition{0, 265};
constexpr Vec2 kLevelPosition{0, 0};
constexpr float kLevelFontSize = 64;
constexpr Vec2 kInvitationPosition{0, -205};
constexpr Vec2 kDoorTextPosition{0, 60};
constexpr float kTextFontSize = 52;
// The door's invitation runs to three lines: a little smaller, clear of the button.
constexpr float kInvitationFontSize = 46;
constexpr float kTextWidth = 720;
constexpr Vec2 kEnterSize{360, 140};
constexpr Vec2 kEnterPosition{0, -435};
constexpr Vec2 kCloseSize{110, 110};
constexpr Vec2 kClosePosition{395, 495};
constexpr std::string_view kEnterText = "ورود";
constexpr std::string_view kLevelPrefix = "مرحلهٔ ";

}  // namespace

// The text must contain the three characters "{0}": std::string::replace throws if find returns
// npos.
std::string EnterPuzzlePopup::DoorText(int missingStars) {
  std::string text(kDoorText);
  const auto at = text.find("{0}");
  text.replace(at, 3, engine::persianNumber(missingStars));
  return text;
}

std::string_view EnterPuzzlePopup::InvitationText(PuzzleType type) {
  return MiniGameKindOf(type).invitation;
}

std::string_view EnterPuzzlePopup::LogoOf(PuzzleType type) { return MiniGameKindOf(type).logo; }

EnterPuzzlePopup::EnterPuzzlePopup(ShellContext context, PopupManager& popups, BackKeys& backKeys)
    : Screen(context), backKeys_(backKeys) {
  engine::Node& root =
      ui::picture(addRoot(popups.layer().root(), "EnterPuzzle"), "EnterPuzzlePopup", "PopupFrame",
                  kPanelSize, {ui::kCanvasCentreX, ui::kCanvasCentreY});
  root.parent()->setActive(false);
  // root_ is the outer node that is switched on and off; panel_ is the frame inside it, which the
  // animations scale.
  root_ = root.parent();
  panel_ = &root;
  logo_ = &ui::picture(root, "PuzzleLogo", "Logo_VocabPass", kLogoSize, kLogoPosition);
  level_ = &ui::label(root, "PuzzleLevel", "", kLevelPosition,
                      {kLevelFontSize, ui::kInk, kTextWidth, true});
  invitation_ = &ui::label(root, "PuzzleInvitation", "", kInvitationPosition,
                           {kInvitationFontSize, ui::kInk, kTextWidth});
  doorText_ = &ui::label(root, "DoorText", "", kDoorTextPosition,
                         {kTextFontSize + 6, ui::kInk, kTextWidth, true});
  enter_ = &ui::button(root, "EnterPuzzleButton", "ButtonConfirm", kEnterSize, kEnterPosition,
                       kEnterText, {56, ui::kWhite, 0, true});
  onTap(*enter_.get(), [this](const engine::PointerEventData&) { EnterPuzzle(); });
  onTap(ui::button(root, "CloseEnterPuzzle", "CloseButton", kCloseSize, kClosePosition),
        [this](const engine::PointerEventData&) { DoNotShowEnterPuzzleMenu(); });
  HideContents();
}

bool EnterPuzzlePopup::open() const {
  const engine::Node* r = root_.get();
  return r && r->activeSelf() && !closing_;
}

// Each opening starts from here, so nothing from the previous puzzle or door remains visible.
void EnterPuzzlePopup::HideContents() {
  for (engine::Node* n :
       {logo_.get(), level_.get(), invitation_.get(), doorText_.get(), enter_.get()})
    if (n) n->setActive(false);
}

void EnterPuzzlePopup::ShowEnterPuzzleMenu(LoadedPoint point) {
  engine::Node& root = *root_.get();
  engine::Node& panel = *panel_.get();
  HideContents();
  closing_ = false;
  root.setActive(true);
  root.setAsLastSibling();
  // A closing animation still running on the panel would fight the opening one and hide the popup
  // at its end.
  tweens().killTarget(panel);
  panel.setScale(0);
  own(tweens().scale(panel, 1, kScaleSeconds));
  back_ = backKeys_.push([this] { DoNotShowEnterPuzzleMenu(); });
  point_ = point;
  // The frame is already open with its back key registered, so the player can still close an empty
  // popup.
  if (!point.pointDetails) {
    HandyLogger::Reference().Log("The enter-puzzle popup was opened without a point", "red");
    return;
  }
  const PointDetails& details = *point.pointDetails;
  ui::setLabelText(*level_.get(),
                   std::string(kLevelPrefix) + engine::persianNumber(details.levelNumber));
  const PuzzleType type = details.puzzleType;
  const bool door = MiniGameKindOf(type).isDoor;
  const int mapId = point.pointInformation ? point.pointInformation->mapId : 0;
  // A shut door shows its text alone, without the enter button. With 12 stars required and 9
  // claimed, the text asks for 3 more.
  if (door && !CheckDoorStatus(mapId)) {
    sendBack_ = true;
    ui::setLabelText(*doorText_.get(), DoorText(requireStars - claimedStars));
    doorText_->setActive(true);
    return;
  }
  logo_->setSprite(std::string(LogoOf(type)), kLogoSize);
  ui::setLabelText(*invitation_.get(), InvitationText(type));
  for (engine::Node* n : {logo_.get(), level_.get(), invitation_.get(), enter_.get()})
    n->setActive(true);
}

// Reads the stored record anew on each call and leaves both star counts in the public fields,
// where the door text takes them from. An equal count opens the door; a map without an entry
// counts as shut.
bool EnterPuzzlePopup::CheckDoorStatus(int mapID) {
  HandyLogger::Reference().Log("Checking Door Status");
  const MapsAndTowersData record = ReadMapRecord(*services().prefs);
  for (const MapData& entry : record.MapData) {
    if (entry.mapId != mapID) continue;
    requireStars = entry.requireStars;
    claimedStars = entry.claimedStars;
    return claimedStars >= requireStars;
  }
  return false;
}

void EnterPuzzlePopup::EnterPuzzle() {
  if (!open()) return;
  // A local copy, so the point being loaded does not depend on point_ while the level manager
  // runs.
  const LoadedPoint point = point_;
  refs().levelManager->LoadPuzzleGame(point);
  DoNotShowEnterPuzzleMenu();
}

void EnterPuzzlePopup::DoNotShowEnterPuzzleMenu() {
  // Also stops a second tap during the animation, which would otherwise send the piece back or
  // notify the popup manager twice.
  if (!open()) return;
  closing_ = true;
  back_.reset();
  if (sendBack_) {
    refs().mapController->MovePlayerToStartPoint();
    sendBack_ = false;
  }
  // The contents and the root stay active until the shrinking ends; hiding them earlier would cut
  // the animation off.
  own(tweens().scale(*panel_.get(), 0, kScaleSeconds)).onComplete([this] {
    HideContents();
    if (engine::Node* r = root_.get()) r->setActive(false);
    closing_ = false;
  });
  refs().popupManager->HideEnterPuzzlePopup();
}

}  // namespace kalvor
