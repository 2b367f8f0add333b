/*
 * Exercises the node tree: lookup by path, name and tag, values inherited from parents and layers,
 * child order, sizes and rectangles, and above all the lifetime of nodes. The NodeTest fixture
 * supplies a scene with two layers and a loop; there a destroyed node leaves the tree at once, but
 * its memory lasts until the frame ends. Nodes outside a scene have no such grace period and are
 * freed on the spot, so the last tests destroy nodes from visitors and component hooks while a
 * walk is under way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/loop/loop.h"
#include "engine/scene/scene.h"

namespace kalvor::engine {
namespace {

constexpr float kTol = 1e-3f;

// The UI layer draws above the map (10 against 0), which several lookups depend on. The scene is
// declared first because the loop keeps working on it and both layer references point into it.
class NodeTest : public ::testing::Test {
 protected:
  Scene scene;
  Loop loop{&scene};
  Layer& ui = scene.addLayer("UI", Space::Canvas, 10);
  Layer& map = scene.addLayer("Map", Space::World, 0);
};

// Alpha at b is 0.5 (layer) x 0.5 (a) = 0.25, and at c it is 0.25 x 0.8 = 0.2. The draw colour
// multiplies in the colour's own alpha, giving 0.2 x 0.5 = 0.1, and leaves red as it was.
TEST_F(NodeTest, AlphaMultipliesDownTheTreeFromTheLayerOpacity) {
  Node& a = ui.root().createChild("a");
  Node& b = a.createChild("b");
  Node& c = b.createChild("c");
  ui.setOpacity(0.5f);
  a.setAlpha(0.5f);
  c.setAlpha(0.8f);
  c.setColor({1, 0, 0, 0.5f});
  EXPECT_NEAR(b.worldAlpha(), 0.25f, kTol);
  EXPECT_NEAR(c.worldAlpha(), 0.2f, kTol);
  EXPECT_NEAR(c.drawColor().a, 0.1f, kTol);
  EXPECT_EQ(c.drawColor().r, 1);
}

// A scene path starts with the layer name, which stands for that layer's root, while a path given
// to a node starts at its children. An empty path yields the node itself and a broken one yields
// null.
TEST_F(NodeTest, FindByPathNameAndTag) {
  Node& popups = ui.root().createChild("Popups");
  Node& shop = popups.createChild("Shop");
  Node& close = shop.createChild("Close");
  close.setTag("Button");
  Node& hidden = popups.createChild("Hidden");
  hidden.setActive(false);
  // Shares its name and tag with the other Close node, so the searches below show which of the two
  // is met first.
  Node& deep = hidden.createChild("Close");
  deep.setTag("Button");

  EXPECT_EQ(scene.find("UI/Popups/Shop/Close"), &close);
  EXPECT_EQ(scene.find("UI"), &ui.root());
  EXPECT_EQ(scene.find("UI/Popups/Hidden/Close"), &deep);  // inactive nodes count
  EXPECT_EQ(scene.find("UI/Popups/Nope"), nullptr);
  EXPECT_EQ(scene.find("Nope/Popups"), nullptr);
  EXPECT_EQ(popups.find("Shop/Close"), &close);
  EXPECT_EQ(popups.find(""), &popups);
  EXPECT_EQ(scene.findByName("Close"), &close);  // depth first: Shop comes before Hidden
  EXPECT_EQ(scene.findWithTag("Button"), &close);
  EXPECT_EQ(scene.findAllWithTag("Button"), (std::vector<Node*>{&close, &deep}));
  EXPECT_EQ(close.path(), "UI/Popups/Shop/Close");
}

TEST_F(NodeTest, FindByNameSearchesLayersInDrawOrder) {
  Node& inUi = ui.root().createChild("Piece");
  Node& inMap = map.root().createChild("Piece");
  EXPECT_EQ(scene.findByName("Piece"), &inMap);  // Map sorts below UI
  // Raising Map from 0 to 20 puts it above UI at 10, and the very next search already follows the
  // new order.
  map.setSortingOrder(20);
  EXPECT_EQ(scene.findByName("Piece"), &inUi);
}

TEST_F(NodeTest, SiblingOrder) {
  Node& p = ui.root().createChild("p");
  Node& a = p.createChild("a");
  Node& b = p.createChild("b");
  Node& c = p.createChild("c");
  c.setAsFirstSibling();
  EXPECT_EQ(p.children(), (std::vector<Node*>{&c, &a, &b}));
  // An index past the end is clamped to the last place, whereas child() with such an index returns
  // null.
  c.setSiblingIndex(99);
  EXPECT_EQ(p.children(), (std::vector<Node*>{&a, &b, &c}));
  b.setSiblingIndex(0);
  EXPECT_EQ(b.siblingIndex(), 0);
  EXPECT_EQ(p.child(2), &c);
  EXPECT_EQ(p.child(3), nullptr);
}

// Counts the frames in which it was resumed. It never finishes by itself, so it stops only when
// the node it was started on goes away, and the counter has to outlive it.
Routine forever(int* count) {
  for (;;) {
    co_await NextFrame{};
    ++*count;
  }
}

TEST_F(NodeTest, DestroyEndsTheSubtreeAtOnceAndFreesItAtTheEndOfTheFrame) {
  Node& board = ui.root().createChild("Board");
  Node& tile = board.createChild("Tile");
  Node& keep = ui.root().createChild("Keep");
  int ticks = 0;
  int keptTicks = 0;
  bool done = false;
  loop.start(forever(&ticks), tile);
  loop.start(forever(&keptTicks), keep);
  // The fade lasts one second and the frames run below cover a second and a half, so a tween that
  // survived its node would have completed and set the flag.
  loop.tweens().fade(tile, 0, 1).onComplete([&] { done = true; });
  // A NodeRef turns empty as soon as its node is destroyed, even while the memory is still there.
  // That makes it the right thing to hold across frames, when a plain pointer would dangle.
  NodeRef tileRef = &tile;
  loop.step(kFrame60);

  board.destroy();
  EXPECT_TRUE(board.destroyed());
  EXPECT_TRUE(tile.destroyed());  // memory still valid until the end of the frame
  EXPECT_FALSE(tileRef);
  EXPECT_EQ(scene.find("UI/Board"), nullptr);
  EXPECT_EQ(ui.root().childCount(), 1);
  board.destroy();  // twice is harmless

  loop.runFrames(90);
  // One tick comes from the step before the destroy and none after it. The routine on the
  // untouched node gets that one plus the 90 frames.
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(keptTicks, 91);
  EXPECT_FALSE(done);
  EXPECT_EQ(loop.tweens().activeCount(), 0);
}

// References and lookup by name are already empty before any frame runs; the step then lets the
// frame end before the layer list is compared.
TEST_F(NodeTest, RemovingALayerDestroysItsNodes) {
  Node& n = map.root().createChild("n");
  NodeRef ref = &n;
  scene.removeLayer("Map");
  EXPECT_FALSE(ref);
  EXPECT_EQ(scene.layer("Map"), nullptr);
  loop.step(kFrame60);
  EXPECT_EQ(scene.layersInDrawOrder(), (std::vector<Layer*>{&ui}));
}

// A node counts as active only if its own flag, those of its ancestors and its layer's visibility
// all allow it. Its own flag is not altered by what happens above.
TEST_F(NodeTest, ActiveInHierarchy) {
  Node& a = ui.root().createChild("a");
  Node& b = a.createChild("b");
  a.setActive(false);
  EXPECT_TRUE(b.activeSelf());
  EXPECT_FALSE(b.activeInHierarchy());
  ui.setVisible(false);
  a.setActive(true);
  EXPECT_FALSE(b.activeInHierarchy());
  ui.setVisible(true);
  EXPECT_TRUE(b.activeInHierarchy());
}

// Scale applies first, then rotation, then position: (1, 0) becomes (2, 0), turns
// counter-clockwise to (0, 2) and moves to (10, 2). Setting the world position undoes these in
// reverse: (6, 0) less (10, 0) is (-4, 0), turned back is (0, 4), halved is (0, 2).
TEST_F(NodeTest, TransformsComposeScaleRotationAndPosition) {
  Node& parent = map.root().createChild("parent");
  parent.setPosition({10, 0});
  parent.setRotation(90);
  parent.setScale(2);
  Node& child = parent.createChild("child");
  child.setPosition({1, 0});
  EXPECT_NEAR(child.worldPosition().x, 10, kTol);
  EXPECT_NEAR(child.worldPosition().y, 2, kTol);
  child.setWorldPosition({6, 0});
  EXPECT_NEAR(child.position().x, 0, kTol);
  EXPECT_NEAR(child.position().y, 2, kTol);
  const Vec2 back = child.toLocal(child.toWorld({3, 4}));
  EXPECT_NEAR(back.x, 3, kTol);
  EXPECT_NEAR(back.y, 4, kTol);
}

TEST_F(NodeTest, SetParentKeepsTheWorldPositionWhenAsked) {
  Node& a = ui.root().createChild("a");
  a.setPosition({100, 100});
  Node& b = ui.root().createChild("b");
  b.setPosition({300, 300});
  Node& item = a.createChild("item");
  item.setPosition({10, 10});
  // The item sits at 100 + 10 = 110 in the world, so under b its local x becomes 110 - 300 = -190.
  // Without the flag, as in the next call, the local position is kept and the node jumps in the
  // world.
  item.setParent(b, true);
  EXPECT_EQ(item.parent(), &b);
  EXPECT_NEAR(item.worldPosition().x, 110, kTol);
  EXPECT_NEAR(item.position().x, -190, kTol);
  item.setParent(a);
  EXPECT_NEAR(item.position().x, -190, kTol);
  a.setParent(item);  // would be a loop: refused
  EXPECT_EQ(a.parent(), &ui.root());
}

TEST_F(NodeTest, RectanglesInLayerSpaceAndOnTheCanvas) {
  Node& icon = ui.root().createChild("icon");
  icon.setSprite("coin", {100, 50});
  icon.setPosition({540, 960});
  icon.setScale(2);
  // The position is the centre of the rectangle. 100 x 50 at scale 2 is 200 x 100, so the corner
  // lies at 540 - 100 and 960 - 50.
  EXPECT_EQ(icon.worldRect(), (Rect{440, 910, 200, 100}));
  EXPECT_EQ(icon.canvasRect(), icon.worldRect());

  scene.camera().setPosition({0, 0});
  Node& piece = map.root().createChild("piece");
  piece.setSprite("piece", {1, 1});
  // A 1 x 1 piece centred on (1, 2) has its lower corner at (0.5, 1.5). With the camera at the
  // origin, which maps to (540, 960), that is 540 + 54 = 594 and 960 + 162 = 1122 on the canvas.
  piece.setPosition({1, 2});
  const float ppu = scene.camera().pixelsPerUnit();
  EXPECT_NEAR(ppu, 108, kTol);  // 10 world units across 1080
  const Rect r = piece.canvasRect();
  EXPECT_NEAR(r.x, 540 + 0.5f * ppu, 0.01f);
  EXPECT_NEAR(r.y, 960 + 1.5f * ppu, 0.01f);
  EXPECT_NEAR(r.width, ppu, 0.01f);
}

TEST_F(NodeTest, SizeComesFromTheContentOrTheExplicitSize) {
  Node& n = ui.root().createChild("n");
  EXPECT_EQ(n.size(), (Vec2{0, 0}));
  // The estimate counts letters and not bytes: this word is eight bytes long in UTF-8 but measures
  // as 4 x 22 = 88 wide.
  n.setText({.text = "سلام", .fontSize = 40});
  EXPECT_NEAR(n.size().x, 4 * 0.55f * 40, kTol);  // four letters, estimated
  EXPECT_NEAR(n.size().y, 1.25f * 40, kTol);
  n.setSize({300, 80});
  EXPECT_EQ(n.size(), (Vec2{300, 80}));

  struct Fixed : TextMeasurer {
    Vec2 measure(const TextContent&) const override { return {7, 9}; }
  } fixed;
  // An empty size removes the explicit one, which would otherwise win over the measured text.
  n.setSize({});
  scene.setTextMeasurer(&fixed);
  EXPECT_EQ(n.size(), (Vec2{7, 9}));
  // The scene belongs to the fixture and outlives the local measurer, so the pointer has to be
  // taken back before this scope ends.
  scene.setTextMeasurer(nullptr);
}

// A character is estimated at 0.55 of the font size, 5.5 here. A box of 22 holds four, so ten
// characters break into 4 + 4 + 2 and need three lines of 12.5. A newline in the text starts a
// line as well.
TEST(TextEstimate, WrapsAtTheBoxWidth) {
  EstimateTextMeasurer m;
  const Vec2 one = m.measure({.text = "abcdefghij", .fontSize = 10});
  EXPECT_NEAR(one.x, 55, kTol);
  const Vec2 wrapped = m.measure({.text = "abcdefghij", .fontSize = 10, .boxWidth = 22});
  EXPECT_NEAR(wrapped.x, 22, kTol);
  EXPECT_NEAR(wrapped.y, 3 * 12.5f, kTol);  // 4 characters per line: 3 lines
  EXPECT_NEAR(m.measure({.text = "ab\ncd", .fontSize = 10}).y, 25, kTol);
}

TEST_F(NodeTest, InstantiateFromATemplate) {
  // The template is a function that builds a new tree whenever it is called, so instances share no
  // nodes. The tree belongs to no scene while it is built; instantiate attaches it, and the scene
  // and space must reach the grandchildren too.
  NodeBuilder tile = [] {
    auto root = std::make_unique<Node>("Tile");
    root->createChild("Letter").setText({.text = "ب"});
    return root;
  };
  Node& row = ui.root().createChild("Row");
  row.instantiate(tile);
  row.instantiate(tile);
  EXPECT_EQ(row.childCount(), 2);
  EXPECT_EQ(scene.find("UI/Row/Tile/Letter")->text()->text, "ب");
  EXPECT_EQ(row.child(1)->scene(), &scene);
  EXPECT_EQ(row.child(1)->child(0)->space(), Space::Canvas);
}

TEST(NodeOutsideAScene, DestroyFreesTheChildAtOnce) {
  Node root("root");
  Node& child = root.createChild("child");
  NodeRef ref = &child;
  child.destroy();
  EXPECT_FALSE(ref);
  EXPECT_EQ(root.childCount(), 0);
}

// Looks around the tree when freed with the scene.
class LooksAround : public Component {
 public:
  explicit LooksAround(std::vector<std::string>* seen) : seen_(seen) {}
  // Needs a node that has a parent and belongs to a scene, since it goes through both without
  // checking.
  void onDestroy() override {
    for (Node* sibling : node().parent()->children()) seen_->push_back(sibling->name());
    if (Node* other = node().scene()->find("Other/x")) seen_->push_back(other->name());
  }

 private:
  std::vector<std::string>* seen_;
};

TEST(SceneTeardown, HooksFindNoHalfFreedNodes) {
  std::vector<std::string> seen;
  {
    // The inner scope frees the scene while the vector still exists, because the hook writes to it
    // during teardown.
    Scene scene;
    scene.addLayer("Other", Space::Canvas, 0).root().createChild("x");
    Node& panel = scene.addLayer("UI", Space::Canvas, 1).root().createChild("panel");
    panel.createChild("a");
    panel.createChild("b").addComponent<LooksAround>(&seen);
    panel.createChild("c");
  }
  // Freed with its parent's list already emptied, and after the other layer.
  EXPECT_TRUE(seen.empty());
}

TEST(NodeOutsideAScene, WalksSurviveVisitorsThatDestroyNodes) {
  // Outside a scene a destroyed node is freed at once: the walk must not
  // follow it into its children.
  Node root("root");
  Node& doomed = root.createChild("doomed");
  doomed.createChild("below").createChild("deeper");
  root.createChild("after");
  std::vector<std::string> seen;
  root.forEachDescendant([&](Node& n) {
    seen.push_back(n.name());
    // The name is recorded before the destroy, as n is gone afterwards. The walk must then carry
    // on with "after" and skip everything below the freed node.
    if (n.name() == "doomed") n.destroy();
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"doomed", "after"}));
  EXPECT_EQ(root.childCount(), 1);
}

// Destroys another node when its own node is destroyed or disabled.
class TakesAlong : public Component {
 public:
  explicit TakesAlong(Node* other) : other_(other) {}
  void onDisable() override { destroyOther(); }
  void onDestroy() override { destroyOther(); }

 private:
  // Both hooks may run for the same node. The reference is empty once the other node has gone, so
  // a second call does nothing.
  void destroyOther() {
    if (Node* n = other_.get()) n->destroy();
  }
  NodeRef other_;
};

TEST(NodeOutsideAScene, HooksThatDestroySiblingsDuringAWalk) {
  Node root("root");
  Node& a = root.createChild("a");
  Node& b = root.createChild("b");
  b.createChild("b child");
  a.addComponent<TakesAlong>(&b);
  // Destroying a frees b, the next child in the very list being walked.
  root.destroyChildren();
  EXPECT_EQ(root.childCount(), 0);

  Node& c = root.createChild("c");
  Node& d = root.createChild("d");
  d.createChild("d child");
  c.addComponent<TakesAlong>(&d);
  root.setActive(false);  // c's onDisable frees d before the walk reaches it
  EXPECT_EQ(root.childCount(), 1);

  Node& e = root.createChild("e");
  Node& f = e.createChild("f");
  f.createChild("f child");
  e.addComponent<TakesAlong>(&f);
  // Here the freed node lies below the one being destroyed. The remaining count of 1 is c, left
  // over from the step before.
  e.destroy();  // e's hooks free f while e's subtree is being ended
  EXPECT_EQ(root.childCount(), 1);
}

}  // namespace
}  // namespace kalvor::engine
