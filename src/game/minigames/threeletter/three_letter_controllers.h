#pragma once

// The ThreeLetter machine as the game builds it: the stairs-screen button
// with its entry popup, and the board registered for ThreeLetter points.
// Building it registers them; destroying it takes the registrations back.

#include <filesystem>
#include <memory>

#include "game/minigames/threeletter/ui_three_letter_popup.h"
#include "game/minigames/threeletter/ui_threleter_button_handler.h"

namespace kalvor {

class Game;

class ThreeLetterControllers {
 public:
  // The letter table is read from `contentDir` (empty: none, the machine shows no letters).
  ThreeLetterControllers(Game& game, const std::filesystem::path& contentDir);
  ~ThreeLetterControllers();

  UI_ThreeLetterPopup& popup() { return *popup_; }
  UI_ThreLeterButtonHandler& buttonHandler() { return *button_; }

 private:
  std::unique_ptr<UI_ThreeLetterPopup> popup_;
  std::unique_ptr<UI_ThreLeterButtonHandler> button_;
};

}  // namespace kalvor
