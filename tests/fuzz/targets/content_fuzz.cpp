// The content loaders and the validator over an arbitrary file text: each
// loader reads it as its own file, and the validator checks what came out.

#include "fuzz_support.h"
#include "game/content/content_loader.h"
#include "game/content/content_validator.h"
#include "game/content/level_content_manager.h"

using namespace kalvor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLog();
  const auto text = fuzz::asText(data, size);
  ContentLoad<GameContent> all;
  auto letters = ContentLoader::ParseLetters(text);
  all.value.letters = std::move(letters.value);
  for (int length = ContentLoader::kShortestWord; length <= ContentLoader::kLongestWord; ++length) {
    auto words = ContentLoader::ParseVocabDB(text, length);
    all.value.vocabsByLength[static_cast<std::size_t>(length - ContentLoader::kShortestWord)] =
        std::move(words.value);
  }
  all.value.vocabPassData = ContentLoader::ParseVocabPassData(text).value;
  all.value.vocabDoors = ContentLoader::ParseVocabDoors(text).value;
  all.value.sodoko = ContentLoader::ParseSudoku(text).value;

  const ContentValidator validator;
  validator.Check(all.value, nullptr);

  LevelContentManager manager;
  manager.SetContent(all.value);
  manager.Start();

  fuzz::roundTrips<Letters>(text, "Letters");
  fuzz::roundTrips<VocabDB>(text, "VocabDB");
  fuzz::roundTrips<VocabPassData>(text, "VocabPassData");
  fuzz::roundTrips<VocabDoor>(text, "VocabDoor");
  fuzz::roundTrips<Sodoko>(text, "Sodoko");
  return 0;
}
