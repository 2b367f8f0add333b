#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "app/command_line.h"
#include "app/font_library.h"
#include "app/letterbox.h"
#include "app/sprite_cache.h"
#include "app/text_cache.h"
#include "engine/scene/scene.h"

namespace kalvor::app {

// Draws the engine's scene: each visible layer by sorting order (world layers
// through the camera), each active node with its transform, alpha and tint,
// into the canvas letterboxed in the output.
class SceneRenderer {
 public:
  SceneRenderer(SDL_Renderer* renderer, FontLibrary& fonts, std::filesystem::path assetsDir);

  // Draws one frame into the renderer's current target of `output` pixels.
  void draw(const engine::Scene& scene, PixelSize output);
  // Ends the frame of the caches (old textures go).
  void endFrame();

  struct Stats {
    int sprites = 0;
    int texts = 0;
    int images = 0;
    int placeholders = 0;
    int fills = 0;
    int culled = 0;
  };
  const Stats& lastFrame() const { return stats_; }
  SpriteCache& sprites() { return sprites_; }
  TextCache& texts() { return texts_; }

  // Canvas background and bars.
  static constexpr SDL_Color kBars{0, 0, 0, 255};
  static constexpr SDL_Color kCanvas{0x10, 0x24, 0x5A, 255};  // Lapis dark

 private:
  void drawNode(const engine::Node& node, const engine::Transform2D& parentToScreen,
                float parentAlpha, float layerScale);
  void drawText(const engine::TextContent& text, const engine::Transform2D& m, engine::Color tint,
                float layerScale);
  void drawQuad(SDL_Texture* texture, const engine::Transform2D& m, engine::Rect local,
                engine::Color tint);
  void drawPlaceholder(const engine::Transform2D& m, engine::Rect local, engine::Color tint);
  // A solid rectangle (fill content), any rotation.
  void drawFill(const engine::Transform2D& m, engine::Rect local, engine::Color color);
  bool onScreen(const engine::Transform2D& m, engine::Rect local) const;
  bool roughlyOnScreen(const engine::Transform2D& m, const engine::TextContent& text) const;

  SDL_Renderer* renderer_;
  SpriteCache sprites_;
  TextCache texts_;
  Letterbox box_;
  Stats stats_;
  const engine::TextMeasurer* measurer_ = nullptr;  // the drawn scene's, during draw()
  bool softwareRenderer_ = false;
};

}  // namespace kalvor::app
