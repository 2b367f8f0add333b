#pragma once

// OnPointEnter: what a point does when the piece stops on it (or the player
// touches a puzzle point): hand over its item through the collection popup,
// throw the piece back to a lower checkpoint, or offer its puzzle; then the
// tutorial hooks and the bookkeeping (the map record and the inventory).

#include <string_view>

#include "game/board/map_point.h"

namespace kalvor {

class MapController;

class OnPointEnter {
 public:
  explicit OnPointEnter(MapController& map) : map_(map) {}

  void DoRelaitedAction(MapPoint& point);
  void GiveUserCoin(MapPoint& point, int amount);
  void GiveUserTicket(MapPoint& point, int amount);
  void GiveUserGoldenPin(MapPoint& point, int amount);
  void GiveUserGoldenDice(MapPoint& point, int amount);
  void GiveUserNormalDice(MapPoint& point, int amount);
  void GiveUserChest(MapPoint& point, std::string_view chestName);
  void ActivatePortal();
  void ShowPuzzleMenu(MapPoint& point);
  void CheckForTutorialActions(MapPoint& point);
  // False (and an error box naming it) when no board is registered for the
  // puzzle's type.
  bool PuzzleCanStart(const MapPoint& point) const;

  static std::string_view ItemTypeName(ItemType type);
  // The player's name of a mini-game, for messages.
  static std::string_view PuzzleTitle(PuzzleType type);

 private:
  void Give(MapPoint& point, std::string_view itemName, int amount);

  MapController& map_;
};

}  // namespace kalvor
