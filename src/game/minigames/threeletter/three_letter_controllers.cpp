/*
 * Wires the machine into the game: it loads the letter table once, gives it to the board builder,
 * then makes the popup and the button that is handed that popup.
 */
#include "game/minigames/threeletter/three_letter_controllers.h"

#include "game/content/content_loader.h"
#include "game/core/game.h"
#include "game/core/level_manager.h"
#include "game/minigames/threeletter/three_letters_controller.h"
#include "game/shell/popup_manager.h"

namespace kalvor {

ThreeLetterControllers::ThreeLetterControllers(Game& game,
                                               const std::filesystem::path& contentDir) {
  auto letters = std::make_shared<Letters>();
  // With an empty path the table stays empty but is never null.
  if (!contentDir.empty()) *letters = ContentLoader::LoadLetters(contentDir).value;
  game.levelManager().RegisterBoard(PuzzleType::ThreeLetter,
                                    ThreeLettersController::Builder({std::move(letters)}));
  const ShellContext context{game.scene(), game.loop(), game.services()};
  popup_ = std::make_unique<UI_ThreeLetterPopup>(context, game.popupManager(), game.levelManager());
  button_ = std::make_unique<UI_ThreLeterButtonHandler>(context, game.levelManager(), *popup_);
}

ThreeLetterControllers::~ThreeLetterControllers() {
  // The button was given the popup by reference, so it goes first.
  button_.reset();
  popup_.reset();
}

}  // namespace kalvor
