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

  // The bounds every number of a design keeps (the loader refuses a design
  // past them, the validator reports it): a height of a billion would lay
  // millions of backdrop tiles, a hundred thousand points make every save slow.
  // Stairs 1 to 3 teach the game: they are passed by their stars, and the
  // tutorial may leave them from its escape point instead of a door.
  static constexpr int kTutorialStairs = 3;
  static constexpr float kMaxHeight = 2000;
  static constexpr int kMaxPoints = 400;
  static constexpr int kMaxItemAmount = 100'000;
  static constexpr int kMaxLevelId = 100'000;
  static constexpr int kMaxWordCount = 1000;
  static constexpr std::size_t kMaxNameLength = 64;
  // One line per fault ("point 3: links to 9"); empty when the design keeps every bound.
  static std::vector<std::string> CheckDesign(const MapDesign& design);
};

}  // namespace kalvor
