#pragma once

// MapsAndStairs: the map set, one design per stair in stair order (map index
// = stair number - 1). Designs are read from content/maps/stair_NN.json; a
// file that cannot be read ends the set there and is reported, never thrown.

#include <filesystem>
#include <string>
#include <vector>

#include "game/board/map_design.h"

namespace kalvor {

class MapsAndStairs {
 public:
  std::vector<MapDesign> maps;

  int GetMapsCount() const { return static_cast<int>(maps.size()); }

  // "maps/stair_07.json" for stair 7.
  static std::filesystem::path MapFile(int stairNumber);
  // Reads stair_01, stair_02, ... until the first missing file. Returns the
  // errors (one line per unreadable file); the maps before it stay.
  std::vector<std::string> Load(const std::filesystem::path& contentDir);
  // One design from its text; empty error text on success.
  static std::string Parse(std::string_view text, MapDesign& out);
};

}  // namespace kalvor
