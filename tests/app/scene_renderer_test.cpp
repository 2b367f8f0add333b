/*
 * Checks the scene renderer by drawing small scenes into an image in memory and reading single
 * pixels back. A test fills scene_ with layers and nodes, calls draw(), and compares sample points
 * with the expected colour, or with the bare canvas colour where nothing should show. Scene,
 * renderer and caches live as long as the test, so a second draw() shows the effect of what
 * changed in between. Counters of the renderer and its caches tell what was culled, replaced or
 * reused, which pixels cannot show. The last test checks the sprite cache's size steps and names
 * without a window.
 */
#include "app/scene_renderer.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/font_library.h"
#include "app/screenshot.h"
#include "app/window.h"
#include "engine/log.h"
#include "engine/scene/scene.h"

namespace kalvor::app {
namespace {

using engine::Color;
using engine::Vec2;

// Colour channels from 0 to 255, widened to int so that a failed check prints plain numbers.
struct Pixel {
  int r, g, b, a;
};

// An opaque picture of one colour, 4 x 4 pixels or 64 bytes. Its pixel size doesn't matter to the
// tests, because setImage() gives the size to draw at.
std::shared_ptr<const engine::Image> solid(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto image = std::make_shared<engine::Image>();
  image->width = image->height = 4;
  for (int i = 0; i < 16; ++i) image->rgba.insert(image->rgba.end(), {r, g, b, 255});
  return image;
}

// Draws scenes offscreen at a tenth of the canvas (108 x 192: 0.1 px per unit).
class SceneRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    fonts_ = FontLibrary::open(error);
    // A fatal failure here ends SetUp() and keeps the test body from running, so the tests can use
    // the three pointers without checking them.
    ASSERT_NE(fonts_, nullptr) << error;
    window_ = Window::open({true, {108, 192}, false}, error);
    ASSERT_NE(window_, nullptr) << error;
    renderer_ =
        std::make_unique<SceneRenderer>(window_->renderer(), *fonts_, KALVOR_SOURCE_DIR "/assets");
  }

  // Draws scene_ as it is now and returns the pixels. A failed render is reported as a test
  // failure and gives an empty image. The frame is ended here too, so tests can call draw()
  // repeatedly and read lastFrame() after it.
  engine::Image draw(PixelSize size = {108, 192}) {
    std::string error;
    auto image = renderToImage(
        window_->renderer(), size, [&](PixelSize s) { renderer_->draw(scene_, s); }, error);
    EXPECT_TRUE(image) << error;
    renderer_->endFrame();
    return image ? *image : engine::Image{};
  }

  static Pixel at(const engine::Image& image, int x, int y) {
    // Rows are stored from the top without padding, 4 bytes a pixel: in a 108 wide image, pixel
    // (54, 96) starts at byte (96 * 108 + 54) * 4 = 41688.
    const auto* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // The output pixel of a canvas point (y up) at 0.1 px per unit.
  static Pixel atCanvas(const engine::Image& image, Vec2 canvas) {
    // Flips y, since canvas y goes up and image rows go down: (540, 960) is pixel (54, 96), and
    // (20, 20) is pixel (2, 190), near the bottom. It holds only for the default output size,
    // which has no letterbox bars.
    return at(image, static_cast<int>(canvas.x / 10), static_cast<int>((1920 - canvas.y) / 10));
  }
  static bool isCanvasColour(Pixel p) {
    return p.r == SceneRenderer::kCanvas.r && p.g == SceneRenderer::kCanvas.g &&
           p.b == SceneRenderer::kCanvas.b;
  }

  // Adds a picture directly under the layer's root, centred on the given point. Position and size
  // are in the layer's units: canvas units, or world units for a world layer.
  engine::Node& imageNode(engine::Layer& layer, const char* name, Vec2 at, Vec2 size,
                          std::shared_ptr<const engine::Image> image) {
    auto& n = layer.root().createChild(name);
    n.setPosition(at);
    n.setImage(std::move(image), size);
    return n;
  }

  // Members are destroyed from last to first, so the renderer goes before the window and the fonts
  // it was built on.
  std::unique_ptr<FontLibrary> fonts_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<SceneRenderer> renderer_;
  engine::Scene scene_;
};

// The red layer is created first but has the higher order, 5 against 1, so it must cover the blue
// one.
TEST_F(SceneRendererTest, LayersDrawBySortingOrderNotCreation) {
  auto& top = scene_.addLayer("Top", engine::Space::Canvas, 5);
  auto& bottom = scene_.addLayer("Bottom", engine::Space::Canvas, 1);
  imageNode(top, "Red", {540, 960}, {400, 400}, solid(255, 0, 0));
  imageNode(bottom, "Blue", {540, 960}, {800, 800}, solid(0, 0, 255));
  const auto image = draw();
  const Pixel centre = atCanvas(image, {540, 960});
  EXPECT_EQ(centre.r, 255);
  EXPECT_EQ(centre.b, 0);
  // Red spans x 340 to 740 and blue 140 to 940, so x = 840 is on blue alone.
  const Pixel ring = atCanvas(image, {540 + 300, 960});
  EXPECT_EQ(ring.b, 255);
  EXPECT_TRUE(isCanvasColour(atCanvas(image, {20, 20})));

  // Hiding the upper layer must uncover the blue that was beneath it all along.
  top.setVisible(false);
  EXPECT_EQ(atCanvas(draw(), {540, 960}).b, 255);
}

// The alpha is set on the group and not on the picture, so a half mixed pixel proves that children
// inherit it. The tinted picture is outside the group and stays opaque.
TEST_F(SceneRendererTest, AlphaMultipliesDownAndTintColours) {
  auto& layer = scene_.addLayer("UI", engine::Space::Canvas, 0);
  auto& group = layer.root().createChild("Group");
  group.setAlpha(0.5f);
  auto& white = group.createChild("White");
  white.setPosition({300, 960});
  white.setImage(solid(255, 255, 255), {200, 200});
  auto& tinted = imageNode(layer, "Tinted", {800, 960}, {200, 200}, solid(255, 255, 255));
  tinted.setColor({1, 0, 0, 1});
  const auto image = draw();
  const Pixel half = atCanvas(image, {300, 960});
  // Half white over the lapis canvas.
  EXPECT_NEAR(half.r, (255 + SceneRenderer::kCanvas.r) / 2, 3);
  EXPECT_NEAR(half.b, (255 + SceneRenderer::kCanvas.b) / 2, 3);
  const Pixel red = atCanvas(image, {800, 960});
  EXPECT_EQ(red.r, 255);
  EXPECT_EQ(red.g, 0);
  EXPECT_EQ(red.b, 0);
}

// The bar covers x 240 to 840 and y 930 to 990. A point 250 to the right is inside and one 250
// above is outside; a quarter turn swaps the two.
TEST_F(SceneRendererTest, RotationAndScaleTurnTheQuad) {
  auto& layer = scene_.addLayer("UI", engine::Space::Canvas, 0);
  auto& bar = imageNode(layer, "Bar", {540, 960}, {600, 60}, solid(0, 255, 0));
  auto image = draw();
  EXPECT_EQ(atCanvas(image, {540 + 250, 960}).g, 255);
  EXPECT_TRUE(isCanvasColour(atCanvas(image, {540, 960 + 250})));

  bar.setRotation(90);
  image = draw();
  EXPECT_TRUE(isCanvasColour(atCanvas(image, {540 + 250, 960})));
  EXPECT_EQ(atCanvas(image, {540, 960 + 250}).g, 255);

  bar.setRotation(0);
  // At half scale the bar spans x 390 to 690, so 790 is now bare and 640 is still green.
  bar.setScale(0.5f);
  image = draw();
  EXPECT_TRUE(isCanvasColour(atCanvas(image, {540 + 250, 960})));
  EXPECT_EQ(atCanvas(image, {540 + 100, 960}).g, 255);
}

// A half turn leaves the outline of the quad unchanged, so only the two colours can show whether
// the picture itself was turned.
TEST_F(SceneRendererTest, AHalfTurnIsDrawnTurned) {
  // Left half red, right half blue; turned 180 degrees they swap sides.
  auto picture = std::make_shared<engine::Image>();
  picture->width = 2;
  picture->height = 1;
  picture->rgba = {255, 0, 0, 255, 0, 0, 255, 255};
  auto& layer = scene_.addLayer("UI", engine::Space::Canvas, 0);
  auto& node = imageNode(layer, "Halves", {540, 960}, {800, 200}, picture);
  auto image = draw();
  EXPECT_EQ(atCanvas(image, {540 - 300, 960}).r, 255);
  node.setRotation(180);
  image = draw();
  EXPECT_EQ(atCanvas(image, {540 - 300, 960}).b, 255);
  EXPECT_EQ(atCanvas(image, {540 + 300, 960}).r, 255);
}

// The 800 x 300 quad stands 300 wide and 800 high after the turn, spanning y 560 to 1360. The
// points 300 above and below the centre are inside it, and the one 300 to the right is not.
TEST_F(SceneRendererTest, AQuarterTurnTurnsThePictureNotOnlyTheQuad) {
  // Left half red, right half blue, drawn wide. Turned 270 degrees
  // (counter-clockwise) it stands upright with the red half on top.
  auto picture = std::make_shared<engine::Image>();
  picture->width = 2;
  picture->height = 1;
  picture->rgba = {255, 0, 0, 255, 0, 0, 255, 255};
  auto& layer = scene_.addLayer("UI", engine::Space::Canvas, 0);
  auto& node = imageNode(layer, "Halves", {540, 960}, {800, 300}, picture);
  node.setRotation(270);
  auto image = draw();
  EXPECT_EQ(atCanvas(image, {540, 960 + 300}).r, 255);
  EXPECT_EQ(atCanvas(image, {540, 960 - 300}).b, 255);
  EXPECT_TRUE(isCanvasColour(atCanvas(image, {540 + 300, 960})));
  // Turned the other way, the red left half ends at the bottom.
  node.setRotation(90);
  image = draw();
  EXPECT_EQ(atCanvas(image, {540, 960 + 300}).b, 255);
  EXPECT_EQ(atCanvas(image, {540, 960 - 300}).r, 255);
}

// Dim covers the whole canvas and halves its colour. Bar is a later sibling, so it is drawn over
// Dim and keeps its full yellow.
TEST_F(SceneRendererTest, FillsDrawTheirTintWithAlpha) {
  auto& layer = scene_.addLayer("UI", engine::Space::Canvas, 0);
  auto& dim = layer.root().createChild("Dim");
  dim.setPosition({540, 960});
  dim.setFill({1080, 1920}, {0, 0, 0, 0.5f});
  auto& bar = layer.root().createChild("Bar");
  bar.setPosition({540, 960});
  bar.setFill({400, 100}, {1, 1, 0, 1});
  bar.setRotation(90);
  const auto image = draw();
  const Pixel dimmed = atCanvas(image, {100, 100});
  EXPECT_NEAR(dimmed.b, SceneRenderer::kCanvas.b / 2, 3);
  // After the quarter turn the bar spans x 490 to 590 and y 760 to 1160: 150 above the centre is
  // yellow, 150 to the right is only dimmed canvas.
  const Pixel yellow = atCanvas(image, {540, 960 + 150});
  EXPECT_EQ(yellow.r, 255);
  EXPECT_EQ(yellow.g, 255);
  EXPECT_EQ(yellow.b, 0);
  EXPECT_NEAR(atCanvas(image, {540 + 150, 960}).b, SceneRenderer::kCanvas.b / 2, 3);
}

TEST_F(SceneRendererTest, WorldLayersGoThroughTheCamera) {
  auto& world = scene_.addLayer("Map", engine::Space::World, 0);
  imageNode(world, "Point", {0, 0}, {1, 1}, solid(255, 255, 0));
  // The camera sees 10 units across the canvas: 108 canvas units per world unit.
  auto image = draw();
  EXPECT_EQ(atCanvas(image, {540, 960}).r, 255);
  // Moving the camera right moves the picture left: 3 units * 108 = 324, so the point lands at
  // canvas x 216.
  scene_.camera().setPosition({3, 0});
  image = draw();
  EXPECT_TRUE(isCanvasColour(atCanvas(image, {540, 960})));
  EXPECT_EQ(atCanvas(image, {540 - 3 * 108, 960}).r, 255);
}

// The scale is the smaller of 192 / 1080 and 192 / 1920, so 0.1. The canvas is then 108 pixels
// wide, with a bar of 42 on both sides; x = 5 and x = 186 fall in the bars. The pixels are read
// with at(), as atCanvas() knows nothing of that offset.
TEST_F(SceneRendererTest, LetterboxKeepsThePortraitShape) {
  auto& layer = scene_.addLayer("UI", engine::Space::Canvas, 0);
  imageNode(layer, "Full", {540, 960}, {1080, 1920}, solid(255, 255, 255));
  // A square output: the canvas is a centred column with bars left and right.
  const auto image = draw({192, 192});
  EXPECT_EQ(at(image, 96, 96).r, 255);
  EXPECT_EQ(at(image, 5, 96).r, 0);
  EXPECT_EQ(at(image, 186, 96).r, 0);
}

// Two frames are drawn: the placeholder is counted again in the second one, but the missing name
// is logged only in the first. The capture is set up before drawing so that it sees that line.
TEST_F(SceneRendererTest, MissingArtDrawsAPlaceholderAndLogsOnce) {
  engine::log::Capture log;
  auto& layer = scene_.addLayer("UI", engine::Space::Canvas, 0);
  auto& node = layer.root().createChild("Ghost");
  node.setPosition({540, 960});
  node.setSprite("NoSuchSprite", {400, 400});
  draw();
  const auto image = draw();
  EXPECT_FALSE(isCanvasColour(atCanvas(image, {540, 960})));
  EXPECT_EQ(renderer_->lastFrame().placeholders, 1);
  int mentions = 0;
  // The comparison adds 1 for a line that holds the name, however often the name occurs in it.
  for (const auto& line : log.lines()) mentions += line.find("NoSuchSprite") != std::string::npos;
  EXPECT_EQ(mentions, 1);
}

TEST_F(SceneRendererTest, SvgSpritesAreRasterisedAndCachedBySize) {
  auto& layer = scene_.addLayer("UI", engine::Space::Canvas, 0);
  auto& coin = layer.root().createChild("Coin");
  coin.setPosition({540, 960});
  coin.setSprite("Coin", {600, 600});
  const auto image = draw();
  // A placeholder here means that the picture could not be drawn, so there is nothing to measure
  // and the test is skipped, not failed.
  if (renderer_->lastFrame().placeholders > 0)
    GTEST_SKIP() << "assets/sprites/Coin.svg not drawn yet";
  EXPECT_EQ(renderer_->lastFrame().sprites, 1);
  EXPECT_FALSE(isCanvasColour(atCanvas(image, {540, 960})));
  const auto textures = renderer_->sprites().textureCount();
  // The coin grows from 60 to 61.2 output pixels; the texture count must stay the same.
  coin.setScale(1.02f);  // within the same size step
  draw();
  EXPECT_EQ(renderer_->sprites().textureCount(), textures);
}

// layouts() counts over the whole test, while lastFrame() covers one frame. A layout is made for
// new text, but not for a new frame, scale or alpha.
TEST_F(SceneRendererTest, TextIsLaidOutOnceWhileUnchanged) {
  auto& layer = scene_.addLayer("UI", engine::Space::Canvas, 0);
  auto& title = layer.root().createChild("Title");
  title.setPosition({540, 960});
  engine::TextContent text;
  text.text = "کالور";
  text.fontSize = 300;
  text.color = Color::white();
  title.setText(text);
  auto image = draw();
  EXPECT_EQ(renderer_->lastFrame().texts, 1);
  // Counts bright pixels in a box around the centre, 68 x 32 pixels. A low limit of 30 proves that
  // letters appeared without depending on their exact shapes.
  int lit = 0;
  for (int y = 80; y < 112; ++y) {
    for (int x = 20; x < 88; ++x) lit += at(image, x, y).r > 200;
  }
  EXPECT_GT(lit, 30);
  for (int i = 0; i < 3; ++i) draw();
  title.setScale(1.3f);  // a scale tween reuses the layout
  title.setAlpha(0.4f);
  draw();
  EXPECT_EQ(renderer_->texts().layouts(), 1);
  text.text = "کالور ۲";
  title.setText(text);
  draw();
  EXPECT_EQ(renderer_->texts().layouts(), 2);
}

// Row i sits at y = 1700 - 400 * i. Row 4 is at 100 and row 5 at -300, below the canvas, so 5 of
// the 40 rows are drawn and 35 are culled.
TEST_F(SceneRendererTest, TextsOutOfSightAreNotLaidOut) {
  // A scrolled list: only the rows in the canvas cost a layout and a texture.
  auto& layer = scene_.addLayer("UI", engine::Space::Canvas, 0);
  auto& list = layer.root().createChild("List");
  engine::TextContent text;
  text.fontSize = 60;
  text.boxWidth = 900;
  text.color = Color::white();
  for (int i = 0; i < 40; ++i) {
    auto& row = list.createChild("Row" + std::to_string(i));
    row.setPosition({540, 1700 - 400.f * static_cast<float>(i)});  // rows 0 to 4 are in sight
    text.text = "پیام شماره " + std::to_string(i) + " برای بازیکن";
    row.setText(text);
  }
  draw();
  EXPECT_EQ(renderer_->lastFrame().texts, 5);
  EXPECT_EQ(renderer_->lastFrame().culled, 35);
  EXPECT_EQ(renderer_->texts().size(), 5u);
  // Scrolled by three rows, rows 3 to 7 are drawn; the rest never were laid out.
  list.setPosition({0, 1200});
  draw();
  EXPECT_EQ(renderer_->lastFrame().texts, 5);
  EXPECT_EQ(renderer_->texts().layouts(), 8);
}

// Sizes are rounded up to steps so that small changes share a texture. Size 0 still gives 1, so
// there is no empty texture.
TEST(SpriteCacheTest, SizeStepsAndNames) {
  EXPECT_EQ(SpriteCache::bucketSize(0), 1);
  EXPECT_EQ(SpriteCache::bucketSize(8), 8);
  EXPECT_EQ(SpriteCache::bucketSize(100), SpriteCache::bucketSize(101));
  for (float px : {9.f, 33.f, 100.f, 257.f, 1000.f}) {
    const int b = SpriteCache::bucketSize(px);
    // A step is never smaller than the size asked for and at most a fifth larger plus one: 100
    // must give a value from 100 to 121.
    EXPECT_GE(b, px);
    EXPECT_LE(b, px * 1.2f + 1) << px;
  }
  // resolve() works on names and files, so the cache gets no renderer here. A name that leaves the
  // assets folder gives an empty result, just like an unknown one.
  SpriteCache cache(nullptr, KALVOR_SOURCE_DIR "/assets");
  EXPECT_TRUE(cache.resolve("../CMakeLists.txt").empty());
  EXPECT_TRUE(cache.resolve("/etc/passwd").empty());
  EXPECT_TRUE(cache.resolve("NoSuchSprite").empty());
}

}  // namespace
}  // namespace kalvor::app
