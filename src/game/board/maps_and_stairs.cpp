/*
 * Turns the numbered stair files into the list of designs the board plays. Load takes the files in
 * number order, passes each text through Parse and then CheckDesign, and appends the design to
 * maps when both report nothing. Errors travel as text: an empty string or an empty list means
 * success. Parse and CheckDesign touch no member, so a design can be checked without loading the
 * set.
 */
#include "game/board/maps_and_stairs.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace kalvor {

// Pads to two digits: stair 7 gives stair_07.json, stair 100 gives stair_100.json.
std::filesystem::path MapsAndStairs::MapFile(int stairNumber) {
  char name[32];
  std::snprintf(name, sizeof name, "stair_%02d.json", stairNumber);
  return std::filesystem::path("maps") / name;
}

std::string MapsAndStairs::Parse(std::string_view text, MapDesign& out) {
  auto parsed = engine::parseRecord<MapDesign>(text);
  // An empty string would read as success, so a failure that brings no text of its own returns a
  // fixed word. The caller's design is written on success only.
  if (!parsed) return parsed.error.empty() ? "unreadable" : parsed.error;
  out = std::move(*parsed);
  return {};
}

std::vector<std::string> MapsAndStairs::CheckDesign(const MapDesign& map) {
  std::vector<std::string> faults;
  auto fail = [&faults](const std::string& entry, const std::string& what) {
    faults.push_back(entry + ": " + what);
  };
  // Both ends are allowed; NaN and infinity count as outside.
  auto within = [](double v, double lo, double hi) {
    return std::isfinite(v) && v >= lo && v <= hi;
  };
  if (!within(map.height, 1, kMaxHeight))
    fail("height", std::to_string(map.height) + " is not within 1 to " +
                       std::to_string(static_cast<int>(kMaxHeight)));
  if (!std::isfinite(map.TopBound) || !std::isfinite(map.BotBound))
    fail("bounds", "BotBound and TopBound must be numbers");
  const int n = static_cast<int>(map.points.size());
  // Leaving here keeps an oversized map from adding faults point by point; height and bounds
  // faults found above are still returned.
  if (n < 2 || n > kMaxPoints) {
    fail("points", std::to_string(n) + " points, a map holds 2 to " + std::to_string(kMaxPoints));
    return faults;
  }
  for (int i = 0; i < n; ++i) {
    const MapPointDesign& p = map.points[static_cast<std::size_t>(i)];
    const PointDetails& d = p.pointDetails;
    const std::string entry = "point " + std::to_string(i);
    // y is measured against the map's own height, so a wrong height can fault points too: with
    // height 0, a point at y 3 is also reported.
    if (!within(p.x, -5, 5) || !within(p.y, 0, map.height)) fail(entry, "lies outside the map");
    const auto& links = p.pointInformation.nextPoint;
    if (links.size() > 2) fail(entry, "has more than two links");
    // Links are point indexes: with 10 points they run from 0 to 9, and a point may not link to
    // itself.
    for (int l : links)
      if (l < 0 || l >= n || l == i) fail(entry, "links to " + std::to_string(l));
    auto range = [&](const char* what, int v, int lo, int hi) {
      if (v < lo || v > hi)
        fail(entry, std::string(what) + " " + std::to_string(v) + " is not within " +
                        std::to_string(lo) + " to " + std::to_string(hi));
    };
    // Enums are compared as integers to catch numbers past the last enumerator. The limit names
    // that enumerator, so adding one after it means changing the limit here.
    range("item type", static_cast<int>(d.itemType), 0, static_cast<int>(ItemType::Checkpoint));
    range("ItemAmount", d.ItemAmount, 0, kMaxItemAmount);
    range("puzzle type", static_cast<int>(d.puzzleType), 0,
          static_cast<int>(PuzzleType::VocabPass));
    range("puzzle difficulty", static_cast<int>(d.puzzleDifficulty), 0,
          static_cast<int>(PuzzleDifficulty::Hard));
    range("puzzle length", static_cast<int>(d.puzzleLength), 3, 7);
    range("quantity", static_cast<int>(d.quantity), 0,
          static_cast<int>(VocabPassQuantity::MoreThan_16));
    range("condition", static_cast<int>(p.pointInformation.pointCondition.condition), 0,
          static_cast<int>(Condition::Inactive));
    range("levelId", d.levelId, 0, kMaxLevelId);
    range("levelNumber", d.levelNumber, 0, kMaxLevelId);
    range("totalEasyVocab", d.totalEasyVocab, 0, kMaxWordCount);
    range("totalNormalVocab", d.totalNormalVocab, 0, kMaxWordCount);
    range("totalHardVocab", d.totalHardVocab, 0, kMaxWordCount);
    range("totalVeryHardVocab", d.totalVeryHardVocab, 0, kMaxWordCount);
    range("maxScore", d.maxScore, 0, kMaxWordCount);
    range("puzzleSize", d.puzzleSize, 0, 7);
    if (p.objectName.size() > kMaxNameLength || d.buttonSprite.size() > kMaxNameLength ||
        d.itemSprite.size() > kMaxNameLength)
      fail(entry, "a name longer than " + std::to_string(kMaxNameLength) + " bytes");
    // The alternative roll is checked only when UseAlternative is set; otherwise its value is
    // ignored.
    if (p.preDefineDice &&
        (p.preDefineDice->NextDiceNumber < 1 || p.preDefineDice->NextDiceNumber > 6 ||
         (p.preDefineDice->UseAlternative && (p.preDefineDice->alternativeDiceNumber < 1 ||
                                              p.preDefineDice->alternativeDiceNumber > 6))))
      fail(entry, "a tutorial roll must be 1 to 6");
  }
  return faults;
}

std::vector<std::string> MapsAndStairs::Load(const std::filesystem::path& contentDir) {
  std::vector<std::string> errors;
  maps.clear();
  for (int stair = 1;; ++stair) {
    const std::filesystem::path file = contentDir / MapFile(stair);
    std::ifstream in(file, std::ios::binary);
    // The first file that does not open is the normal end of the set and adds no error.
    if (!in) break;
    std::stringstream text;
    text << in.rdbuf();
    MapDesign design;
    const std::string error = Parse(text.str(), design);
    if (!error.empty()) {
      errors.push_back(MapFile(stair).generic_string() + ": " + error);
      break;
    }
    // What the validator refuses is never played.
    const std::vector<std::string> faults = CheckDesign(design);
    // Stopping, rather than skipping the file, keeps map index equal to stair number minus 1: if
    // stair 3 is refused, maps holds stairs 1 and 2 and stair 4 is not read.
    if (!faults.empty()) {
      for (const std::string& f : faults)
        errors.push_back(MapFile(stair).generic_string() + ": " + f);
      break;
    }
    // The map id and point ids follow from the file's place, whatever it says.
    design.mapId = stair;
    // Each id becomes the point's index, the same numbering CheckDesign tested the links against,
    // so every link names an existing point.
    for (std::size_t i = 0; i < design.points.size(); ++i) {
      design.points[i].pointInformation.mapId = stair;
      design.points[i].pointInformation.pointId = static_cast<int>(i);
    }
    maps.push_back(std::move(design));
  }
  return errors;
}

}  // namespace kalvor
