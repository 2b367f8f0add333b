/*
 * Checks the pop, slide and fade animations of shell nodes, and the component that plays an
 * entrance when its node becomes visible. A test starts an animation, moves time forward with run
 * or the loop, then compares scale, position and alpha at moments worked out from the durations.
 * Time steps add up within a test, so changing one shifts what the later checks see. The first
 * fixture animates a popup under the canvas root; the second puts an element inside a panel, and
 * switching that panel on and off drives the component.
 */
#include "game/shell/ui_animations.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/shell/appear_animation.h"
#include "shell_fixture.h"

namespace kalvor {
namespace {

using engine::Vec2;
constexpr float kTol = 1e-4f;

class UiAnimationsTest : public shell_test::ShellFixture {
 protected:
  engine::Node& popup = canvas.root().createChild("Popup");
};

TEST_F(UiAnimationsTest, ScaleUpShowsGrowsSettlesShakesAndEndsAtOneExactly) {
  popup.setActive(false);
  popup.setScale(0);
  engine::Tween pop = ScaleUp(tweens, popup);
  EXPECT_TRUE(popup.activeSelf());
  run(0.2);
  // The timeline is growth to 1.5 by 0.2 s, settling to 1 by 0.3 s, then a shake that is over by
  // 0.6 s. The shake has to land on exactly 1, hence the last comparison without a tolerance.
  EXPECT_NEAR(popup.scale().x, 1.5f, kTol);
  run(0.1);
  EXPECT_NEAR(popup.scale().x, 1.0f, kTol);
  run(0.1);
  EXPECT_TRUE(pop.active());  // shaking
  run(0.2);
  EXPECT_FALSE(pop.active());
  EXPECT_EQ(popup.scale(), (Vec2{1, 1}));
}

TEST_F(UiAnimationsTest, ScaleUpShakesTheScaleAtSixtyFrames) {
  popup.setScale(0);
  ScaleUp(tweens, popup);
  loop.runFor(0.3);
  bool moved = false;
  // At sixty frames a second, 17 frames last about 0.28 s, so after the first 0.3 s the loop stops
  // just short of the shake's end. The scale is sampled frame by frame because a single sample
  // could happen to read 1.
  for (int i = 0; i < 17; ++i) {
    loop.runFrames(1);
    moved = moved || popup.scale() != Vec2{1, 1};
  }
  EXPECT_TRUE(moved);
  loop.runFor(0.1);
  EXPECT_EQ(popup.scale(), (Vec2{1, 1}));
}

TEST_F(UiAnimationsTest, PopOutsShrinkThenHideOrDestroy) {
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy);
    engine::Node& node = canvas.root().createChild("Leaving");
    // The plain reference must not be read once the node is destroyed. The NodeRef turns false
    // then, so it can tell the two endings apart.
    const engine::NodeRef ref = &node;
    if (destroy)
      ScaleDownAndDestroy(tweens, node);
    else
      ScaleDownAndDisable(tweens, node);
    run(0.2);
    ASSERT_TRUE(ref);
    // Two thirds of a linear 0.3 s shrink are over: 1 - 0.2 / 0.3 = 1/3.
    EXPECT_NEAR(node.scale().x, 1.0f / 3, kTol);
    EXPECT_TRUE(node.activeSelf());
    run(0.1);
    if (destroy) {
      EXPECT_FALSE(ref);
    } else {
      ASSERT_TRUE(ref);
      EXPECT_FALSE(node.activeSelf());
      EXPECT_EQ(node.scale(), (Vec2{0, 0}));
    }
  }
}

TEST_F(UiAnimationsTest, PopupOpenedAgainDuringItsPopOutStaysOpen) {
  ScaleDownAndDisable(tweens, popup);
  run(0.1);
  ScaleUp(tweens, popup);
  // Runs past 0.3 s, where the first pop-out would have ended. Had it survived the new ScaleUp, it
  // would have switched the popup off.
  run(1);
  EXPECT_TRUE(popup.activeSelf());
  EXPECT_EQ(popup.scale(), (Vec2{1, 1}));
}

TEST_F(UiAnimationsTest, NodeDestroyedMidPopEndsItsAnimationQuietly) {
  engine::Tween pop = ScaleUp(tweens, popup);
  engine::Node& other = canvas.root().createChild("Other");
  engine::Tween out = ScaleDownAndDisable(tweens, other);
  run(0.1);
  popup.destroy();
  other.destroy();
  run(1);
  EXPECT_FALSE(pop.active());
  EXPECT_FALSE(out.active());
  EXPECT_EQ(tweens.activeCount(), 0);
}

// One AnimateIn row. For slides the distance is an offset in position; for the two depth
// directions it is a scale factor: from scale 2, distance 4 starts BackToFront at 2 / 4 = 0.5 and
// FrontToBack at 2 * 4 = 8.
struct DirectionCase {
  AnimationDirection direction;
  float distance;
  Vec2 startPosition;  // node sits at (100, 200), scale 2
  Vec2 startScale;
};

TEST_F(UiAnimationsTest, AnimateInStartsFromTheDirectionsPoseAndComesBack) {
  const std::vector<DirectionCase> cases = {
      {AnimationDirection::UpToBottom, 20, {100, 220}, {2, 2}},
      {AnimationDirection::RightToLeft, -30, {130, 200}, {2, 2}},
      {AnimationDirection::BottomToUp, 20, {100, 180}, {2, 2}},
      {AnimationDirection::LeftToRight, 20, {80, 200}, {2, 2}},
      {AnimationDirection::BackToFront, 4, {100, 200}, {0.5f, 0.5f}},
      {AnimationDirection::FrontToBack, 4, {100, 200}, {8, 8}},
  };
  for (const DirectionCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.direction));
    engine::Node& node = canvas.root().createChild("Element");
    node.setPosition({100, 200});
    node.setScale(2);
    AnimationParams params;
    params.initialAlpha = 0.2f;
    params.duration = 1;
    params.delay = 0.5f;
    params.distance = c.distance;
    params.animationDirection = c.direction;
    engine::Tween in = AnimateIn(tweens, node, params);
    // The start pose must be in place when the call returns, before time moves, or the element
    // could show at its resting place first.
    EXPECT_EQ(node.position(), c.startPosition);
    EXPECT_EQ(node.scale(), c.startScale);
    EXPECT_NEAR(node.alpha(), 0.2f, kTol);
    run(0.5);  // the delay holds the start pose
    EXPECT_EQ(node.position(), c.startPosition);
    EXPECT_NEAR(node.alpha(), 0.2f, kTol);
    run(0.5);
    // One second in, the delay took 0.5 s and half the duration is used: 0.2 + 0.8 * 0.5 = 0.6.
    // For UpToBottom, y is then (220 + 200) / 2 = 210.
    EXPECT_NEAR(node.alpha(), 0.6f, kTol);
    const Vec2 halfway = (c.startPosition + Vec2{100, 200}) / 2;
    EXPECT_NEAR(node.position().x, halfway.x, kTol);
    EXPECT_NEAR(node.position().y, halfway.y, kTol);
    run(0.5);
    EXPECT_FALSE(in.active());
    EXPECT_EQ(node.position(), (Vec2{100, 200}));
    EXPECT_EQ(node.scale(), (Vec2{2, 2}));
    EXPECT_EQ(node.alpha(), 1.0f);
    node.destroy();
  }
}

TEST_F(UiAnimationsTest, AnimateOutLeavesTheOtherWay) {
  // Both position and scale are pinned for each direction: a slide also brings the scale from 2 to
  // 1, and a depth move also brings the position to the origin.
  struct OutCase {
    AnimationDirection direction;
    Vec2 endPosition;  // from (100, 200), scale 2, distance 4
    Vec2 endScale;
  };
  const std::vector<OutCase> cases = {
      {AnimationDirection::UpToBottom, {100, 196}, {1, 1}},
      {AnimationDirection::RightToLeft, {96, 200}, {1, 1}},
      {AnimationDirection::BottomToUp, {100, 204}, {1, 1}},
      {AnimationDirection::LeftToRight, {104, 200}, {1, 1}},
      {AnimationDirection::BackToFront, {0, 0}, {0.5f, 0.5f}},
      {AnimationDirection::FrontToBack, {0, 0}, {8, 8}},
  };
  for (const OutCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.direction));
    engine::Node& node = canvas.root().createChild("Element");
    node.setPosition({100, 200});
    node.setScale(2);
    AnimationParams params;
    params.initialAlpha = 0.25f;
    params.distance = 4;
    params.delay = 0.2f;
    params.animationDirection = c.direction;
    AnimateOut(tweens, node, params);
    run(0.2);
    EXPECT_EQ(node.position(), (Vec2{100, 200}));
    EXPECT_EQ(node.alpha(), 1.0f);
    // The duration is left at its default, which has to fit in this second, since the delay is
    // already used up.
    run(1);
    EXPECT_NEAR(node.position().x, c.endPosition.x, kTol);
    EXPECT_NEAR(node.position().y, c.endPosition.y, kTol);
    EXPECT_NEAR(node.scale().x, c.endScale.x, kTol);
    EXPECT_NEAR(node.alpha(), 0.25f, kTol);
    node.destroy();
  }
}

TEST_F(UiAnimationsTest, DepthDistanceOfZeroLeavesTheScaleAlone) {
  AnimationParams params;
  params.distance = 0;
  params.animationDirection = AnimationDirection::BackToFront;
  // BackToFront divides the scale by the distance, so zero needs its own handling: the scale stays
  // at 1 and the fade still ends at full alpha.
  AnimateIn(tweens, popup, params);
  EXPECT_EQ(popup.scale(), (Vec2{1, 1}));
  run(1);
  EXPECT_EQ(popup.scale(), (Vec2{1, 1}));
  EXPECT_EQ(popup.alpha(), 1.0f);
}

TEST_F(UiAnimationsTest, EasesShapeTheFadeAndTheMove) {
  AnimationParams params;
  params.initialAlpha = 0;
  params.distance = 100;
  params.animationDirection = AnimationDirection::LeftToRight;
  params.fadeEase = engine::Ease::InQuad;
  params.moveEase = engine::Ease::OutQuad;
  AnimateIn(tweens, popup, params);
  run(0.5);
  // Halfway through, InQuad gives 0.5 * 0.5 = 0.25 and OutQuad gives 1 - 0.25 = 0.75, so the move
  // from -100 to 0 stands at -25.
  EXPECT_NEAR(popup.alpha(), 0.25f, kTol);
  EXPECT_NEAR(popup.position().x, -25, kTol);
}

// ---- the entrance element

class AppearAnimationTest : public shell_test::ShellFixture {
 protected:
  // The panel starts hidden, so a component added to the element waits until a test shows the
  // panel.
  AppearAnimationTest() {
    params.initialAlpha = 0;
    params.duration = 1;
    params.distance = 50;
    params.animationDirection = AnimationDirection::BottomToUp;
    panel.setActive(false);
    element.setPosition({10, 20});
  }
  AnimationParams params;
  // Declared before the element, which is created as its child during member initialisation.
  engine::Node& panel = canvas.root().createChild("Panel");
  engine::Node& element = panel.createChild("Element");
};

TEST_F(AppearAnimationTest, PlaysEveryTimeItBecomesVisible) {
  auto& appear = element.addComponent<AppearAnimation>(tweens, params);
  for (int shown = 0; shown < 2; ++shown) {
    panel.setActive(true);
    EXPECT_TRUE(appear.animating());
    // BottomToUp starts below the resting place by the distance: 20 - 50 = -30.
    EXPECT_EQ(element.position(), (Vec2{10, -30}));
    EXPECT_EQ(element.alpha(), 0.0f);
    run(1);
    EXPECT_EQ(element.position(), (Vec2{10, 20}));
    EXPECT_EQ(element.alpha(), 1.0f);
    panel.setActive(false);
  }
}

TEST_F(AppearAnimationTest, OneTimeElementAnimatesOnlyTheFirstTime) {
  auto& appear = element.addComponent<AppearAnimation>(tweens, params, true);
  EXPECT_TRUE(appear.active);
  panel.setActive(true);
  EXPECT_TRUE(appear.animating());
  // The flag drops when the first entrance starts, not when it ends.
  EXPECT_FALSE(appear.active);
  run(1);
  for (int again = 0; again < 2; ++again) {
    panel.setActive(false);
    panel.setActive(true);
    EXPECT_FALSE(appear.animating());
    EXPECT_EQ(element.alpha(), 1.0f);
    EXPECT_EQ(element.position(), (Vec2{10, 20}));
    EXPECT_EQ(tweens.activeCount(), 0);
  }
}

TEST_F(AppearAnimationTest, AddedToAVisibleNodeItPlaysAtOnce) {
  panel.setActive(true);
  auto& appear = element.addComponent<AppearAnimation>(tweens, params);
  EXPECT_TRUE(appear.animating());
  EXPECT_EQ(element.alpha(), 0.0f);
}

TEST_F(AppearAnimationTest, HiddenMidAnimationItIsBackAtItsPoseWithFullAlpha) {
  for (const AnimationDirection direction :
       {AnimationDirection::RightToLeft, AnimationDirection::FrontToBack}) {
    SCOPED_TRACE(static_cast<int>(direction));
    params.animationDirection = direction;
    params.delay = 0.3f;
    engine::Node& e = panel.createChild("E");
    e.setPosition({10, 20});
    e.setScale(2);
    auto& appear = e.addComponent<AppearAnimation>(tweens, params);
    // With a delay of 0.3 s and a duration of 1 s, 0.7 s is 0.4 s into the move. The second round
    // also shows that the first hiding left the resting pose intact for the next entrance.
    for (const double hideAfter : {0.1, 0.7}) {  // in the delay; mid-move
      panel.setActive(true);
      run(hideAfter);
      ASSERT_TRUE(appear.animating());
      panel.setActive(false);
      EXPECT_FALSE(appear.animating());
      EXPECT_EQ(e.position(), (Vec2{10, 20}));
      EXPECT_EQ(e.scale(), (Vec2{2, 2}));
      EXPECT_EQ(e.alpha(), 1.0f);
      run(2);  // nothing left to move it
      EXPECT_EQ(e.position(), (Vec2{10, 20}));
      EXPECT_EQ(e.scale(), (Vec2{2, 2}));
    }
    // The panel is shared, so a leftover element would play along in the next direction's round.
    e.destroy();
  }
}

TEST_F(AppearAnimationTest, DestroyedMidAnimationEndsQuietly) {
  auto& appear = element.addComponent<AppearAnimation>(tweens, params);
  panel.setActive(true);
  run(0.5);
  ASSERT_TRUE(appear.animating());
  // Takes the element and its component down too, so appear must not be read after this.
  panel.destroy();
  run(1);
  EXPECT_EQ(tweens.activeCount(), 0);
}

TEST_F(AppearAnimationTest, HidingAfterTheEntranceLeavesOtherMovesAlone) {
  element.addComponent<AppearAnimation>(tweens, params);
  panel.setActive(true);
  run(1);
  element.setPosition({300, 300});  // someone placed it since
  panel.setActive(false);
  // A finished entrance no longer owns the pose; restoring it on hiding would undo the later
  // placement.
  EXPECT_EQ(element.position(), (Vec2{300, 300}));
}

}  // namespace
}  // namespace kalvor
