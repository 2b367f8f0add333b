/*
 * Reads the palace's towers from a JSON file in the content folder and checks the numbers in it
 * before handing them on. A load passes three gates: the file opens, its text parses into records,
 * and the bounds check finds no fault. A failure at one of them leaves error lines and an empty
 * value, so callers test ok() first.
 */
#include "game/palace/tower_designs.h"

#include <cmath>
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
  // The designs are moved out only when the check gives no line, so one bad stair leaves the whole
  // result without towers.
  out.errors = CheckTowerBounds(*parsed);
  if (out.ok()) out.value = std::move(*parsed);
  return out;
}

std::vector<std::string> CheckTowerBounds(const TowerDesigns& designs) {
  std::vector<std::string> faults;
  const std::string file = TowersFile().generic_string();
  // The bound is inclusive both ways: -10000 and 10000 pass, while 10001, NaN and infinity do not.
  auto coordinate = [](float v) { return std::isfinite(v) && std::fabs(v) <= kMaxTowerCoordinate; };
  if (designs.towers.empty() || designs.towers.size() > static_cast<std::size_t>(kMaxTowers))
    faults.push_back(file + ": " + std::to_string(designs.towers.size()) +
                     " towers, a palace holds 1 to " + std::to_string(kMaxTowers));
  // The cap of 20 is tested between towers: with 19 faults the next tower is still examined and
  // reports all it has, with 20 the loop ends.
  for (std::size_t t = 0; t < designs.towers.size() && faults.size() < 20; ++t) {
    const TowerDesign& tower = designs.towers[t];
    const std::string at = file + ": tower " + std::to_string(t) + ": ";
    if (!coordinate(tower.botAnchor) || !coordinate(tower.topAnchor))
      faults.push_back(at + "an anchor is not a height within " +
                       std::to_string(static_cast<int>(kMaxTowerCoordinate)));
    if (tower.sprite.size() > 64) faults.push_back(at + "a sprite name longer than 64 bytes");
    if (tower.stairs.size() > static_cast<std::size_t>(kMaxStairsPerTower))
      faults.push_back(at + std::to_string(tower.stairs.size()) +
                       " stairs, a tower holds at most " + std::to_string(kMaxStairsPerTower));
    for (const StairDesign& stair : tower.stairs) {
      // Stairs are numbered over the whole palace, so the highest number is 100 * 10 = 1000.
      if (stair.stairNumber < 1 || stair.stairNumber > kMaxTowers * kMaxStairsPerTower)
        faults.push_back(at + "stair number " + std::to_string(stair.stairNumber));
      if (!coordinate(stair.x) || !coordinate(stair.y))
        faults.push_back(at + "stair " + std::to_string(stair.stairNumber) +
                         " is not placed within " +
                         std::to_string(static_cast<int>(kMaxTowerCoordinate)));
    }
  }
  return faults;
}

}  // namespace kalvor
