/*
 * Turns the state of the running game into one JSON object for outside tools and tests.
 * GameStateView asks one helper for each larger section, and the helpers read the live objects
 * through Game's accessors without keeping anything between calls. The type is the ordered JSON,
 * so keys come out in the order they are assigned here. Something that is not there is mostly
 * written as null instead of leaving its key out, so a reader finds the same top-level keys in
 * every state.
 */
#include "game/core/game_state_view.h"

#include "engine/scene/layer.h"
#include "engine/scene/node.h"
#include "game/board/map_controller.h"
#include "game/board/on_point_enter.h"
#include "game/core/game.h"
#include "game/core/level_manager.h"
#include "game/core/mini_game_board.h"
#include "game/records/player_inventory.h"
#include "game/records/progress_data.h"
#include "game/tutorial/action_circle_handler.h"
#include "game/tutorial/dialog_animation_handler.h"
#include "game/tutorial/pointer_finger_animations.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {

namespace {

using Json = nlohmann::ordered_json;

// A node that was destroyed but is still pointed at counts as no node, so its path is not asked
// for and the result is JSON null.
Json pathOrNull(const engine::Node* node) {
  if (node == nullptr || node->destroyed()) return nullptr;
  return node->path();
}

std::string_view toString(PointerFingerAnimations::Motion motion) {
  using Motion = PointerFingerAnimations::Motion;
  switch (motion) {
    case Motion::None:
      return "None";
    case Motion::Click:
      return "Click";
    case Motion::PointTo:
      return "PointTo";
    case Motion::DragAndDrop:
      return "DragAndDrop";
    case Motion::PointAndClick:
      return "PointAndClick";
  }
  // Reached only by a value outside the cases above, which then reads as no motion.
  return "None";
}

std::string_view toString(Condition condition) {
  switch (condition) {
    case Condition::None:
      return "None";
    case Condition::Achieved:
      return "Achieved";
    case Condition::Solved:
      return "Solved";
    case Condition::Inactive:
      return "Inactive";
  }
  return "None";
}

// The popups on view: the popup layer's shown panels, bottom first (a panel
// raised over another becomes the last sibling).
Json popups(Game& game) {
  // Made an array at once: a missing layer or an empty one gives [], where a default Json would
  // give null.
  Json out = Json::array();
  engine::Layer* layer = game.scene().layer("LoadingAndPopups");
  if (layer == nullptr) return out;
  for (const engine::Node* child : layer->root().children()) {
    // The dark background is a sibling of the panels in this layer but no popup itself, so it is
    // left out even while active.
    if (!child->activeSelf() || child->name() == "TransparentBlackBackground") continue;
    // The error boxes stand in a holder of their own, each one a popup.
    if (child->name() == "ErrorBoxes") {
      // Each active box is listed under its own name, at the holder's place in the order; the
      // holder's name never appears. Two active boxes give two entries, and none gives none.
      for (const engine::Node* box : child->children())
        if (box->activeSelf()) out.push_back(box->name());
      continue;
    }
    out.push_back(child->name());
  }
  return out;
}

Json tutorialView(Game& game) {
  TutorialAndDialogManager& t = game.tutorial();
  const TutorialProgress& progress = game.levelManager().GetTutorialProgress();
  Json out;
  out["phase"] = progress.tutorial_level;
  // The stored level is a plain number, so it is checked before the cast to the enum. A number
  // that is no phase still shows under "phase", with a null name beside it.
  out["phase_name"] = IsTutorialPhase(progress.tutorial_level)
                          ? Json(toString(static_cast<TutorialPhase>(progress.tutorial_level)))
                          : Json(nullptr);
  out["step"] = t.Step;
  out["complete"] = progress.is_complete != 0;
  out["blocked"] = t.touchesBlocked();
  if (t.dialogBox().open()) {
    // The text node is looked up by name and may be missing or carry no text; the dialog is then
    // still reported, with an empty text.
    const engine::Node* text = t.dialogBox().root().findByName("DialogText");
    const engine::TextContent* content = text ? text->text() : nullptr;
    out["dialog"] = {{"number", t.dialogNumberThatClicked},
                     {"text", content ? content->text : std::string()},
                     // The continue button answers it (not while it opens or goes).
                     {"answerable", !t.readyForNext && !t.dialogAnswered()}};
  } else {
    out["dialog"] = nullptr;
  }
  const PointerFingerAnimations& finger = t.pointerFinger();
  // The finger needs both to be shown and to have a motion; one of the two alone gives null. Its
  // target and end can each be null on their own.
  if (finger.shown() && finger.motion() != PointerFingerAnimations::Motion::None) {
    out["finger"] = {{"mode", toString(finger.motion())},
                     {"target", pathOrNull(finger.target())},
                     {"end", pathOrNull(finger.end())}};
  } else {
    out["finger"] = nullptr;
  }
  const ActionCircleHandler& ring = t.actionCircle();
  // Null has two meanings here: the ring is hidden, or it is shown and its target node is gone.
  out["ring"] = ring.circleShown() ? pathOrNull(ring.target()) : Json(nullptr);
  return out;
}

Json balances(Game& game) {
  Json out = Json::object();
  for (const auto& entry : game.inventory().inventoryData.data) {
    // Entries without a name have no key to stand under and are skipped. Assigning by key means a
    // repeated name keeps the last quantity: 3 and then 5 under one name gives 5.
    if (entry.PlayerAsset.name) out[*entry.PlayerAsset.name] = entry.Quantity;
  }
  return out;
}

Json stairView(Game& game) {
  const PlayerProgress& p = game.progress().playerProgress;
  return {{"tower", p.CurrentTowerIndex},
          {"index", p.CurrentStairIndex},
          {"number", p.CurrentStairNumber}};
}

Json mapView(Game& game) {
  MapController& board = game.mapController();
  // Tested before the points are read: with no map loaded the whole section is null, not an object
  // with an empty list.
  if (!board.mapLoaded()) return nullptr;
  Json points = Json::array();
  int left = 0;
  for (const auto& point : board.points) {
    const PointDetails& d = point->pointDetails;
    const bool puzzle = d.itemType == ItemType::Puzzle;
    // Counts the puzzle points still to be solved. Achieved is not enough: puzzles that are
    // Solved, Achieved and None give 2, and points of other item types do not count.
    if (puzzle && point->condition() != Condition::Solved) ++left;
    Json p;
    p["id"] = point->id();
    p["path"] = pathOrNull(point->node.get());
    p["item"] = OnPointEnter::ItemTypeName(d.itemType);
    p["puzzle"] = puzzle ? Json(toString(d.puzzleType)) : Json(nullptr);
    p["condition"] = toString(point->condition());
    p["checkpoint"] = point->isCheckPoint();
    p["next"] = point->links();
    points.push_back(std::move(p));
  }
  const MapPoint* current = board.currentPoint();
  // Loaded and shown are separate, so the points can be listed while "shown" is false.
  return {{"id", board.mapID},
          {"shown", board.mapShown()},
          {"current", current ? Json(current->id()) : Json(nullptr)},
          {"moving", board.PieceIsMoving()},
          {"left", left},
          {"points", std::move(points)}};
}

}  // namespace

std::string_view toString(LoadingState state) {
  switch (state) {
    case LoadingState::Loading:
      return "Loading";
    case LoadingState::MainMenuLoaded:
      return "MainMenuLoaded";
    case LoadingState::MiniGameLoaded:
      return "MiniGameLoaded";
    case LoadingState::MapLoaded:
      return "MapLoaded";
    case LoadingState::StairsLoaded:
      return "StairsLoaded";
  }
  // A value outside the listed states reads as Loading.
  return "Loading";
}

nlohmann::ordered_json GameStateView(Game& game) {
  LevelManager& levels = game.levelManager();
  Json out;
  out["screen"] = toString(levels.loadingState());
  out["fading"] = levels.fadesRunning() > 0;
  out["popups"] = popups(game);
  out["tutorial"] = tutorialView(game);
  out["hud"] = balances(game);
  out["stair"] = stairView(game);
  out["map"] = mapView(game);
  const MiniGameBoard* board = levels.boardOnScreen();
  out["board"] = board ? Json(board->kind().sourceLabel) : Json(nullptr);
  out["time"] = game.loop().time().elapsed();
  return out;
}

// dump() without an indent writes no line breaks and escapes those inside strings, so the result
// stays on one line. It throws on a string that is not valid UTF-8.
std::string GameStateLine(Game& game) { return GameStateView(game).dump(); }

}  // namespace kalvor
