#pragma once

// The palace's tower designs, authored in content/towers.json: tower index i
// uses design i. Each design names its art, the heights of its anchors (the
// bottom one sits on the previous tower's top one) and its stairs, placed on
// the tower's face in world units from the tower's foot.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/json_record.h"

namespace kalvor {

struct StairDesign {
  int stairNumber = 0;  // 1-based, unique over the palace
  float x = 0;
  float y = 0;
};
KALVOR_JSON_RECORD(StairDesign, Nulls::Keep, stairNumber, x, y)

struct TowerDesign {
  int towerNumber = 0;  // 1-based: the door touch stores towerNumber - 1
  std::string sprite;
  float botAnchor = 0;
  float topAnchor = 0;
  std::vector<StairDesign> stairs;
};
KALVOR_JSON_RECORD(TowerDesign, Nulls::Keep, towerNumber, sprite, botAnchor, topAnchor, stairs)

struct TowerDesigns {
  std::vector<TowerDesign> towers;
};
KALVOR_JSON_RECORD(TowerDesigns, Nulls::Keep, towers)

struct TowerDesignsLoad {
  TowerDesigns value;
  std::vector<std::string> errors;
  bool ok() const { return errors.empty(); }
};

// The file, relative to the content folder.
std::filesystem::path TowersFile();
// A missing or malformed file, or one past the bounds below, gives no towers
// and its error lines; never throws.
TowerDesignsLoad LoadTowerDesigns(const std::filesystem::path& contentDir);

// The numbers a palace keeps: towers, stairs and heights the stairs screen
// can build and its camera can reach. One line per fault.
inline constexpr int kMaxTowers = 100;
inline constexpr int kMaxStairsPerTower = 10;
inline constexpr float kMaxTowerCoordinate = 10'000;
std::vector<std::string> CheckTowerBounds(const TowerDesigns& designs);

}  // namespace kalvor
