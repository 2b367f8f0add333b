/*
 * Estimates text size by counting code points, without a font, and supplies one shared estimator
 * for scenes with no measurer set.
 */
#include "engine/scene/text_measurer.h"

#include <algorithm>
#include <cmath>

#include "engine/utf8.h"

namespace kalvor::engine {

namespace {
constexpr float kCharWidth = 0.55f;
constexpr float kLineHeight = 1.25f;
}  // namespace

Vec2 EstimateTextMeasurer::measure(const TextContent& text) const {
  const float charWidth = kCharWidth * text.fontSize;
  const float lineHeight = kLineHeight * text.fontSize;
  // Empty text keeps its box width but has no height. A font size of zero or less also stops here,
  // before charWidth is used as a divisor.
  if (text.text.empty() || charWidth <= 0) return {text.boxWidth > 0 ? text.boxWidth : 0, 0};

  // Explicit line breaks first, then wrapping at whole characters.
  int lines = 0;
  std::size_t widest = 0;
  const std::u32string letters = utf8::split(text.text);
  std::size_t run = 0;
  // At font size 40 a letter is 22 wide, so a box of 100 holds 4; a box narrower than one letter
  // still holds 1. Here 0 means no wrapping.
  const std::size_t perLine =
      text.boxWidth > 0
          ? std::max<std::size_t>(1, static_cast<std::size_t>(text.boxWidth / charWidth))
          : 0;
  // Rounds up: 10 letters at 4 per line make (10 + 3) / 4 = 3 lines. An empty run counts as a
  // line, so blank lines add height.
  auto closeLine = [&] {
    if (perLine > 0 && run > perLine) {
      lines += static_cast<int>((run + perLine - 1) / perLine);
      widest = std::max(widest, perLine);
    } else {
      lines += 1;
      widest = std::max(widest, run);
    }
    run = 0;
  };
  for (char32_t c : letters) {
    if (c == U'\n') {
      closeLine();
    } else {
      ++run;
    }
  }
  closeLine();
  const float width = text.boxWidth > 0 ? text.boxWidth : static_cast<float>(widest) * charWidth;
  return {width, static_cast<float>(lines) * lineHeight};
}

const TextMeasurer& defaultTextMeasurer() {
  static const EstimateTextMeasurer estimate;
  return estimate;
}

}  // namespace kalvor::engine
