/*
 * Checks that a canvas label keeps to the place where a world node appears through the camera,
 * plus a fixed offset. Each test starts the follower on the label, lets frames pass and compares
 * positions in canvas units, since the label's parent may itself be shifted and scaled.
 */
#include "game/shell/hover_follower.h"

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace kalvor {
namespace {

using engine::Vec2;
constexpr float kTol = 1e-3f;

class HoverFollowerTest : public shell_test::ShellFixture {
 protected:
  // Works out the expected place from the camera and the piece as they stand now, so it is called
  // after a run, once the follower has had its frame.
  void expectOverTarget() {
    const Vec2 want = scene.camera().worldToCanvas(piece.worldPosition()) + adjustment;
    EXPECT_NEAR(label.worldPosition().x, want.x, kTol);
    EXPECT_NEAR(label.worldPosition().y, want.y, kTol);
  }
  engine::Node& board = world.root().createChild("Board");
  engine::Node& piece = board.createChild("Piece");
  engine::Node& hud = canvas.root().createChild("Hud");
  engine::Node& label = hud.createChild("Label");
  HoverFollower& follower = label.addComponent<HoverFollower>();
  const Vec2 adjustment{0, 120};
};

TEST_F(HoverFollowerTest, FollowsTheCamerasViewOfAMovingWorldNode) {
  board.setPosition({1, 2});
  hud.setPosition({50, 70});  // the label's parent is offset too
  hud.setScale(2);
  piece.setPosition({0, 0});
  follower.SetTargetAndStartHovering(&piece, adjustment);
  EXPECT_TRUE(follower.hovering());
  tweens.moveLocal(piece, {4, -3}, 1.0);
  // The camera pans while the piece moves: a follower that read either one before its tween had
  // run in the frame would lag behind and miss the 0.001 tolerance.
  engine::Tween pan = tweens.moveLocal(scene.camera().node(), {2, 1}, 1.0);
  for (int i = 0; i < 10; ++i) {
    run(kStep);
    expectOverTarget();
  }
  EXPECT_FALSE(pan.active());
  // Still followed once everything stopped moving, and after a late move.
  piece.setPosition({-2, 5});
  run(kStep);
  expectOverTarget();
}

TEST_F(HoverFollowerTest, StopsWhenTheTargetIsDestroyed) {
  piece.setPosition({1, 1});
  follower.SetTargetAndStartHovering(&piece, adjustment);
  run(kStep);
  const Vec2 last = label.worldPosition();
  piece.destroy();
  EXPECT_FALSE(follower.hovering());
  scene.camera().setPosition({3, 3});
  run(1);
  EXPECT_EQ(follower.target(), nullptr);
  EXPECT_EQ(label.worldPosition(), last);
}

TEST_F(HoverFollowerTest, StopHoveringLeavesTheElementWhereItIs) {
  follower.SetTargetAndStartHovering(&piece, adjustment);
  run(kStep);
  follower.StopHovering();
  const Vec2 last = label.worldPosition();
  piece.setPosition({3, 0});
  run(kStep);
  EXPECT_EQ(label.worldPosition(), last);
}

TEST_F(HoverFollowerTest, ACanvasTargetIsFollowedInCanvasUnits) {
  engine::Node& badge = canvas.root().createChild("Badge");
  badge.setPosition({300, 400});
  follower.SetTargetAndStartHovering(&badge, {10, -10});
  // The target's canvas position is used as it is, without the camera: 300 + 10 gives 310 and 400
  // - 10 gives 390.
  run(kStep);
  EXPECT_NEAR(label.worldPosition().x, 310, kTol);
  EXPECT_NEAR(label.worldPosition().y, 390, kTol);
}

}  // namespace
}  // namespace kalvor
