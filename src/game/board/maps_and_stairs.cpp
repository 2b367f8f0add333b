#include "game/board/maps_and_stairs.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace kalvor {

std::filesystem::path MapsAndStairs::MapFile(int stairNumber) {
  char name[32];
  std::snprintf(name, sizeof name, "stair_%02d.json", stairNumber);
  return std::filesystem::path("maps") / name;
}

std::string MapsAndStairs::Parse(std::string_view text, MapDesign& out) {
  auto parsed = engine::parseRecord<MapDesign>(text);
  if (!parsed) return parsed.error.empty() ? "unreadable" : parsed.error;
  out = std::move(*parsed);
  return {};
}

std::vector<std::string> MapsAndStairs::Load(const std::filesystem::path& contentDir) {
  std::vector<std::string> errors;
  maps.clear();
  for (int stair = 1;; ++stair) {
    const std::filesystem::path file = contentDir / MapFile(stair);
    std::ifstream in(file, std::ios::binary);
    if (!in) break;
    std::stringstream text;
    text << in.rdbuf();
    MapDesign design;
    const std::string error = Parse(text.str(), design);
    if (!error.empty()) {
      errors.push_back(MapFile(stair).generic_string() + ": " + error);
      break;
    }
    // The map id and point ids follow from the file's place, whatever it says.
    design.mapId = stair;
    for (std::size_t i = 0; i < design.points.size(); ++i) {
      design.points[i].pointInformation.mapId = stair;
      design.points[i].pointInformation.pointId = static_cast<int>(i);
    }
    maps.push_back(std::move(design));
  }
  return errors;
}

}  // namespace kalvor
