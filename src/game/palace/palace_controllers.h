#pragma once

// The palace's controllers as the game builds them: the towers and stairs,
// the enter-puzzle popup, the item collection popup and, with the debug
// flag, the stair jump. Building them registers them; destroying them
// takes the registrations back.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/palace/enter_puzzle_popup.h"
#include "game/palace/stair_jump_panel.h"
#include "game/palace/tower_and_stair_handler.h"
#include "game/rewards/item_collect_popup.h"

namespace kalvor {

class Game;

class PalaceControllers {
 public:
  // Towers from <contentDir>/towers.json.
  PalaceControllers(Game& game, const std::filesystem::path& contentDir, bool debugPanels);
  ~PalaceControllers();

  TowerAndStairHandler& stairs() { return *stairs_; }
  EnterPuzzlePopup& enterPuzzle() { return *enterPuzzle_; }
  ItemCollectPopup& itemCollect() { return *itemCollect_; }
  StairJumpPanel* stairJumpPanel() { return stairJumpPanel_.get(); }
  // What towers.json could not give (the game does not start with a broken palace).
  const std::vector<std::string>& designFaults() const { return designFaults_; }

 private:
  std::vector<std::string> designFaults_;
  Game& game_;
  std::unique_ptr<TowerAndStairHandler> stairs_;
  std::unique_ptr<EnterPuzzlePopup> enterPuzzle_;
  std::unique_ptr<ItemCollectPopup> itemCollect_;
  std::unique_ptr<StairJumpPanel> stairJumpPanel_;
};

}  // namespace kalvor
