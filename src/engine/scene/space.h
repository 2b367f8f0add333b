// The two coordinate spaces of the scene and their fixed sizes.
//
// World: the map and stairs screens, in world units, seen through the
// orthographic Camera. x grows to the right, y grows upward; the map is
// kWorldWidth units wide.
//
// Canvas: the interface, in reference units of a portrait kCanvasWidth x
// kCanvasHeight screen. The origin is the BOTTOM-LEFT corner, x grows to the
// right and y grows UPWARD, the same directions as the world, so "up" means the
// same thing in both spaces. The front end letterboxes the canvas into the
// window and flips y for the screen.
//
// A node's position is its pivot, the centre of its rectangle.
#pragma once

namespace kalvor::engine {

enum class Space { World, Canvas };

inline constexpr float kCanvasWidth = 1080.0f;
inline constexpr float kCanvasHeight = 1920.0f;
inline constexpr float kWorldWidth = 10.0f;

}  // namespace kalvor::engine
