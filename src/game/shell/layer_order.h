#pragma once

// The sorting orders of every screen layer, bottom first. One list, so that
// what covers what is decided here and nowhere else.

namespace kalvor {

enum class LayerOrder : int {
  // World screens, seen through the camera (one is on view at a time).
  Stairs = 0,
  Map = 1,
  // Full-screen interface screens.
  MainMenu = 2,
  MiniGame = 3,
  // The map's own buttons (the die, the fork arrows), under the HUD.
  MapInterface = 4,
  // The stairs screen's own buttons (the ThreeLetter machine), under the HUD.
  StairsInterface = 5,
  Hud = 6,
  SideMenu = 7,
  // The splash and the first-loading doors; popups of the start-up (first
  // entry, errors) open over it.
  Splash = 9,
  // The first-start intro plays over the closed doors.
  Intro = 10,
  // The popups, their dark background, the loading overlay and error boxes.
  LoadingAndPopups = 11,
  // The popup layer while the message panel, the save-account panel or the
  // e-mail error is open.
  LoadingAndPopupsRaised = 14,
  Tutorial = 15,
  // A start that cannot go on (damaged content, an unusable data folder): over everything.
  StartFault = 16,
};

inline constexpr int sortingOrder(LayerOrder order) { return static_cast<int>(order); }

}  // namespace kalvor
