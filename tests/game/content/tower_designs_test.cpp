// The palace's tower designs: the authored file loads and passes, and each
// broken rule is named.

#include "game/palace/tower_designs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "game/content/content_loader.h"
#include "game/content/content_validator.h"

namespace kalvor {
namespace {

TEST(TowerDesigns, TheAuthoredPalacePasses) {
  const TowerDesignsLoad loaded = LoadTowerDesigns(ContentLoader::DefaultContentDir());
  // An ASSERT, because the lines below index into the towers and must not run on a failed load.
  ASSERT_TRUE(loaded.ok()) << loaded.errors.front();
  const auto& towers = loaded.value.towers;
  ASSERT_GE(towers.size(), 7u);
  EXPECT_EQ(towers[0].stairs.size(), 4u);
  EXPECT_EQ(towers[0].stairs.front().stairNumber, 1);
  // Stair numbers run on across towers: the first holds 1 to 4, so the second begins at 5.
  EXPECT_EQ(towers[1].stairs.front().stairNumber, 5);
  const ValidationReport report = ContentValidator::CheckTowers(loaded.value);
  EXPECT_TRUE(report.ok()) << report.failures.front();
}

TEST(TowerDesigns, AMissingOrBrokenFileIsAnErrorNotACrash) {
  const TowerDesignsLoad missing = LoadTowerDesigns("/nonexistent-folder");
  // A failed load gives back both an error and an empty list of towers, so a caller has no
  // half-read palace to work with.
  EXPECT_FALSE(missing.ok());
  EXPECT_TRUE(missing.value.towers.empty());
}

TEST(TowerDesigns, EachBrokenRuleIsReported) {
  const TowerDesigns good = LoadTowerDesigns(ContentLoader::DefaultContentDir()).value;
  using Edit = std::function<void(TowerDesigns&)>;
  // The expected numbers follow from the authored file. Tower 1 begins at stair 5, so its index 2
  // should hold 7, and a towerNumber is the index plus one. The first three towers hold 14 stairs
  // together, well short of 30.
  const struct {
    const char* name;
    Edit edit;
    const char* expected;
  } cases[] = {
      {"tower 0 with five stairs",
       [](TowerDesigns& d) {
         // The authored tower has four stairs, so this one makes five.
         d.towers[0].stairs.push_back({5, 0, 5});
       },
       "tower 0: holds 5 stairs"},
      {"a gap in the numbers", [](TowerDesigns& d) { d.towers[1].stairs[2].stairNumber = 40; },
       "stair 40 where stair 7 belongs"},
      {"a wrong tower number", [](TowerDesigns& d) { d.towers[2].towerNumber = 9; },
       "tower 2: towerNumber is 9, expected 3"},
      {"a stair outside its tower", [](TowerDesigns& d) { d.towers[3].stairs[0].y = 20; },
       "lies outside its tower"},
      {"too few stairs", [](TowerDesigns& d) { d.towers.resize(3); }, "14 stairs, at least 30"},
      {"no art", [](TowerDesigns& d) { d.towers[4].sprite.clear(); }, "tower 4: has no sprite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Edits go to a copy, so that good stays intact for the next case.
    TowerDesigns d = good;
    c.edit(d);
    const ValidationReport report = ContentValidator::CheckTowers(d);
    // Stops here on an empty report, since front() below needs at least one failure.
    ASSERT_FALSE(report.ok());
    bool named = false;
    for (const auto& f : report.failures) named = named || f.find(c.expected) != std::string::npos;
    EXPECT_TRUE(named) << report.failures.front();
    EXPECT_NE(report.failures.front().find("towers.json"), std::string::npos);
  }
}

}  // namespace
}  // namespace kalvor

namespace kalvor {
namespace {

// A file past the palace's bounds is refused by the loader: no towers at all,
// and the fault named, rather than a palace that builds millions of stairs.
TEST(TowerDesigns, ALoaderRefusesNumbersPastTheBounds) {
  const TowerDesigns good = LoadTowerDesigns(ContentLoader::DefaultContentDir()).value;
  using Edit = std::function<void(TowerDesigns&)>;
  // The two size cases go one past their constants: 11 stairs against a limit of 10, and 101
  // towers against 100.
  const struct {
    const char* name;
    Edit edit;
    const char* expected;
  } cases[] = {
      {"a huge anchor", [](TowerDesigns& d) { d.towers[1].topAnchor = 1e9f; },
       "tower 1: an anchor"},
      {"too many stairs",
       [](TowerDesigns& d) { d.towers[2].stairs.resize(kMaxStairsPerTower + 1); },
       "tower 2: 11 stairs"},
      {"too many towers", [](TowerDesigns& d) { d.towers.resize(kMaxTowers + 1); }, "101 towers"},
      {"a stair number past the palace",
       [](TowerDesigns& d) { d.towers[0].stairs[0].stairNumber = 2'000'000; },
       "stair number 2000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TowerDesigns d = good;
    c.edit(d);
    const auto dir = std::filesystem::temp_directory_path() /
                     ("kalvor-towers-" + std::to_string(::getpid()) + "-" + c.name);
    std::filesystem::create_directories(dir);
    {
      std::ofstream out(dir / TowersFile(), std::ios::binary);
      out << engine::toJsonText(d);
    }
    const TowerDesignsLoad loaded = LoadTowerDesigns(dir);
    // Cleaning up before the checks leaves no folder behind when an ASSERT ends the test early.
    std::filesystem::remove_all(dir);
    ASSERT_FALSE(loaded.ok());
    // One bad tower empties the whole result, even though the others are sound.
    EXPECT_TRUE(loaded.value.towers.empty());
    bool named = false;
    for (const auto& e : loaded.errors) named = named || e.find(c.expected) != std::string::npos;
    EXPECT_TRUE(named) << loaded.errors.front();
  }
}

}  // namespace
}  // namespace kalvor
