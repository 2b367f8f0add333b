#include "app/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/space.h"

namespace kalvor::app {

namespace {

using engine::Color;
using engine::Rect;
using engine::Transform2D;
using engine::Vec2;

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); }

Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// World to canvas through the camera (uniform scale, the view centred on it).
Transform2D worldToCanvas(const engine::Camera& camera) {
  const Vec2 origin = camera.worldToCanvas(Vec2{0, 0});
  const Vec2 unitX = camera.worldToCanvas(Vec2{1, 0}) - origin;
  const Vec2 unitY = camera.worldToCanvas(Vec2{0, 1}) - origin;
  Transform2D t;
  t.a = unitX.x;
  t.b = unitX.y;
  t.c = unitY.x;
  t.d = unitY.y;
  t.tx = origin.x;
  t.ty = origin.y;
  return t;
}

}  // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, FontLibrary& fonts,
                             std::filesystem::path assetsDir)
    : renderer_(renderer), sprites_(renderer, std::move(assetsDir)), texts_(renderer, fonts) {
  SDL_RendererInfo info{};
  softwareRenderer_ =
      SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

void SceneRenderer::draw(const engine::Scene& scene, PixelSize output) {
  stats_ = {};
  measurer_ = &scene.textMeasurer();
  box_ = Letterbox::fit(static_cast<float>(output.width), static_cast<float>(output.height));
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, kBars.r, kBars.g, kBars.b, kBars.a);
  SDL_RenderClear(renderer_);
  const Rect canvas = box_.screenRect();
  const SDL_FRect canvasRect{canvas.x, canvas.y, canvas.width, canvas.height};
  SDL_SetRenderDrawColor(renderer_, kCanvas.r, kCanvas.g, kCanvas.b, kCanvas.a);
  SDL_RenderFillRectF(renderer_, &canvasRect);

  // Nothing is drawn on the bars.
  const SDL_Rect clip{
      static_cast<int>(std::floor(canvas.x)), static_cast<int>(std::floor(canvas.y)),
      static_cast<int>(std::ceil(canvas.width)), static_cast<int>(std::ceil(canvas.height))};
  SDL_RenderSetClipRect(renderer_, &clip);
  const Transform2D toScreen = box_.canvasToScreen();
  const Transform2D worldToScreen = toScreen * worldToCanvas(scene.camera());
  for (const engine::Layer* layer : scene.layersInDrawOrder()) {
    if (!layer->visible()) continue;
    const auto& layerToScreen = layer->space() == engine::Space::World ? worldToScreen : toScreen;
    const float layerScale =
        std::sqrt(std::fabs(layerToScreen.a * layerToScreen.d - layerToScreen.b * layerToScreen.c));
    drawNode(layer->root(), layerToScreen, 1.f, layerScale);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void SceneRenderer::endFrame() {
  sprites_.endFrame();
  texts_.endFrame();
}

bool SceneRenderer::roughlyOnScreen(const Transform2D& m, const engine::TextContent& text) const {
  // Texts out of sight are not laid out: a long scrolled list would keep a
  // texture for every row. The measured size is generous enough for the drawn one.
  const Vec2 size = measurer_ ? measurer_->measure(text) : Vec2{};
  const float margin = 2 * text.fontSize;
  return onScreen(m, Rect::centered({}, {size.x * 1.25f + margin, size.y * 1.25f + margin}));
}

bool SceneRenderer::onScreen(const Transform2D& m, Rect local) const {
  const Rect r = m.applyRect(local);
  return r.x <= box_.outputWidth && r.y <= box_.outputHeight && r.x + r.width >= 0 &&
         r.y + r.height >= 0;
}

void SceneRenderer::drawQuad(SDL_Texture* texture, const Transform2D& m, Rect local, Color tint) {
  // The quad's axes on screen.
  const Vec2 axisX = m.applyVector({local.width, 0});
  const Vec2 axisY = m.applyVector({0, local.height});
  const float w = axisX.length();
  const float h = axisY.length();
  if (w < 0.01f || h < 0.01f) return;
  // Canvas y points up and the screen's down: an unmirrored quad has a negative cross product.
  const bool mirrored = axisX.x * axisY.y - axisX.y * axisY.x > 0;
  // A half turn has no off-axis part but still points the other way.
  const bool turned =
      std::fabs(axisX.y) > 0.01f || std::fabs(axisY.x) > 0.01f || axisX.x < 0 || axisY.y > 0;
  // SDL draws a pair of triangles that covers an axis-aligned rectangle as one
  // plain copy, dropping the turn of its texture: half and quarter turns go to
  // RenderCopyEx, which turns them by whole steps.
  const bool axisAligned = std::fabs(axisX.x) < 0.01f || std::fabs(axisX.y) < 0.01f;
  if (turned && softwareRenderer_ && !axisAligned) {
    // SDL's software RenderCopyEx rotates a whole new surface per call; two
    // textured triangles cost a fraction of that.
    const SDL_Color c{channel(tint.r), channel(tint.g), channel(tint.b), channel(tint.a)};
    const Vec2 p[4] = {m.apply({local.x, local.y + local.height}), m.apply(local.max()),
                       m.apply({local.x + local.width, local.y}), m.apply(local.min())};
    const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = SDL_Vertex{{p[i].x, p[i].y}, c, uv[i]};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, v, 4, indices, 6);
    return;
  }
  const Vec2 centre = m.apply(local.center());
  const SDL_FRect dst{centre.x - w / 2, centre.y - h / 2, w, h};
  SDL_SetTextureColorMod(texture, channel(tint.r), channel(tint.g), channel(tint.b));
  SDL_SetTextureAlphaMod(texture, channel(tint.a));
  if (!turned && !mirrored) {
    SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
    return;
  }
  const double angle = std::atan2(axisX.y, axisX.x) * 180.0 / std::numbers::pi;
  SDL_RenderCopyExF(renderer_, texture, nullptr, &dst, angle, nullptr,
                    mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
}

void SceneRenderer::drawPlaceholder(const Transform2D& m, Rect local, Color tint) {
  drawFill(m, local, {0.85f * tint.r, 0.3f * tint.g, 0.75f * tint.b, 0.6f * tint.a});
}

void SceneRenderer::drawFill(const Transform2D& m, Rect local, Color color) {
  const SDL_Color c{channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
  const Vec2 corners[4] = {m.apply(local.min()), m.apply({local.x + local.width, local.y}),
                           m.apply(local.max()), m.apply({local.x, local.y + local.height})};
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = SDL_Vertex{{corners[i].x, corners[i].y}, c, {0, 0}};
  const int indices[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer_, nullptr, v, 4, indices, 6);
}

void SceneRenderer::drawText(const engine::TextContent& text, const Transform2D& m, Color tint,
                             float layerScale) {
  if (!roughlyOnScreen(m, text)) {
    ++stats_.culled;
    return;
  }
  // Laid out at the layer's pixel size; node scales stretch the texture,
  // so scale animations reuse the cached layout.
  const auto& entry = texts_.get(text, layerScale);
  const float w = static_cast<float>(entry.width) / entry.pixelsPerUnit;
  const float h = static_cast<float>(entry.height) / entry.pixelsPerUnit;
  const Rect local = Rect::centered({}, {w, h});
  if (!onScreen(m, local)) {
    ++stats_.culled;
    return;
  }
  if (entry.texture) drawQuad(entry.texture, m, local, multiply(tint, text.color));
  ++stats_.texts;
  // Inline icons keep their own colours and take the node's alpha.
  const Color iconTint{1, 1, 1, tint.a};
  const float m0 = static_cast<float>(TextCache::kMargin);
  for (const auto& line : entry.block.lines) {
    for (const auto& icon : line.sprites) {
      const float s = icon.size / entry.pixelsPerUnit;
      const Vec2 c{(icon.x + m0 + icon.size / 2) / entry.pixelsPerUnit - w / 2,
                   h / 2 - (icon.y + m0 + icon.size / 2) / entry.pixelsPerUnit};
      const Rect iconRect = Rect::centered(c, {s, s});
      const float px = m.applyVector({s, 0}).length();
      if (SDL_Texture* t = sprites_.sprite(icon.name, px, px)) {
        drawQuad(t, m, iconRect, iconTint);
      } else {
        drawPlaceholder(m, iconRect, iconTint);
      }
    }
  }
}

void SceneRenderer::drawNode(const engine::Node& node, const Transform2D& parentToScreen,
                             float parentAlpha, float layerScale) {
  if (!node.activeSelf() || node.destroyed()) return;
  // Transform and alpha are carried down the tree (as worldTransform() and
  // drawColor() would compute them) so each node costs one product.
  const Transform2D m = parentToScreen * node.localTransform();
  const float alpha = parentAlpha * node.alpha();
  Color tint = node.color();
  tint.a *= alpha;

  if (tint.a > 0.002f) {
    if (const auto* sprite = node.sprite()) {
      const Rect local = Rect::centered({}, sprite->size);
      if (!onScreen(m, local)) {
        ++stats_.culled;
      } else {
        const float wPx = m.applyVector({sprite->size.x, 0}).length();
        const float hPx = m.applyVector({0, sprite->size.y}).length();
        if (SDL_Texture* t = sprites_.sprite(sprite->asset, wPx, hPx)) {
          drawQuad(t, m, local, tint);
          ++stats_.sprites;
        } else {
          drawPlaceholder(m, local, tint);
          ++stats_.placeholders;
        }
      }
    } else if (const auto* image = node.image()) {
      const Rect local = Rect::centered({}, image->size);
      if (!onScreen(m, local)) {
        ++stats_.culled;
      } else if (SDL_Texture* t = sprites_.image(image->image)) {
        drawQuad(t, m, local, tint);
        ++stats_.images;
      } else {
        drawPlaceholder(m, local, tint);
        ++stats_.placeholders;
      }
    } else if (const auto* fill = node.fill()) {
      const Rect local = Rect::centered({}, fill->size);
      if (!onScreen(m, local)) {
        ++stats_.culled;
      } else {
        drawFill(m, local, tint);
        ++stats_.fills;
      }
    } else if (const auto* text = node.text(); text && !text->text.empty() && text->fontSize > 0) {
      drawText(*text, m, tint, layerScale);
    }
  }
  const int children = node.childCount();
  for (int i = 0; i < children; ++i) {
    if (const engine::Node* child = node.child(i)) drawNode(*child, m, alpha, layerScale);
  }
}

}  // namespace kalvor::app
