/*
 * Keeps the machine's button on the stairs screen in step with the level manager. The constructor
 * builds the button hidden and registers an update; each run compares the current loading state
 * with the remembered one and changes the button only when that answer flips. A tap passes
 * straight to the popup, which decides what the player is offered.
 */
#include "game/minigames/threeletter/ui_threleter_button_handler.h"

#include "game/core/level_manager.h"
#include "game/core/mini_game_kinds.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/threeletter/ui_three_letter_popup.h"
#include "game/records/asset_finder.h"
#include "game/shell/widgets.h"
#include "game/tutorial/tutorial_hooks.h"

namespace kalvor {

namespace {
// Bottom right of the stairs screen, clear of the towers' middle and the HUD.
constexpr engine::Vec2 kButtonSize{260, 260};
constexpr engine::Vec2 kButtonPosition{880, 240};
constexpr engine::Vec2 kLabelOffset{0, -150};
}  // namespace

UI_ThreLeterButtonHandler::UI_ThreLeterButtonHandler(ShellContext context,
                                                     LevelManager& levelManager,
                                                     UI_ThreeLetterPopup& popup)
    : Screen(context), levelManager_(levelManager), popup_(popup) {
  layer_ = &addLayer("StairsInterface", engine::Space::Canvas, LayerOrder::StairsInterface);
  engine::Node& button = ui::button(layer_->root(), "ThreeLetterButton", "TlStairsButton",
                                    kButtonSize, kButtonPosition);
  ui::label(button, "Label", MiniGameKindOf(PuzzleType::ThreeLetter).title, kLabelOffset,
            {.fontSize = 44, .color = ui::kIvory, .bold = true});
  button.setActive(false);
  button_ = &button;
  onTap(button, [this](const engine::PointerEventData&) { popup_.ShowPopUp(); });
  addUpdate([this](const engine::Time&) { Follow(); });
}

bool UI_ThreLeterButtonHandler::ButtonAllowed(int stars, bool inMachineTutorial) {
  // The comparison is strict: 25 stars give false, 26 give true outside the tutorial phase.
  return stars > kStarsNeeded && !inMachineTutorial;
}

void UI_ThreLeterButtonHandler::Follow() {
  // On view once the fade to the stairs has ended; gone as a fade away begins.
  const bool onStairs = levelManager_.loadingState() == LoadingState::StairsLoaded &&
                        levelManager_.fadesRunning() == 0;
  // Leaves between flips, so stars gained while the stairs stay on view count at the next arrival.
  if (onStairs == onStairs_) return;
  onStairs_ = onStairs;
  bool show = false;
  if (onStairs) {
    const auto* star = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Star);
    // A player without a star record counts as having 0 stars, which keeps the button hidden.
    show = ButtonAllowed(star ? star->Quantity : 0,
                         TutorialPhaseIs(TutorialPhase::ThreeLetterMachine));
  }
  button_->setActive(show);
}

}  // namespace kalvor
