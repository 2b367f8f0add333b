/*
 * Finds the content folder and turns its JSON files into the game's data, collecting readable
 * errors instead of stopping at the first one. A Load function reads a file's text and passes it
 * to the matching Parse function, which checks the root object, fetches a list by key and converts
 * its entries one at a time. The helpers share one errors vector per load, so a result can carry
 * both usable data and errors; callers have to look at both. LoadAll joins the separate loads into
 * one GameContent.
 */
#include "game/content/content_loader.h"

#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/files.h"
#include "engine/json_record.h"
#include "game/core/handy_logger.h"

namespace kalvor {

namespace {

using engine::Json;

// Where an error happened: "words/length3.json: vocabs[4]".
std::string at(const std::filesystem::path& file, const std::string& entry) {
  return file.generic_string() + (entry.empty() ? "" : ": " + entry);
}

std::optional<std::string> readText(const std::filesystem::path& dir,
                                    const std::filesystem::path& file,
                                    std::vector<std::string>& errors) {
  std::string why;
  auto text = engine::files::readAll(dir / file, &why);
  if (!text) errors.push_back(at(file, "cannot be read (" + why + ")"));
  return text;
}

// Bad syntax and a wrong root are reported differently: text like [1, 2] parses, but is refused
// because arrayAt needs an object to look up its keys.
std::optional<Json> parseRoot(std::string_view text, const std::filesystem::path& file,
                              std::vector<std::string>& errors) {
  auto json = engine::parseJson(text);
  if (!json) {
    errors.push_back(at(file, "is not valid JSON (" + json.error + ")"));
    return std::nullopt;
  }
  if (!json->is_object()) {
    errors.push_back(at(file, "must hold a JSON object"));
    return std::nullopt;
  }
  return std::move(*json.value);
}

// The array under `key`, or null (with an error) when it is missing or not an array.
const Json* arrayAt(const Json& root, const char* key, const std::filesystem::path& file,
                    const std::string& where, std::vector<std::string>& errors) {
  const auto it = root.find(key);
  // Builds the full path for the message: where "preMadeLevels[2]" and key "possibleVocabs" give
  // "preMadeLevels[2].possibleVocabs", while an empty where leaves just the key.
  const std::string name = where.empty() ? std::string(key) : where + "." + key;
  if (it == root.end() || it->is_null()) {
    errors.push_back(at(file, "\"" + name + "\" is missing"));
    return nullptr;
  }
  if (!it->is_array()) {
    errors.push_back(at(file, "\"" + name + "\" must be a list"));
    return nullptr;
  }
  // Points into root itself, so the list may be used only while the caller keeps root alive and
  // unchanged.
  return &*it;
}

// The kind of a JSON value as a record field sees it (all numbers alike).
int kindOf(const Json& j) {
  // Integers and fractions share one kind, so 3 against 3.5 is not seen as a mismatch; null falls
  // through to 0.
  if (j.is_number()) return 1;
  if (j.is_string()) return 2;
  if (j.is_boolean()) return 3;
  if (j.is_array()) return 4;
  if (j.is_object()) return 5;
  return 0;
}

// The first field of `entry` whose kind differs from that field in a default
// record, so that an error can name it; empty when none is found.
template <class T>
std::string mismatchedField(const Json& entry) {
  if (!entry.is_object()) return "";
  // A default record converted to JSON serves as the pattern for field kinds, so no separate
  // schema has to follow changes to T.
  const Json defaults = T{};
  for (const auto& [key, value] : entry.items()) {
    const auto it = defaults.find(key);
    // Keys the record does not have and null values are passed over, since neither shows a wrong
    // kind. A string where the default holds a number compares 2 with 1, and that key is returned.
    if (it == defaults.end() || value.is_null()) continue;
    if (kindOf(*it) != kindOf(value)) return key;
  }
  return "";
}

// Called once a conversion has failed, to put the field's name before the parser's message. When
// the kinds agree and the failure lies deeper, the message is returned unchanged.
template <class T>
std::string describeFailure(const Json& entry, const std::string& error) {
  const std::string field = mismatchedField<T>(entry);
  return field.empty() ? error : "field \"" + field + "\": " + error;
}

std::string indexed(const std::string& list, std::size_t i) {
  return list + "[" + std::to_string(i) + "]";
}

// A readable label for a word entry that failed, when its text can be read.
std::string wordLabel(const Json& entry) {
  const auto word = engine::valueOr<std::string>(entry, "vocab", "");
  return word.empty() ? "" : " (\"" + word + "\")";
}

// Drops bad entries, so the result can be shorter than the list and later words move up. With a
// bad entry 1 among three, the file's entry 2 ends at index 1; the error still gives the position
// in the file. Lists looked up by position go through readPlaced instead.
std::vector<VocabDB::Vocabulary> readWords(const Json& list, const std::filesystem::path& file,
                                           const std::string& where,
                                           std::vector<std::string>& errors) {
  std::vector<VocabDB::Vocabulary> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // A record read from null keeps its defaults; as an entry it is a mistake.
    if (list[i].is_null()) {
      errors.push_back(at(file, indexed(where, i) + ": the entry is null"));
      continue;
    }
    auto word = engine::fromJson<VocabDB::Vocabulary>(list[i]);
    if (!word) {
      errors.push_back(at(file, indexed(where, i) + wordLabel(list[i]) + ": " +
                                    describeFailure<VocabDB::Vocabulary>(list[i], word.error)));
      continue;
    }
    out.push_back(std::move(*word.value));
  }
  return out;
}

// Reads each entry of a list read by position; a bad entry keeps its place.
template <class T>
std::vector<T> readPlaced(const Json& list, const std::filesystem::path& file,
                          const std::string& where, std::vector<std::string>& errors) {
  std::vector<T> out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].is_null()) {
      errors.push_back(at(file, indexed(where, i) + ": the entry is null"));
      // A default record fills the gap so that entry i of the file stays at index i: three entries
      // with a bad second one still give three records.
      out.emplace_back();
      continue;
    }
    auto entry = engine::fromJson<T>(list[i]);
    if (!entry) {
      errors.push_back(
          at(file, indexed(where, i) + ": " + describeFailure<T>(list[i], entry.error)));
      out.emplace_back();
      continue;
    }
    out.push_back(std::move(*entry.value));
  }
  return out;
}

// Keeps one level per list entry, bad ones included, so positions match the file. The level's own
// fields and its words are converted separately, and a failure in one does not discard the other.
std::vector<VocabPassData::Content> readLevels(const Json& list, const std::filesystem::path& file,
                                               const std::string& where,
                                               std::vector<std::string>& errors) {
  std::vector<VocabPassData::Content> out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string name = indexed(where, i);
    const Json& entry = list[i];
    VocabPassData::Content level;
    // Also catches null, and guards the erase below, which needs an object.
    if (!entry.is_object()) {
      errors.push_back(at(file, name + ": must be an object"));
      out.push_back(std::move(level));
      continue;
    }
    // The words are read one by one so that an error names the word.
    Json head = entry;
    // Removed from a copy because entry must still hold the words for the second pass; left in,
    // one bad word would make the whole level fail to convert.
    head.erase("possibleVocabs");
    auto parsed = engine::fromJson<VocabPassData::Content>(head);
    if (parsed) {
      level = std::move(*parsed.value);
    } else {
      errors.push_back(
          at(file, name + ": " + describeFailure<VocabPassData::Content>(head, parsed.error)));
    }
    // Reads from entry, since head has lost this key. It runs even when head failed, so one load
    // reports mistakes in both the level and its words.
    if (const Json* words = arrayAt(entry, "possibleVocabs", file, name, errors)) {
      level.possibleVocabs = readWords(*words, file, name + ".possibleVocabs", errors);
    }
    out.push_back(std::move(level));
  }
  return out;
}

}  // namespace

// The array starts at the shortest length, so kShortestWord maps to slot 0 and a length outside
// the two limits gives null. The pointer refers into this GameContent and is valid no longer than
// it.
const VocabDB* GameContent::WordsOfLength(int length) const {
  if (length < ContentLoader::kShortestWord || length > ContentLoader::kLongestWord) return nullptr;
  return &vocabsByLength[static_cast<std::size_t>(length - ContentLoader::kShortestWord)];
}

// Returns a path even when no content was found: the first place tried, or "content" when there
// was none. The failure is logged here, and loading from that path then reports the files it
// cannot read.
std::filesystem::path ContentLoader::DefaultContentDir() {
  auto lookup = FindContentDir();
  if (lookup.found()) return lookup.dir;
  HandyLogger::Reference().Log(lookup.error);
  return lookup.tried.empty() ? std::filesystem::path("content") : lookup.tried.front();
}

// Gathers the candidate places from the environment, the running program and the build, and leaves
// the choice to the overload below. A place that cannot be determined stays empty and is skipped
// there.
ContentDirLookup ContentLoader::FindContentDir() {
  ContentDirPlaces places;
  if (const char* env = std::getenv("KALVOR_CONTENT_DIR"); env != nullptr) places.override = env;
  std::error_code ec;
  // On Linux this link names the running executable. The error code form keeps a failed read from
  // throwing; the executable's folder is then just not a candidate.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) places.executableDir = exe.parent_path();
#ifdef KALVOR_CONTENT_DIR
  places.sourceTree = KALVOR_CONTENT_DIR;  // the build's source tree
#endif
  return FindContentDir(places);
}

// Takes the places as arguments, so the search itself does not depend on the environment or the
// running program. The override is decisive; otherwise the folder beside the executable comes
// before the source tree, and the first one that holds content wins. The places examined are kept
// in tried for the error text.
ContentDirLookup ContentLoader::FindContentDir(const ContentDirPlaces& places) {
  ContentDirLookup out;
  // The letters file stands for the whole folder: other missing files do not affect the choice and
  // show up as errors when they are loaded. The error code makes an unreadable place count as
  // having no content instead of throwing.
  const auto holdsContent = [](const std::filesystem::path& dir) {
    std::error_code ec;
    return std::filesystem::is_regular_file(dir / LettersFile(), ec);
  };
  const auto names = [&out] {
    std::string list;
    for (const auto& place : out.tried) list += (list.empty() ? "" : ", ") + place.string();
    return list;
  };
  // An override is the player's or the packager's word: a wrong one is an error,
  // not a reason to play from another folder.
  if (!places.override.empty()) {
    out.tried.push_back(places.override);
    if (holdsContent(places.override)) {
      out.dir = places.override;
    } else {
      out.error = "no game content in KALVOR_CONTENT_DIR (" + places.override.string() + ": no " +
                  LettersFile().string() + " there)";
    }
    return out;
  }
  // An empty executable folder is passed on as it is, because appending "content" to it would give
  // the relative path "content" and search the current working directory.
  for (const auto& place :
       {places.executableDir.empty() ? places.executableDir : places.executableDir / "content",
        places.sourceTree}) {
    if (place.empty()) continue;
    out.tried.push_back(place);
    if (holdsContent(place)) {
      out.dir = place;
      return out;
    }
  }
  // The names are joined only here, after the loop has filled tried.
  out.error = "no game content found; looked in: " + (out.tried.empty() ? "nowhere" : names()) +
              " (set KALVOR_CONTENT_DIR to the content folder)";
  return out;
}

std::filesystem::path ContentLoader::LettersFile() { return "letters.json"; }
std::filesystem::path ContentLoader::WordsFile(int length) {
  return std::filesystem::path("words") / ("length" + std::to_string(length) + ".json");
}
std::filesystem::path ContentLoader::VocabPassFile() { return "vocabpass.json"; }
std::filesystem::path ContentLoader::VocabDoorFile() { return "vocabdoor.json"; }
std::filesystem::path ContentLoader::SudokuFile() { return "sudoku.json"; }

// Letters are read by position, so a bad entry becomes a default letter and does not shift those
// after it.
ContentLoad<Letters> ContentLoader::ParseLetters(std::string_view text) {
  ContentLoad<Letters> out;
  const auto file = LettersFile();
  const auto root = parseRoot(text, file, out.errors);
  if (!root) return out;
  if (const Json* list = arrayAt(*root, "allLetters", file, "", out.errors)) {
    out.value.allLetters = readPlaced<Letters::Letter>(*list, file, "allLetters", out.errors);
  }
  return out;
}

// The length only selects the file name used in error messages; the words themselves are not
// compared with it.
ContentLoad<VocabDB> ContentLoader::ParseVocabDB(std::string_view text, int length) {
  ContentLoad<VocabDB> out;
  const auto file = WordsFile(length);
  const auto root = parseRoot(text, file, out.errors);
  if (!root) return out;
  if (const Json* list = arrayAt(*root, "vocabs", file, "", out.errors)) {
    out.value.vocabs = readWords(*list, file, "vocabs", out.errors);
  }
  return out;
}

// The two lists are independent: if preMadeLevels is missing, that is one error and randomLevels
// is still read.
ContentLoad<VocabPassData> ContentLoader::ParseVocabPassData(std::string_view text) {
  ContentLoad<VocabPassData> out;
  const auto file = VocabPassFile();
  const auto root = parseRoot(text, file, out.errors);
  if (!root) return out;
  if (const Json* list = arrayAt(*root, "preMadeLevels", file, "", out.errors)) {
    out.value.preMadeLevels = readLevels(*list, file, "preMadeLevels", out.errors);
  }
  if (const Json* list = arrayAt(*root, "randomLevels", file, "", out.errors)) {
    out.value.randomLevels = readLevels(*list, file, "randomLevels", out.errors);
  }
  return out;
}

// The root key is "vocabs", as in the word files, but these entries keep their places where
// readWords would drop a bad one.
ContentLoad<std::vector<VocabDoor>> ContentLoader::ParseVocabDoors(std::string_view text) {
  ContentLoad<std::vector<VocabDoor>> out;
  const auto file = VocabDoorFile();
  const auto root = parseRoot(text, file, out.errors);
  if (!root) return out;
  if (const Json* list = arrayAt(*root, "vocabs", file, "", out.errors)) {
    out.value = readPlaced<VocabDoor>(*list, file, "vocabs", out.errors);
  }
  return out;
}

// The key is spelled "sodoko" in the data, unlike the file's name, and the lookup needs that exact
// spelling.
ContentLoad<std::vector<Sodoko>> ContentLoader::ParseSudoku(std::string_view text) {
  ContentLoad<std::vector<Sodoko>> out;
  const auto file = SudokuFile();
  const auto root = parseRoot(text, file, out.errors);
  if (!root) return out;
  if (const Json* list = arrayAt(*root, "sodoko", file, "", out.errors)) {
    out.value = readPlaced<Sodoko>(*list, file, "sodoko", out.errors);
  }
  return out;
}

namespace {
// Reads `file` of `dir` and hands its text to `parse`; an unreadable file is one error.
template <class T, class Parse>
ContentLoad<T> loadFile(const std::filesystem::path& dir, const std::filesystem::path& file,
                        Parse parse) {
  ContentLoad<T> out;
  const auto text = readText(dir, file, out.errors);
  // Returns before parsing, so an unreadable file does not also produce a JSON error.
  if (!text) return out;
  return parse(*text);
}
}  // namespace

ContentLoad<Letters> ContentLoader::LoadLetters(const std::filesystem::path& dir) {
  return loadFile<Letters>(dir, LettersFile(), ParseLetters);
}

ContentLoad<VocabDB> ContentLoader::LoadVocabDB(const std::filesystem::path& dir, int length) {
  // loadFile hands its parser only the text, so the lambda carries the length along for the error
  // messages.
  return loadFile<VocabDB>(dir, WordsFile(length),
                           [length](std::string_view text) { return ParseVocabDB(text, length); });
}

ContentLoad<VocabPassData> ContentLoader::LoadVocabPassData(const std::filesystem::path& dir) {
  return loadFile<VocabPassData>(dir, VocabPassFile(), ParseVocabPassData);
}

ContentLoad<std::vector<VocabDoor>> ContentLoader::LoadVocabDoors(
    const std::filesystem::path& dir) {
  return loadFile<std::vector<VocabDoor>>(dir, VocabDoorFile(), ParseVocabDoors);
}

ContentLoad<std::vector<Sodoko>> ContentLoader::LoadSudoku(const std::filesystem::path& dir) {
  return loadFile<std::vector<Sodoko>>(dir, SudokuFile(), ParseSudoku);
}

// Goes through the files in a fixed order and does not stop at a failure, so one run lists the
// errors of the whole folder. Parts that could not be read keep their default values, which means
// an empty error list is the sign of complete content.
ContentLoad<GameContent> ContentLoader::LoadAll(const std::filesystem::path& dir) {
  ContentLoad<GameContent> out;
  // Moves the loaded value into its slot and appends the errors, so messages stay in the order the
  // files were loaded.
  const auto take = [&out](auto&& load, auto& into) {
    into = std::move(load.value);
    out.errors.insert(out.errors.end(), load.errors.begin(), load.errors.end());
  };
  take(LoadLetters(dir), out.value.letters);
  for (int length = kShortestWord; length <= kLongestWord; ++length) {
    // The slot is computed exactly as in WordsOfLength; the two must change together, or a lookup
    // would return words of another length.
    take(LoadVocabDB(dir, length),
         out.value.vocabsByLength[static_cast<std::size_t>(length - kShortestWord)]);
  }
  take(LoadVocabPassData(dir), out.value.vocabPassData);
  take(LoadVocabDoors(dir), out.value.vocabDoors);
  take(LoadSudoku(dir), out.value.sodoko);
  return out;
}

}  // namespace kalvor
