// A real scene and frame loop for the interface shell tests: a world layer
// seen through the camera and a canvas layer above it.
#pragma once

#include <gtest/gtest.h>

#include "engine/loop/loop.h"
#include "engine/random.h"
#include "engine/scene/scene.h"

namespace kalvor::shell_test {

class ShellFixture : public ::testing::Test {
 protected:
  // Frames of 0.1 s make the chosen times exact.
  static constexpr double kStep = 0.1;
  void run(double seconds) { loop.runFor(seconds, kStep); }

  engine::SeededRandom random{7};
  engine::Scene scene;
  engine::Loop loop{&scene, &random};  // after the scene: goes first
  engine::Tweener& tweens = loop.tweens();
  engine::Layer& world = scene.addLayer("World", engine::Space::World, 0);
  engine::Layer& canvas = scene.addLayer("Canvas", engine::Space::Canvas, 10);
};

}  // namespace kalvor::shell_test
