#pragma once

// Where the door's windows and slots stand on the canvas (1080 x 1920, y up).
// Window 1 is the rightmost: the player reads the door from the right. The
// windows keep clear of the side menu's tab on the left edge. The rules read
// it too, for the jump of a displaced tile.

#include "engine/scene/geometry.h"

namespace kalvor::VocabDoorLayout {

constexpr float kWindowPitch = 212;
constexpr float kWindowWidth = 202;
constexpr float kSlotPitch = 140;
constexpr engine::Vec2 kTileSize{194, 124};
constexpr engine::Vec2 kWindowsCentre{645, 930};
constexpr float kHeaderAbove = 392;  // from the windows' centre to a header's centre

constexpr engine::Vec2 WindowPosition(int window) {
  return {kWindowsCentre.x + (1.5f - static_cast<float>(window)) * kWindowPitch, kWindowsCentre.y};
}

// Slot 0 is the top of a window.
constexpr engine::Vec2 SlotPosition(int window, int slot) {
  return {WindowPosition(window).x,
          kWindowsCentre.y + (1.5f - static_cast<float>(slot)) * kSlotPitch};
}

}  // namespace kalvor::VocabDoorLayout
