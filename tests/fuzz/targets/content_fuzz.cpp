// The content loaders and the validator over an arbitrary file text: each
// loader reads it as its own file (the word lists, the levels, a stair's map
// design, towers.json), and the validator checks what came out. A design the
// loader's bounds let through must be one the board can lay out.

#include "fuzz_support.h"
#include "game/board/map_controller.h"
#include "game/board/maps_and_stairs.h"
#include "game/content/content_loader.h"
#include "game/content/content_validator.h"
#include "game/content/level_content_manager.h"
#include "game/palace/tower_designs.h"

using namespace kalvor;

// Feeds one text to the content parsers in turn, gathers whatever values come out, and runs the
// validator and the level manager over them. A map design or a palace gets further only if its own
// rules raise no complaint, and is then held to its bounds with fuzz::check, which aborts on a
// failure. Round trips over the same text come last.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLog();
  const auto text = fuzz::asText(data, size);
  ContentLoad<GameContent> all;
  auto letters = ContentLoader::ParseLetters(text);
  all.value.letters = std::move(letters.value);
  for (int length = ContentLoader::kShortestWord; length <= ContentLoader::kLongestWord; ++length) {
    auto words = ContentLoader::ParseVocabDB(text, length);
    // Slots are counted from the shortest word, so length kShortestWord lands in slot 0.
    all.value.vocabsByLength[static_cast<std::size_t>(length - ContentLoader::kShortestWord)] =
        std::move(words.value);
  }
  // Only the value is taken, so the validator below runs even when a parser refused the text.
  all.value.vocabPassData = ContentLoader::ParseVocabPassData(text).value;
  all.value.vocabDoors = ContentLoader::ParseVocabDoors(text).value;
  all.value.sodoko = ContentLoader::ParseSudoku(text).value;

  const ContentValidator validator;
  validator.Check(all.value, nullptr);

  // Static, so it is built once and outlives each manager that refers to it.
  static engine::RecordingAnalytics analytics;
  LevelContentManager manager{analytics};
  manager.SetContent(all.value);
  manager.Start();

  MapDesign design;
  // An empty result means no complaint; && keeps CheckDesign from seeing a design that failed to
  // parse.
  if (MapsAndStairs::Parse(text, design).empty() && MapsAndStairs::CheckDesign(design).empty()) {
    const int n = static_cast<int>(design.points.size());
    fuzz::check(n >= 2 && n <= MapsAndStairs::kMaxPoints, "a design past the point bound loads");
    fuzz::check(design.height >= 1 && design.height <= MapsAndStairs::kMaxHeight,
                "a design past the height bound loads");
    // Links are indexes into points: with 3 points, 0 to 2 pass and 3 aborts.
    for (const auto& p : design.points)
      for (int l : p.pointInformation.nextPoint)
        fuzz::check(l >= 0 && l < n, "a design with a link to a missing point loads");
    MapController::CountStars(design);
    MapsAndStairs maps;
    // Replaces whatever id the text held, before the design is copied into the list.
    design.mapId = 1;
    maps.maps.push_back(design);
    validator.CheckMaps(all.value, maps);
  }
  if (auto towers = engine::parseRecord<TowerDesigns>(text)) {
    if (CheckTowerBounds(*towers).empty()) {
      fuzz::check(towers->towers.size() <= static_cast<std::size_t>(kMaxTowers),
                  "a palace past the tower bound loads");
      ContentValidator::CheckTowers(*towers);
    }
  }

  // A text that does not parse as the named type returns at once, so these calls need no guard.
  fuzz::roundTrips<Letters>(text, "Letters");
  fuzz::roundTrips<VocabDB>(text, "VocabDB");
  fuzz::roundTrips<VocabPassData>(text, "VocabPassData");
  fuzz::roundTrips<VocabDoor>(text, "VocabDoor");
  fuzz::roundTrips<Sodoko>(text, "Sodoko");
  fuzz::roundTrips<MapDesign>(text, "MapDesign");
  fuzz::roundTrips<TowerDesigns>(text, "TowerDesigns");
  return 0;
}
