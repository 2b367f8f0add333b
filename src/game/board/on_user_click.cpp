/*
 * Turns a tap on a map point into a free move, a point action or the machine's activation popup.
 * CheckClickResult drops the tap unless TouchesAllowed agrees, then treats checkpoints apart from
 * puzzle points, and reports handled taps to the tutorial last.
 */
#include "game/board/on_user_click.h"

#include "game/board/activate_machine_popup.h"
#include "game/board/dice_controller.h"
#include "game/board/map_controller.h"
#include "game/board/on_point_enter.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/shell/popup_manager.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {

namespace {}  // namespace

bool OnUserClick::TouchesAllowed() const {
  LevelManager& lm = *refs().levelManager;
  if (lm.loadingState() != LoadingState::MapLoaded) return false;
  if (map_.dice().busy()) return false;
  PopupManager& popups = *refs().popupManager;
  return !popups.IsAnyPopupActive();
}

void OnUserClick::CheckClickResult(MapPoint& point) {
  if (!TouchesAllowed()) return;
  DiceController& dice = map_.dice();
  if (point.isCheckPoint()) {
    // Travel between checkpoints is free; the record is saved by the next move.
    dice.currentPoint = &point;
    map_.MovePlayerToNewLocation(point.position.x, point.position.y);
    // Runs after the move, so a puzzle checkpoint acts with the piece already on it.
    if (point.pointDetails.itemType == ItemType::Puzzle) map_.pointEnter().DoRelaitedAction(point);
    CheckTutorialsActions();
    return;
  }
  // Compares addresses: the tapped object must be the very point the dice controller holds as
  // current.
  if (point.pointDetails.itemType != ItemType::Puzzle || dice.currentPoint != &point) return;
  switch (point.condition()) {
    case Condition::Inactive:
      map_.activateMachinePopup().Show();
      break;
    case Condition::None:
      map_.pointEnter().DoRelaitedAction(point);
      break;
    // Other conditions, such as Achieved, open nothing, yet the tap is still reported to the
    // tutorial below.
    default:
      break;
  }
  CheckTutorialsActions();
}

void OnUserClick::CheckTutorialsActions() { TellTutorial(tutorial::PointTapped{}); }

}  // namespace kalvor
