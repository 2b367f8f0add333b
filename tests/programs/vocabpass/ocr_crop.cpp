// Cuts a rectangle out of a screenshot for the OCR check, as a PNG of black
// text on white: "dark" keeps dark text dark, "light" turns light text
// (white on a coloured plate, ivory on the night blue) black.
//   kalvor_vp_ocr_crop SHOT.png X Y W H dark|light OUT.png   (pixels, top-left origin)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/image.h"

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: kalvor_vp_ocr_crop SHOT X Y W H dark|light OUT\n");
    return 2;
  }
  const auto shot = kalvor::engine::loadPng(argv[1]);
  if (!shot) return 1;
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  const int w = std::atoi(argv[4]), h = std::atoi(argv[5]);
  const bool light = std::string(argv[6]) == "light";
  const int sw = shot->width, sh = shot->height;
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > sw || y + h > sh) {
    std::fprintf(stderr, "the rectangle leaves the %dx%d shot\n", sw, sh);
    return 2;
  }
  // A white margin round the text: the reader wants room at the edges.
  constexpr int kMargin = 24;
  kalvor::engine::Image out;
  out.width = w + 2 * kMargin;
  out.height = h + 2 * kMargin;
  out.rgba.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4,
                  255);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const std::size_t i = (static_cast<std::size_t>(y + r) * static_cast<std::size_t>(sw) +
                             static_cast<std::size_t>(x + c)) *
                            4;
      const auto* p = &shot->rgba[i];
      const int low = std::min({int{p[0]}, int{p[1]}, int{p[2]}});
      const int high = std::max({int{p[0]}, int{p[1]}, int{p[2]}});
      const int grey = (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
      const bool ink = light ? low > 200 && high - low < 45 : grey < 110;
      const std::uint8_t v = ink ? 0 : 255;
      const std::size_t o =
          (static_cast<std::size_t>(r + kMargin) * static_cast<std::size_t>(out.width) +
           static_cast<std::size_t>(c + kMargin)) *
          4;
      out.rgba[o] = out.rgba[o + 1] = out.rgba[o + 2] = v;
      out.rgba[o + 3] = 255;
    }
  return kalvor::engine::savePng(out, argv[7]) ? 0 : 1;
}
