/*
 * Loads the tower designs, builds the palace's controllers from the game's parts and registers
 * them with the references and the popup manager. The registered pointers are not owning, so this
 * object must outlive their use.
 */
#include "game/palace/palace_controllers.h"

#include "game/core/game.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/shell/popup_manager.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {

PalaceControllers::PalaceControllers(Game& game, const std::filesystem::path& contentDir,
                                     bool debugPanels)
    : game_(game) {
  const ShellContext context{game.scene(), game.loop(), game.services()};
  TowerDesignsLoad towers = LoadTowerDesigns(contentDir);
  for (const std::string& e : towers.errors) HandyLogger::Reference().Log("Towers: " + e, "red");
  // Design errors are logged and kept, but do not stop the building; the caller must look at
  // designFaults().
  designFaults_ = towers.errors;
  LevelManager& flow = game.levelManager();
  stairs_ = std::make_unique<TowerAndStairHandler>(context, *flow.canvases().levelSelectionCanvas,
                                                   game.scene().camera(), std::move(towers.value),
                                                   game.popupManager(), game.tutorial());
  enterPuzzle_ = std::make_unique<EnterPuzzlePopup>(context, game.popupManager(), game.backKeys());
  itemCollect_ = std::make_unique<ItemCollectPopup>(context, game.popupManager(), game.backKeys());
  if (debugPanels)
    stairJumpPanel_ =
        std::make_unique<StairJumpPanel>(context, flow.canvases().mainMenuCanvas->root(), *stairs_);
  game.references().towerAndStairHandler = stairs_.get();
  game.popupManager().SetItemCollectPopup(itemCollect_.get());
  game.popupManager().SetEnterPuzzlePopup(enterPuzzle_.get());
}

// Registrations go first, so that no one is left with a pointer to a destroyed controller. The
// stair jump panel was given a reference to the stairs, so it is destroyed before them.
PalaceControllers::~PalaceControllers() {
  ReferencesManager& refs = game_.references();
  // Cleared only if it still points to this object's handler, so another one's registration
  // survives.
  if (refs.towerAndStairHandler == stairs_.get()) refs.towerAndStairHandler = nullptr;
  game_.popupManager().SetItemCollectPopup(nullptr);
  game_.popupManager().SetEnterPuzzlePopup(nullptr);
  stairJumpPanel_.reset();
  itemCollect_.reset();
  enterPuzzle_.reset();
  stairs_.reset();
}

}  // namespace kalvor
