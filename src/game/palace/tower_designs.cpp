#include "game/palace/tower_designs.h"

#include <fstream>
#include <sstream>

namespace kalvor {

std::filesystem::path TowersFile() { return "towers.json"; }

TowerDesignsLoad LoadTowerDesigns(const std::filesystem::path& contentDir) {
  TowerDesignsLoad out;
  const std::filesystem::path file = contentDir / TowersFile();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    out.errors.push_back(TowersFile().generic_string() + ": cannot be read");
    return out;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = engine::parseRecord<TowerDesigns>(text.str());
  if (!parsed) {
    out.errors.push_back(TowersFile().generic_string() + ": " + parsed.error);
    return out;
  }
  out.value = std::move(*parsed);
  return out;
}

}  // namespace kalvor
