// Measures text content, so that layouts and hit rectangles know how big a
// text is. The app plugs in the real shaping measurer; headless runs use the
// estimate.
#pragma once

#include "engine/scene/geometry.h"
#include "engine/scene/node_content.h"

namespace kalvor::engine {

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Size of the laid-out text in the units of its font size.
  virtual Vec2 measure(const TextContent& text) const = 0;
};

// Headless estimate: every code point is 0.55 font sizes wide, lines are 1.25
// font sizes high, and a box width wraps at whole characters. Good enough for
// layout and hit tests; never for drawing.
class EstimateTextMeasurer final : public TextMeasurer {
 public:
  Vec2 measure(const TextContent& text) const override;
};

// The estimate, for nodes outside any scene.
const TextMeasurer& defaultTextMeasurer();

}  // namespace kalvor::engine
