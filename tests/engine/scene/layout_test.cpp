/*
 * Checks where a node's layout puts its children, in two ways. Parents outside a scene get a
 * direct applyLayout() call and their child positions are read back at once. The LoopedRow fixture
 * puts the parent on a canvas layer instead, so placement happens inside Loop::step and has to
 * share the children with running tweens. Positions are child centres relative to the parent's
 * centre, with y growing upwards. The layoutSignature test pins down which inputs count as a
 * change of the row.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/loop/loop.h"
#include "engine/scene/scene.h"

namespace kalvor::engine {
namespace {

// One row of the placement table. A parentSize of {0, 0} is enough for centred layouts, whose
// block sits around the parent's origin whatever the size; cases aligned to an edge need a real
// size to have an edge to start from.
struct LayoutCase {
  const char* name;
  Layout layout;
  Vec2 parentSize;
  std::vector<Vec2> expected;  // positions of three 100 x 50 children
};

class LayoutPlacement : public ::testing::TestWithParam<LayoutCase> {};

// The loop reads expected[0] to expected[2], so a case must list three positions. The children
// share the name "c" and are told apart by index alone.
TEST_P(LayoutPlacement, PlacesTheActiveChildren) {
  const LayoutCase& c = GetParam();
  Node parent("parent");
  parent.setSize(c.parentSize);
  for (int i = 0; i < 3; ++i) parent.createChild("c").setSize({100, 50});
  parent.setLayout(c.layout);
  parent.applyLayout();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(parent.child(i)->position().x, c.expected[i].x, 1e-3f) << c.name << " child " << i;
    EXPECT_NEAR(parent.child(i)->position().y, c.expected[i].y, 1e-3f) << c.name << " child " << i;
  }
}

// Alignment stays at its default, which centres the block. With three 100 wide children and a gap
// of 10 the row is 320 wide, so the first centre is at -160 + 50 = -110 and the next ones follow
// at steps of 110.
Layout row(Vec2 spacing = {10, 0}) {
  Layout l;
  l.kind = LayoutKind::Horizontal;
  l.spacing = spacing;
  return l;
}

// Takes the layout by value, so the edit touches a copy and the result can be written inline in
// the table as one expression.
Layout with(Layout l, auto&& edit) {
  edit(l);
  return l;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LayoutPlacement,
    ::testing::Values(LayoutCase{"row centred", row(), {0, 0}, {{-110, 0}, {0, 0}, {110, 0}}},
                      LayoutCase{"row right to left",
                                 with(row(), [](Layout& l) { l.rightToLeft = true; }),
                                 {0, 0},
                                 {{110, 0}, {0, 0}, {-110, 0}}},
                      LayoutCase{"row from the left with padding",
                                 with(row(),
                                      [](Layout& l) {
                                        // Start on both axes packs the row into the top left
                                        // corner of the 600 x 200 parent. The first child's centre
                                        // is then at x = -300 + 20 padding + 50 = -230 and y = 100
                                        // - 5 padding - 25 = 70.
                                        l.alignX = LayoutAlign::Start;
                                        l.alignY = LayoutAlign::Start;
                                        l.padding = {20, 0, 5, 0};
                                      }),
                                 {600, 200},
                                 {{-230, 70}, {-120, 70}, {-10, 70}}},
                      LayoutCase{
                          "column top to bottom",
                          with(row({0, 20}), [](Layout& l) { l.kind = LayoutKind::Vertical; }),
                          {0, 0},
                          {{0, 70}, {0, 0}, {0, -70}}},
                      LayoutCase{"column from the top",
                                 with(row({0, 0}),
                                      [](Layout& l) {
                                        // No gap here, so centres are 50 apart. The first is at y
                                        // = 200 - 25 = 175, and End on x gives 200 - 50 = 150 for
                                        // every child.
                                        l.kind = LayoutKind::Vertical;
                                        l.alignY = LayoutAlign::Start;
                                        l.alignX = LayoutAlign::End;
                                      }),
                                 {400, 400},
                                 {{150, 175}, {150, 125}, {150, 75}}},
                      LayoutCase{"grid of two columns",
                                 with(Layout{},
                                      [](Layout& l) {
                                        // Children land on the centres of their 100 x 100 cells,
                                        // though they are only 50 high. Two columns and a gap of
                                        // 10 make a block of 210, so the first centre is at -105 +
                                        // 50 = -55. The third child starts a second row in the
                                        // first column; a part-filled row is not centred.
                                        l.kind = LayoutKind::Grid;
                                        l.cellSize = {100, 100};
                                        l.spacing = {10, 10};
                                        l.columns = 2;
                                      }),
                                 {0, 0},
                                 {{-55, 55}, {55, 55}, {-55, -55}}},
                      LayoutCase{"grid that fits the width, right to left",
                                 with(Layout{},
                                      [](Layout& l) {
                                        // With columns left unset, the count follows from the
                                        // width: two cells of 100 fit into 250. The block still
                                        // starts at the left edge, covering -125 to 75;
                                        // rightToLeft only reverses the order in which columns
                                        // fill, so child 0 takes the right one at 25 and child 1
                                        // the left one at -75.
                                        l.kind = LayoutKind::Grid;
                                        l.cellSize = {100, 100};
                                        l.rightToLeft = true;
                                        l.alignX = LayoutAlign::Start;
                                        l.alignY = LayoutAlign::Start;
                                      }),
                                 {250, 300},
                                 {{25, 100}, {-75, 100}, {25, 0}}}),
    [](const auto& info) {
      std::string n = info.param.name;
      // GoogleTest accepts only letters, digits and underscores in parameter names, and they must
      // be unique, so two case names may not differ in punctuation alone. The cast is needed
      // because isalnum is undefined for negative char values.
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(Layout, SkipsInactiveChildrenAndCanBeSwitchedOff) {
  Node parent("parent");
  Node& a = parent.createChild("a");
  Node& b = parent.createChild("b");
  Node& c = parent.createChild("c");
  for (Node* n : {&a, &b, &c}) n->setSize({100, 100});
  // With b left out, a and c close up into a block 200 wide, which puts them at -50 and 50.
  b.setActive(false);
  parent.setLayout(row({0, 0}));
  parent.applyLayout();
  EXPECT_EQ(a.position(), (Vec2{-50, 0}));
  EXPECT_EQ(c.position(), (Vec2{50, 0}));

  // layout() gives access to the parent's own layout, so it can be edited in place. The odd
  // position set next would be overwritten if the disabled layout still ran.
  parent.layout()->enabled = false;
  c.setPosition({999, 0});
  parent.applyLayout();
  EXPECT_EQ(c.position(), (Vec2{999, 0}));
}

// At scale 2, a takes 200 of a row 300 wide. It covers -150 to 50, so its centre is -50, and b
// covers 50 to 150 with its centre at 100.
TEST(Layout, ScaledChildrenTakeTheirScaledSize) {
  Node parent("parent");
  Node& a = parent.createChild("a");
  Node& b = parent.createChild("b");
  a.setSize({100, 100});
  a.setScale(2);
  b.setSize({100, 100});
  parent.setLayout(row({0, 0}));
  parent.applyLayout();
  EXPECT_EQ(a.position(), (Vec2{-50, 0}));
  EXPECT_EQ(b.position(), (Vec2{100, 0}));
}

// A row of 100 x 100 children on a canvas layer, stepped by a real loop.
class LoopedRow : public ::testing::Test {
 protected:
  // Members are initialised before this body runs, so parent already refers to a node in the
  // scene.
  LoopedRow() { parent.setLayout(row({0, 0})); }
  Node& child(const char* name) {
    Node& n = parent.createChild(name);
    n.setSize({100, 100});
    return n;
  }

  // The order of these members matters: the loop is given the scene's address and parent refers to
  // a node the scene owns, so the scene must be built first and go last.
  Scene scene;
  Loop loop{&scene};
  Node& parent = scene.addLayer("UI", Space::Canvas, 0).root().createChild("parent");
};

// Nobody calls applyLayout here. The second child alone makes the next step shift a from 0 to -50.
TEST_F(LoopedRow, TheLoopAppliesLayoutsEveryFrame) {
  Node& a = child("a");
  loop.step(kFrame60);
  EXPECT_EQ(a.position(), (Vec2{0, 0}));
  child("b");
  loop.step(kFrame60);
  EXPECT_EQ(a.position(), (Vec2{-50, 0}));
}

TEST_F(LoopedRow, ATweenOnALaidOutChildReachesItsTarget) {
  child("a");
  Node& b = child("b");
  loop.step(kFrame60);
  ASSERT_EQ(b.position(), (Vec2{50, 0}));

  // The row would hold b at y = 0, so a layout that ran again on each frame would cancel the
  // tween. Moving a child must therefore not count as a change of the row.
  loop.tweens().moveLocal(b, {50, 300}, 0.5);
  loop.runFor(0.25);
  EXPECT_GT(b.position().y, 100);  // mid-way, not snapped back to the row
  loop.runFor(0.5);
  EXPECT_EQ(b.position(), (Vec2{50, 300}));
  loop.runFor(0.5);
  EXPECT_EQ(b.position(), (Vec2{50, 300}));  // stays where the tween left it

  // A change of the row lays it out again.
  child("c");
  loop.step(kFrame60);
  EXPECT_EQ(b.position(), (Vec2{0, 0}));
}

// Unlike an inactive child, one that ignores the layout stays visible and is simply passed over: a
// and c are placed as if they were the only two.
TEST(Layout, AChildThatIgnoresLayoutKeepsItsPlaceAndTakesNoRoom) {
  Node parent("parent");
  Node& a = parent.createChild("a");
  Node& dragged = parent.createChild("dragged");
  Node& c = parent.createChild("c");
  for (Node* n : {&a, &dragged, &c}) n->setSize({100, 100});
  dragged.setIgnoreLayout(true);
  dragged.setPosition({400, 400});
  parent.setLayout(row({0, 0}));
  parent.applyLayout();
  EXPECT_EQ(a.position(), (Vec2{-50, 0}));
  EXPECT_EQ(c.position(), (Vec2{50, 0}));
  EXPECT_EQ(dragged.position(), (Vec2{400, 400}));
}

// Each check changes one input and then restores it, so that a difference can come from that input
// alone. Going back to the old size must bring back the old value, which means the signature
// reflects the current state and does not count edits.
TEST(Layout, SignatureFollowsWhatThePlacementDependsOn) {
  Node parent("parent");
  parent.setLayout(row());
  Node& a = parent.createChild("a");
  a.setSize({100, 100});
  const std::size_t base = layoutSignature(parent);
  a.setPosition({5, 5});
  EXPECT_EQ(layoutSignature(parent), base) << "positions are the layout's output";
  a.setSize({120, 100});
  EXPECT_NE(layoutSignature(parent), base);
  a.setSize({100, 100});
  EXPECT_EQ(layoutSignature(parent), base);
  a.setActive(false);
  EXPECT_NE(layoutSignature(parent), base);
  a.setActive(true);
  // Scale does affect placement when a layout is applied, but is left out of the signature. An
  // animated scale would otherwise look like a new row on each frame.
  a.setScale(1.5f);
  EXPECT_EQ(layoutSignature(parent), base) << "a pop-in or punch does not re-lay the row";
  a.setScale(1.f);
  parent.layout()->spacing = {30, 0};
  EXPECT_NE(layoutSignature(parent), base);
}

TEST_F(LoopedRow, ASiblingScalingDoesNotUndoAMove) {
  Node& a = child("a");
  Node& b = child("b");
  loop.step(kFrame60);
  loop.tweens().scale(a, 1.5f, 0.5);
  loop.tweens().moveLocal(b, {50, 300}, 0.5);
  // Longer than both tweens, so they have ended. Had the growing sibling caused a new layout, b
  // would be back at y = 0.
  loop.runFor(0.6);
  EXPECT_EQ(b.position(), (Vec2{50, 300}));
}

}  // namespace
}  // namespace kalvor::engine
