// Reads a screenshot back: it must decode, have the expected size when one is
// given, and not be a single colour (a blank or failed frame).
//   kalvor_shot_check FILE.png [WIDTH HEIGHT]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/image.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: kalvor_shot_check FILE.png [WIDTH HEIGHT]\n");
    return 2;
  }
  const auto image = kalvor::engine::loadPng(argv[1]);
  if (!image) {
    std::fprintf(stderr, "%s: missing or not a PNG\n", argv[1]);
    return 1;
  }
  if (argc == 4 && (image->width != std::atoi(argv[2]) || image->height != std::atoi(argv[3]))) {
    std::fprintf(stderr, "%s: %dx%d, expected %sx%s\n", argv[1], image->width, image->height,
                 argv[2], argv[3]);
    return 1;
  }
  std::size_t colours = 0;
  const auto& px = image->rgba;
  for (std::size_t i = 4; i + 3 < px.size() && colours == 0; i += 4) {
    if (std::memcmp(&px[i], &px[0], 4) != 0) ++colours;
  }
  if (colours == 0) {
    std::fprintf(stderr, "%s: a single colour\n", argv[1]);
    return 1;
  }
  std::printf("%s: %dx%d ok\n", argv[1], image->width, image->height);
  return 0;
}
