#pragma once

// Reads the authored content files into the content structures. A malformed
// file or entry never throws: it is reported as an error line naming the file
// and the entry, and the rest of the file still loads. Word entries that cannot
// be read are left out; entries of lists read by position (letters, levels,
// door sets, puzzles) keep their place with what could be read.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/content/letters.h"
#include "game/content/sodoko.h"
#include "game/content/vocab_db.h"
#include "game/content/vocab_door.h"
#include "game/content/vocab_pass_data.h"

namespace kalvor {

template <class T>
struct ContentLoad {
  T value{};
  std::vector<std::string> errors;
  bool ok() const { return errors.empty(); }
};

// Everything the word games read, as loaded from one content folder.
struct GameContent {
  Letters letters;
  std::array<VocabDB, 5> vocabsByLength;  // index 0 holds the 3-letter words, 4 the 7-letter ones
  VocabPassData vocabPassData;
  std::vector<VocabDoor> vocabDoors;
  std::vector<Sodoko> sodoko;

  const VocabDB* WordsOfLength(int length) const;
};

// Where a content folder was looked for, and what was found.
struct ContentDirLookup {
  std::filesystem::path dir;                 // empty when no place holds the content
  std::vector<std::filesystem::path> tried;  // in the order they were looked at
  std::string error;                         // names every place tried, when none held it

  bool found() const { return !dir.empty(); }
};

// The places to look, in order; an empty one is skipped.
struct ContentDirPlaces {
  std::filesystem::path override;       // the KALVOR_CONTENT_DIR environment variable
  std::filesystem::path executableDir;  // <folder of the running program>/content is tried
  std::filesystem::path sourceTree;     // the content folder of the source tree it was built from
};

class ContentLoader {
 public:
  static constexpr int kShortestWord = 3;
  static constexpr int kLongestWord = 7;

  // The game's content folder, looked up at run time (FindContentDir). When no
  // place holds it, the error is logged and the first place tried is returned,
  // so that loading from it names the missing files.
  static std::filesystem::path DefaultContentDir();
  // KALVOR_CONTENT_DIR when set (and then only it), else "content" beside the
  // executable, else the source tree's content folder. A place counts when it
  // holds the letter table.
  static ContentDirLookup FindContentDir();
  static ContentDirLookup FindContentDir(const ContentDirPlaces& places);

  // File names relative to the content folder, as the errors name them.
  static std::filesystem::path LettersFile();
  static std::filesystem::path WordsFile(int length);  // words/length<N>.json
  static std::filesystem::path VocabPassFile();
  static std::filesystem::path VocabDoorFile();
  static std::filesystem::path SudokuFile();

  static ContentLoad<Letters> LoadLetters(const std::filesystem::path& contentDir);
  static ContentLoad<VocabDB> LoadVocabDB(const std::filesystem::path& contentDir, int length);
  static ContentLoad<VocabPassData> LoadVocabPassData(const std::filesystem::path& contentDir);
  static ContentLoad<std::vector<VocabDoor>> LoadVocabDoors(
      const std::filesystem::path& contentDir);
  static ContentLoad<std::vector<Sodoko>> LoadSudoku(const std::filesystem::path& contentDir);

  static ContentLoad<GameContent> LoadAll(const std::filesystem::path& contentDir);

  // The same readers over a file's text already in memory; errors name the file as above.
  static ContentLoad<Letters> ParseLetters(std::string_view text);
  static ContentLoad<VocabDB> ParseVocabDB(std::string_view text, int length);
  static ContentLoad<VocabPassData> ParseVocabPassData(std::string_view text);
  static ContentLoad<std::vector<VocabDoor>> ParseVocabDoors(std::string_view text);
  static ContentLoad<std::vector<Sodoko>> ParseSudoku(std::string_view text);
};

}  // namespace kalvor
