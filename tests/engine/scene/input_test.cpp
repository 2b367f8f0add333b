/*
 * Drives pointer and back-key input through a real scene and loop, then checks which nodes hear
 * about it. Calls on the input object queue events, and stepping the loop delivers them in order
 * to node handlers, which mostly append to a shared log. Expected logs therefore pin down the
 * order of events as well as their presence. Hit tests, by contrast, are asked directly and answer
 * at once from the current scene.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/loop/loop.h"
#include "engine/scene/scene.h"

namespace kalvor::engine {
namespace {

using Log = std::vector<std::string>;

// Members are initialised in declaration order, so the scene must stay first: the loop, the input
// reference and both layers are taken from it. The UI layer has order 10 and the map order 0, so
// canvas nodes lie above world nodes.
class InputTest : public ::testing::Test {
 protected:
  // A touchable square of the UI layer centred at `at`.
  Node& square(Node& parent, std::string name, Vec2 at, float side = 100) {
    // The position is relative to the parent, so {0, 0} centres a child on its parent. A side of
    // 100 around {500, 500} covers 450 to 550 on both axes.
    Node& n = parent.createChild(std::move(name));
    n.setPosition(at);
    n.setSize({side, side});
    n.setHitShape(HitShape::rectangle());
    return n;
  }

  // Records every event kind of a node as "name kind".
  void record(Node& n) {
    // Handlers run later, inside frame(), so each keeps its own copy of the name.
    const std::string name = n.name();
    auto add = [this, name](const char* kind) {
      return [this, name, kind](const PointerEventData&) { log.push_back(name + " " + kind); };
    };
    // A later registration of the same kind replaces the one made here, which some tests use to
    // swap in a single handler after recording.
    n.onDown(add("down"))
        .onUp(add("up"))
        .onTap(add("tap"))
        .onBeginDrag(add("beginDrag"))
        .onDrag(add("drag"))
        .onEndDrag(add("endDrag"))
        .onDrop(add("drop"))
        .onEnter(add("enter"))
        .onExit(add("exit"));
  }

  void frame() { loop.step(kFrame60); }

  Scene scene;
  Loop loop{&scene};
  Input& input = scene.input();
  Layer& map = scene.addLayer("Map", Space::World, 0);
  Layer& ui = scene.addLayer("UI", Space::Canvas, 10);
  Log log;
};

TEST_F(InputTest, EventsWaitForTheInputPhase) {
  Node& b = square(ui.root(), "b", {500, 500});
  record(b);
  input.pointerDown(0, {500, 500});
  // Nothing is delivered until the loop steps, so handlers never run inside pointerDown().
  EXPECT_TRUE(log.empty());
  frame();
  EXPECT_EQ(log, (Log{"b enter", "b down"}));
  EXPECT_EQ(input.downsThisFrame(), (std::vector<Vec2>{{500, 500}}));
  frame();
  EXPECT_TRUE(input.downsThisFrame().empty());
}

TEST_F(InputTest, TapIsDownAndUpOnTheSameNodeWithoutADrag) {
  Node& b = square(ui.root(), "b", {500, 500});
  record(b);
  input.pointerDown(0, {500, 500});
  // The move is about 5.8 units long (5 across, 3 down), too short to start a drag, so the release
  // still counts as a tap.
  input.pointerMove(0, {505, 503});  // within the threshold
  input.pointerUp(0, {505, 503});
  frame();
  EXPECT_EQ(log, (Log{"b enter", "b down", "b up", "b tap", "b exit"}));
}

TEST_F(InputTest, NoTapWhenReleasedElsewhereOrAfterADrag) {
  Node& a = square(ui.root(), "a", {200, 200});
  Node& b = square(ui.root(), "b", {800, 800});
  int taps = 0;
  a.onTap([&](const PointerEventData&) { ++taps; });
  b.onTap([&](const PointerEventData&) { ++taps; });
  // Pressed on one node and released on the other: neither gets the tap.
  input.pointerDown(0, {200, 200});
  input.pointerUp(0, {800, 800});
  // Out past the threshold and back onto the node: a drag, not a tap.
  input.pointerDown(0, {200, 200});
  input.pointerMove(0, {200, 240});
  input.pointerMove(0, {200, 200});
  input.pointerUp(0, {200, 200});
  frame();
  EXPECT_EQ(taps, 0);
}

TEST_F(InputTest, DragSequenceAndDropOnTheNodeBeneath) {
  // The slot is created first, so the tile, a later sibling, lies above it once dragged there.
  Node& slot = square(ui.root(), "slot", {800, 500}, 200);
  Node& tile = square(ui.root(), "tile", {200, 500});
  record(slot);
  tile.onBeginDrag([&](const PointerEventData&) {
    log.push_back("tile beginDrag");
    tile.setRaycast(false);  // let the drop reach what lies beneath
  });
  tile.onDrag([&](const PointerEventData& e) {
    // Both the event position and the tile's position are in canvas units here, as the tile sits
    // directly under the layer root.
    tile.setPosition(e.spacePosition);
    log.push_back("tile drag");
  });
  tile.onEndDrag([&](const PointerEventData&) {
    // The drop is delivered before the end of the drag, so the tile is still transparent when the
    // drop target is looked up. Turning raycast on any earlier would make the tile its own target.
    tile.setRaycast(true);
    log.push_back("tile endDrag");
  });
  Node* dropped = nullptr;
  slot.onDrop([&](const PointerEventData& e) {
    dropped = e.dragged;
    log.push_back("slot drop");
  });
  input.pointerDown(0, {200, 500});
  input.pointerMove(0, {500, 500});
  input.pointerMove(0, {800, 500});
  input.pointerUp(0, {800, 500});
  frame();
  // The slot sees the pointer arrive during the drag (the tile lets it through).
  EXPECT_EQ(log, (Log{"tile beginDrag", "tile drag", "slot enter", "tile drag", "slot drop",
                      "tile endDrag", "slot exit"}));
  EXPECT_EQ(dropped, &tile);
  EXPECT_EQ(tile.position(), (Vec2{800, 500}));
}

TEST_F(InputTest, WithRaycastOnTheDraggedNodeTakesItsOwnDrop) {
  Node& slot = square(ui.root(), "slot", {800, 500}, 200);
  Node& tile = square(ui.root(), "tile", {200, 500});
  int slotDrops = 0;
  int tileDrops = 0;
  slot.onDrop([&](const PointerEventData&) { ++slotDrops; });
  tile.onDrop([&](const PointerEventData&) { ++tileDrops; });
  // The tile follows the pointer to {800, 500} and still takes hits, so at release it covers the
  // slot and is found first.
  tile.onDrag([&](const PointerEventData& e) { tile.setPosition(e.spacePosition); });
  input.pointerDown(0, {200, 500});
  input.pointerMove(0, {800, 500});
  input.pointerUp(0, {800, 500});
  frame();
  EXPECT_EQ(slotDrops, 0);
  EXPECT_EQ(tileDrops, 1);
}

TEST_F(InputTest, EnterAndExitFollowThePointer) {
  Node& a = square(ui.root(), "a", {200, 200});
  Node& b = square(ui.root(), "b", {400, 200});
  record(a);
  record(b);
  input.pointerMove(0, {200, 200});
  // Still inside the first square, which spans 150 to 250, so no second enter is logged. No button
  // is down in this test: hovering alone drives enter and exit.
  input.pointerMove(0, {210, 200});
  input.pointerMove(0, {400, 200});
  input.pointerMove(0, {900, 900});
  frame();
  EXPECT_EQ(log, (Log{"a enter", "a exit", "b enter", "b exit"}));
}

TEST_F(InputTest, HandlersBubbleToTheNearestAncestorThatHasThem) {
  Node& button = square(ui.root(), "button", {500, 500}, 300);
  Node& label = square(button, "label", {0, 0}, 100);  // hit first, no handlers
  (void)label;
  int taps = 0;
  // The label is the node that is hit; the tap climbs from it to its parent, the button.
  button.onTap([&](const PointerEventData&) { ++taps; });
  input.pointerDown(0, {500, 500});
  input.pointerUp(0, {500, 500});
  frame();
  EXPECT_EQ(taps, 1);
}

TEST_F(InputTest, TopmostTargetWinsByLayerThenTreeOrder) {
  Node& low = square(ui.root(), "low", {500, 500});
  Node& high = square(ui.root(), "high", {500, 500});
  Node& child = square(low, "child", {0, 0});
  EXPECT_EQ(input.hitTest({500, 500}), &high);  // later sibling on top
  // Moving the node to first place puts it beneath its sibling and that sibling's child.
  high.setAsFirstSibling();
  EXPECT_EQ(input.hitTest({500, 500}), &child);  // children over their parent
  Layer& popups = scene.addLayer("Popups", Space::Canvas, 5);
  Node& popup = square(popups.root(), "popup", {500, 500});
  EXPECT_EQ(input.hitTest({500, 500}), &child);  // order 5 is below the UI (10)
  popups.setSortingOrder(20);
  EXPECT_EQ(input.hitTest({500, 500}), &popup);
  popups.setInputEnabled(false);
  EXPECT_EQ(input.hitTest({500, 500}), &child);
  // Results run from topmost to lowest. The popup is missing because its layer takes no input,
  // although its order of 20 is the highest.
  EXPECT_EQ(input.hitAll({500, 500}), (std::vector<Node*>{&child, &low, &high}));
}

TEST_F(InputTest, HitTestByTagLooksThroughOtherTargetsAndThroughTheCamera) {
  scene.camera().setPosition({0, 0});
  Node& point = map.root().createChild("point");
  point.setTag("Points");
  point.setPosition({1, 1});
  point.setHitShape(HitShape::circle(0.5f));
  Node& cloud = map.root().createChild("cloud");  // above the point, untagged
  cloud.setPosition({1, 1});
  cloud.setHitShape(HitShape::rectangle({3, 3}));
  // The point's circle has radius 0.5. An offset of 0.2 on both axes is about 0.28 from the
  // centre, inside; 0.45 on both, used below, is about 0.64, outside, though it would fit a square
  // of the same width.
  const Vec2 onPoint = scene.camera().worldToCanvas({1.2f, 1.2f});
  EXPECT_EQ(input.hitTest(onPoint), &cloud);
  EXPECT_EQ(input.hitTestTag(onPoint, "Points"), &point);
  EXPECT_EQ(input.hitTestTag(scene.camera().worldToCanvas({1.45f, 1.45f}), "Points"), nullptr);
  // Only world nodes lie here, and they don't count as canvas.
  EXPECT_FALSE(input.overCanvas(onPoint));

  scene.camera().setPosition({0, 5});  // the map scrolled: the point left the screen spot
  EXPECT_EQ(input.hitTestTag(onPoint, "Points"), nullptr);
  EXPECT_EQ(input.hitTestTag(scene.camera().worldToCanvas({1, 1}), "Points"), &point);

  square(ui.root(), "hud", scene.camera().worldToCanvas({1, 1}));
  EXPECT_TRUE(input.overCanvas(scene.camera().worldToCanvas({1, 1})));
  // Switching raycast off hides a node from the tag search too.
  point.setRaycast(false);
  EXPECT_EQ(input.hitTestTag(scene.camera().worldToCanvas({1, 1}), "Points"), nullptr);
}

TEST_F(InputTest, WorldHandlersGetWorldPositions) {
  scene.camera().setPosition({2, 3});
  Node& piece = map.root().createChild("piece");
  piece.setPosition({2, 3});
  piece.setHitShape(HitShape::rectangle({1, 1}));
  Vec2 seen;
  piece.onDown([&](const PointerEventData& e) { seen = e.spacePosition; });
  // This canvas point is where the camera looks, so it maps to the camera's own position, {2, 3}.
  // The handler must see that world position, not the canvas one.
  input.pointerDown(0, {540, 960});
  frame();
  EXPECT_NEAR(seen.x, 2, 1e-4f);
  EXPECT_NEAR(seen.y, 3, 1e-4f);
}

TEST_F(InputTest, MultiTouchSwitch) {
  Node& a = square(ui.root(), "a", {200, 200});
  Node& b = square(ui.root(), "b", {800, 800});
  int aTaps = 0;
  int bTaps = 0;
  a.onTap([&](const PointerEventData&) { ++aTaps; });
  b.onTap([&](const PointerEventData&) { ++bTaps; });

  // The second finger's touch begins and ends within the first's, so each pointer has to remember
  // its own pressed node.
  auto twoFingers = [&] {
    input.pointerDown(1, {200, 200});
    input.pointerDown(2, {800, 800});
    input.pointerUp(2, {800, 800});
    input.pointerUp(1, {200, 200});
    frame();
  };
  twoFingers();
  EXPECT_EQ(aTaps, 1);
  EXPECT_EQ(bTaps, 1);

  input.setMultiTouch(false);
  // Finger 1 is still down when finger 2 lands, so both the press and the release of finger 2 are
  // ignored.
  twoFingers();
  EXPECT_EQ(aTaps, 2);
  EXPECT_EQ(bTaps, 1);  // the second finger did not count
  // Once the first finger is up, another pointer counts again.
  input.pointerDown(2, {800, 800});
  input.pointerUp(2, {800, 800});
  frame();
  EXPECT_EQ(bTaps, 2);
}

TEST_F(InputTest, PointersDownWhenMultiTouchGoesOffFinishTheirTouch) {
  Node& a = square(ui.root(), "a", {200, 200});
  Node& b = square(ui.root(), "b", {800, 800});
  record(a);
  record(b);
  input.pointerDown(1, {200, 200});
  input.pointerDown(2, {800, 800});
  frame();
  // Both presses were delivered by the frame above, so the switch must not cut them off: each
  // still gets its up, tap and exit, in order of release.
  input.setMultiTouch(false);  // a mini-game loads while two fingers are down
  input.pointerUp(2, {800, 800});
  input.pointerUp(1, {200, 200});
  frame();
  EXPECT_FALSE(input.anyPointerDown());
  EXPECT_EQ(log, (Log{"a enter", "a down", "b enter", "b down", "b up", "b tap", "b exit", "a up",
                      "a tap", "a exit"}));
  // Finger 2 comes back for a new touch elsewhere: nothing of the old one.
  log.clear();
  // This spot lies outside both squares, so a log entry could only come from the old touch.
  input.pointerDown(2, {500, 500});
  frame();
  EXPECT_TRUE(log.empty());
}

TEST_F(InputTest, DestroyedAndDeactivatedNodesGetNoFurtherEvents) {
  Node& a = square(ui.root(), "a", {200, 200});
  record(a);
  // Replaces the recorded handler, so the press is logged once. The node dies while its own event
  // is being handled, with a move and a release still queued; neither may reach it, and no exit is
  // sent.
  a.onDown([&](const PointerEventData&) {
    log.push_back("a down");
    a.destroy();
  });
  input.pointerDown(0, {200, 200});
  input.pointerMove(0, {300, 300});
  input.pointerUp(0, {300, 300});
  frame();
  EXPECT_EQ(log, (Log{"a enter", "a down"}));

  log.clear();
  Node& b = square(ui.root(), "b", {500, 500});
  record(b);
  input.pointerDown(0, {500, 500});
  frame();
  // Deactivated between frames, in the middle of a touch: the release over its old place brings no
  // up, tap or exit.
  b.setActive(false);
  input.pointerMove(0, {600, 600});
  input.pointerUp(0, {500, 500});
  frame();
  EXPECT_EQ(log, (Log{"b enter", "b down"}));
  EXPECT_EQ(input.hitTest({500, 500}), nullptr);
}

TEST_F(InputTest, AThrowingHandlerIsContained) {
  Node& a = square(ui.root(), "a", {200, 200});
  a.onTap([](const PointerEventData&) { throw std::runtime_error("boom"); });
  // Capturing must start before the frame, because the exception's text is logged while the
  // handler runs. The exception itself must not escape the loop step.
  log::Capture capture;
  input.pointerDown(0, {200, 200});
  input.pointerUp(0, {200, 200});
  frame();
  EXPECT_TRUE(capture.contains("boom"));
}

TEST_F(InputTest, BackKeyIsSeenForOneFrame) {
  input.pressBack();
  EXPECT_FALSE(input.backPressed());
  frame();
  EXPECT_TRUE(input.backPressed());
  frame();
  EXPECT_FALSE(input.backPressed());
}

TEST_F(InputTest, TheBackKeyIsTakenOnce) {
  input.pressBack();
  frame();
  EXPECT_TRUE(input.takeBack());
  // Taking the key consumes it for the rest of the frame, so a second taker and a plain query both
  // see nothing.
  EXPECT_FALSE(input.takeBack());
  EXPECT_FALSE(input.backPressed());
}

TEST_F(InputTest, HandlersEndWithTheirOwner) {
  Node& b = square(ui.root(), "b", {500, 500});
  auto owner = std::make_unique<OwnerToken>();
  record(b);
  // Set after the handlers were registered, yet it governs them all: once the token is destroyed,
  // none of them runs.
  b.setHandlerOwner(*owner);
  input.pointerDown(0, {500, 500});
  input.pointerUp(0, {500, 500});
  frame();
  EXPECT_EQ(log, (Log{"b enter", "b down", "b up", "b tap", "b exit"}));
  log.clear();
  owner.reset();  // the controller that put the handlers there is gone
  input.pointerDown(0, {500, 500});
  input.pointerUp(0, {500, 500});
  frame();
  EXPECT_TRUE(log.empty());
}

TEST_F(InputTest, ATargetWithoutHandlersSwallowsTheTouch) {
  Node& below = square(ui.root(), "below", {500, 500});
  record(below);
  Node& dimmer = square(ui.root(), "dimmer", {540, 960}, 2000);  // later sibling: on top
  (void)dimmer;
  // Handlers are looked for up the parent chain of the node that was hit, not among the siblings
  // beneath it, so the touch ends at the dimmer.
  input.pointerDown(0, {500, 500});
  input.pointerUp(0, {500, 500});
  frame();
  EXPECT_TRUE(log.empty());
}

TEST_F(InputTest, AModalRootAdmitsOnlyItsSubtree) {
  Node& allowed = square(ui.root(), "allowed", {300, 300});
  Node& other = square(ui.root(), "other", {700, 700});
  record(allowed);
  record(other);
  // A backdrop above both, as the tutorial lays one.
  Layer& top = scene.addLayer("Backdrop", Space::Canvas, 20);
  square(top.root(), "backdrop", {540, 960}, 2000);
  // Nodes outside the given subtree are skipped in hit testing, so the backdrop, though on a
  // higher layer, does not block the allowed node.
  input.setModalRoot(&allowed);
  for (Vec2 p : {Vec2{300, 300}, Vec2{700, 700}}) {
    input.pointerDown(0, p);
    input.pointerUp(0, p);
  }
  frame();
  EXPECT_EQ(log,
            (Log{"allowed enter", "allowed down", "allowed up", "allowed tap", "allowed exit"}));
  log.clear();
  allowed.destroy();  // a destroyed root lifts the filter
  // With the filter gone the backdrop takes this touch, so the node beneath it still hears
  // nothing.
  input.pointerDown(0, {700, 700});
  input.pointerUp(0, {700, 700});
  frame();
  EXPECT_TRUE(log.empty()) << "the backdrop is on top again";
  EXPECT_EQ(input.modalRoot(), nullptr);
}

TEST_F(InputTest, DragThresholdIsASetting) {
  Node& a = square(ui.root(), "a", {200, 200});
  int drags = 0;
  a.onBeginDrag([&](const PointerEventData&) { ++drags; });
  input.setDragThreshold(50);
  input.pointerDown(0, {200, 200});
  input.pointerMove(0, {230, 200});
  frame();
  EXPECT_EQ(drags, 0);
  // Distance counts from the press point, 251 - 200 = 51, which passes 50. The step from the last
  // move is only 21, and the press carries over between frames.
  input.pointerMove(0, {251, 200});
  input.pointerUp(0, {251, 200});
  frame();
  EXPECT_EQ(drags, 1);
}

}  // namespace
}  // namespace kalvor::engine
