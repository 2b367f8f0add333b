/*
 * Covers typed text and the focus that decides who receives it. Taps, text, Backspace and Enter
 * are queued on the scene's Input and handled in order by the next loop step, each going to the
 * node focused at that moment. Focus is gained by a tap or by setFocus, and only by a visible node
 * in the scene with a live text handler. It is lost when that stops being true, and a modal root
 * holds back delivery to nodes outside it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/loop.h"
#include "engine/loop/owner_token.h"
#include "engine/scene/scene.h"

namespace kalvor::engine {
namespace {

using Log = std::vector<std::string>;

class TextInputTest : public ::testing::Test {
 protected:
  Node& square(Node& parent, std::string name, Vec2 at, float side = 100) {
    Node& n = parent.createChild(std::move(name));
    n.setPosition(at);
    n.setSize({side, side});
    n.setHitShape(HitShape::rectangle());
    return n;
  }

  // A node that takes text and records it as "name type TEXT", "name
  // backspace", "name enter".
  Node& textBox(Node& parent, std::string name, Vec2 at) {
    // The name is copied here and not moved, because the handler below captures it for its log
    // entries.
    Node& n = square(parent, name, at);
    n.onText([this, name](const TextEventData& e) {
      switch (e.kind) {
        case TextEventKind::Type:
          log.push_back(name + " type " + e.text);
          break;
        case TextEventKind::Backspace:
          log.push_back(name + " backspace");
          break;
        case TextEventKind::Enter:
          log.push_back(name + " enter");
          break;
      }
    });
    return n;
  }

  // Only queues the press and release; neither has any effect until frame() runs.
  void tapAt(Vec2 p) {
    input.pointerDown(0, p);
    input.pointerUp(0, p);
  }
  void frame() { loop.step(kFrame60); }

  Scene scene;
  Loop loop{&scene};
  Input& input = scene.input();
  Layer& ui = scene.addLayer("UI", Space::Canvas, 10);
  Log log;
  // Keeps a detached node alive. If the returned pointer were dropped, the node would be freed and
  // that case would test destruction over again.
  std::unique_ptr<Node> detached;
};

TEST_F(TextInputTest, TextWaitsForTheInputPhaseAndReachesOnlyTheFocusedNode) {
  Node& a = textBox(ui.root(), "a", {200, 200});
  textBox(ui.root(), "b", {500, 200});
  input.setFocus(&a);
  EXPECT_EQ(input.focused(), &a);
  input.typeText("سلام");
  input.pressBackspace();
  input.pressEnter();
  EXPECT_TRUE(log.empty());
  frame();
  EXPECT_EQ(log, (Log{"a type سلام", "a backspace", "a enter"}));
  // A second frame with nothing new shows that the queue was emptied by the first.
  frame();
  EXPECT_EQ(log.size(), 3u);  // delivered once
}

// Text that finds no focused node is dropped in that frame and does not wait for one.
TEST_F(TextInputTest, WithoutFocusTextGoesNowhere) {
  textBox(ui.root(), "a", {200, 200});
  input.typeText("x");
  input.pressEnter();
  frame();
  EXPECT_EQ(input.focused(), nullptr);
  EXPECT_TRUE(log.empty());
}

TEST_F(TextInputTest, OnlyNodesThatTakeTextCanHoldTheFocus) {
  Node& plain = square(ui.root(), "plain", {200, 200});
  plain.onTap([](const PointerEventData&) {});
  Node& a = textBox(ui.root(), "a", {500, 200});
  input.setFocus(&a);
  // Focusing a node that cannot take text clears the focus; it does not stay with the previous
  // holder.
  input.setFocus(&plain);
  EXPECT_EQ(input.focused(), nullptr);
  a.setActive(false);
  input.setFocus(&a);
  EXPECT_EQ(input.focused(), nullptr);  // hidden
  Node loose("loose");
  loose.onText([](const TextEventData&) {});
  input.setFocus(&loose);
  EXPECT_EQ(input.focused(), nullptr);  // in no scene
}

TEST_F(TextInputTest, TapsMoveTheFocus) {
  Node& a = textBox(ui.root(), "a", {200, 200});
  Node& b = textBox(ui.root(), "b", {500, 200});
  // A child without its own handler passes the tap up to the box.
  Node& inner = square(b, "inner", {0, 0}, 40);
  Node& button = square(ui.root(), "button", {800, 200});
  button.onTap([this](const PointerEventData&) { log.push_back("button tap"); });
  struct Case {
    Vec2 at;
    Node* focus;
  };
  // The rows run in order and build on each other: focus moves from one box to the next, is
  // dropped by the button, regained, dropped by empty space, and at last taken through a child of
  // b.
  const Case cases[] = {
      {{200, 200}, &a},
      {{500, 200}, &b},
      {{800, 200}, nullptr},
      {{200, 200}, &a},
      {{900, 900}, nullptr},  // nothing there
      {inner.canvasRect().center(), &b},
  };
  for (const Case& c : cases) {
    tapAt(c.at);
    frame();
    EXPECT_EQ(input.focused(), c.focus) << c.at.x << "," << c.at.y;
  }
  EXPECT_EQ(log, (Log{"button tap"}));  // the button still got its tap
}

TEST_F(TextInputTest, ADragOffTheBoxDropsTheFocusAndDoesNotTakeIt) {
  Node& a = textBox(ui.root(), "a", {200, 200});
  input.setFocus(&a);
  input.pointerDown(0, {800, 800});
  frame();
  EXPECT_EQ(input.focused(), nullptr);  // the press already drops it
  // The press lands on the box but the release is far outside, so this is no tap. Pressing a box
  // is not enough to focus it.
  input.pointerDown(0, {200, 200});
  input.pointerMove(0, {600, 600});
  input.pointerUp(0, {600, 600});
  frame();
  EXPECT_EQ(input.focused(), nullptr);
}

// All six inputs fall into one frame. Were taps handled before text, or the focus looked up just
// once, both letters would reach the wrong box or none.
TEST_F(TextInputTest, TextAndTapsOfOneFrameKeepTheirOrder) {
  Node& a = textBox(ui.root(), "a", {200, 200});
  textBox(ui.root(), "b", {500, 200});
  tapAt({200, 200});
  input.typeText("ب");
  tapAt({500, 200});
  input.typeText("پ");
  tapAt({900, 900});
  input.typeText("ت");  // nobody has the focus any more
  frame();
  EXPECT_EQ(log, (Log{"a type ب", "b type پ"}));
  EXPECT_NE(input.focused(), &a);
}

TEST_F(TextInputTest, FocusEndsWithTheNodeOrItsVisibility) {
  struct Case {
    const char* what;
    std::function<void(Node& box, Node& panel)> act;
  };
  const Case cases[] = {
      {"destroyed", [](Node& box, Node&) { box.destroy(); }},
      {"deactivated", [](Node& box, Node&) { box.setActive(false); }},
      {"panel deactivated", [](Node&, Node& panel) { panel.setActive(false); }},
      {"panel destroyed", [](Node&, Node& panel) { panel.destroy(); }},
      {"hidden and shown again",
       [](Node& box, Node&) {
         box.setActive(false);
         // Showing the box again does not give the focus back; it has to be focused anew.
         box.setActive(true);
       }},
      {"detached", [this](Node& box, Node&) { detached = box.detach(); }},
  };
  for (const Case& c : cases) {
    log.clear();
    Node& panel = ui.root().createChild("panel");
    // One case destroys the panel, whose memory is gone after the frame, so the clean-up must ask
    // a NodeRef and not the plain reference.
    const NodeRef panelRef = &panel;
    Node& box = textBox(panel, "box", {200, 200});
    input.setFocus(&box);
    ASSERT_EQ(input.focused(), &box) << c.what;
    c.act(box, panel);
    // Typed after the change, so a focus that wrongly survived would leave an entry in the log.
    input.typeText("a");
    input.pressEnter();
    frame();
    EXPECT_EQ(input.focused(), nullptr) << c.what;
    EXPECT_TRUE(log.empty()) << c.what;
    // Together with the lines below this empties the layer, so that the next case starts without
    // leftovers.
    detached.reset();
    if (Node* left = panelRef.get()) left->destroy();  // freed already when destroyed
    frame();
  }
}

TEST_F(TextInputTest, AHandlerWhoseOwnerWentIsSkipped) {
  auto owner = std::make_unique<OwnerToken>();
  Node& a = textBox(ui.root(), "a", {200, 200});
  // Ties the node's handlers to the token. Once the token is gone the text handler is skipped, and
  // the node no longer counts as one that takes text.
  a.setHandlerOwner(*owner);
  tapAt({200, 200});
  input.typeText("x");
  frame();
  EXPECT_EQ(log, (Log{"a type x"}));
  owner.reset();
  input.typeText("y");
  frame();
  EXPECT_EQ(log.size(), 1u);
  // Nor can a tap or setFocus give it the focus again.
  tapAt({200, 200});
  frame();
  EXPECT_EQ(input.focused(), nullptr);
  input.setFocus(&a);
  EXPECT_EQ(input.focused(), nullptr);
}

TEST_F(TextInputTest, AFocusedNodeOutsideTheModalRootGetsNothing) {
  Node& a = textBox(ui.root(), "a", {200, 200});
  Node& dialog = ui.root().createChild("dialog");
  textBox(dialog, "b", {500, 200});
  input.setFocus(&a);
  // The focus was set before the dialog became modal, so delivery itself has to check the modal
  // root.
  input.setModalRoot(&dialog);
  input.typeText("1");
  frame();
  EXPECT_TRUE(log.empty());
  // The box outside cannot be tapped into focus either; the one inside can.
  tapAt({200, 200});
  input.typeText("2");
  tapAt({500, 200});
  input.typeText("3");
  frame();
  EXPECT_EQ(log, (Log{"b type 3"}));
  // Focus is given while the dialog is still modal, and the restriction is lifted before the
  // frame. The text arrives, so what counts is the modal root at the time of delivery.
  input.setFocus(&a);
  input.setModalRoot(nullptr);
  input.typeText("4");
  frame();
  EXPECT_EQ(log, (Log{"b type 3", "a type 4"}));
}

TEST_F(TextInputTest, MalformedBytesAreDroppedBeforeTheyReachTheNode) {
  Node& a = textBox(ui.root(), "a", {200, 200});
  input.setFocus(&a);
  input.typeText("\xff");  // nothing left: no event at all
  input.typeText("\xd8");  // half a letter
  // The literal is split because a hex escape takes in every hex digit that follows: written in
  // one piece, the letter "a" would become part of the escape before it.
  input.typeText(
      "\xd8\xb3\xff"
      "a\xc3");  // «س», a bad byte, «a», a cut-off letter
  frame();
  EXPECT_EQ(log, (Log{"a type سa"}));
}

TEST_F(TextInputTest, AHandlerMayDestroyItsNode) {
  Node& a = ui.root().createChild("a");
  a.onText([&](const TextEventData& e) {
    log.push_back(e.text);
    // The node goes away in the middle of the queue, so the "y" behind the Enter finds no
    // receiver. The empty entry in the log is the Enter event, which carries no text.
    if (e.kind == TextEventKind::Enter) a.destroy();
  });
  input.setFocus(&a);
  input.typeText("x");
  input.pressEnter();
  input.typeText("y");
  frame();
  EXPECT_EQ(log, (Log{"x", ""}));
  EXPECT_EQ(input.focused(), nullptr);
}

}  // namespace
}  // namespace kalvor::engine
