/*
 * Turns the tutorial's JSON content into a map of dialog lines keyed by number and an ordered list
 * of intro lines, and measures, splits and fills their texts. Load has to run first; Find and the
 * accessors then read what it kept. A pointer from Find leads into the map, so another Load makes
 * it dangle. The static text helpers use none of that state, and Letters and Words share one UTF-8
 * splitter.
 */
#include "game/tutorial/tutorial_dialogs.h"

#include "engine/files.h"
#include "engine/json_record.h"

namespace kalvor {

namespace {

// Bounds for the raw speaker number before it is cast to the enum; Load's error text spells them
// out as 1-9, so the two must change together.
constexpr int kLowestSpeaker = static_cast<int>(Speakers::Kalvor_Happy);
constexpr int kHighestSpeaker = static_cast<int>(Speakers::Minister_Happy);

std::string at(const std::string& where, const std::string& what) {
  return std::string(TutorialDialogs::kFile) + ": " + where + " " + what;
}

// UTF-8 code points of the text, one by one.
std::vector<std::string> codePoints(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length: 0x41 gives 1, 0xD8 (0xD8 >> 5 is 0x6) gives 2, 0xE2 gives 3,
    // and other values count as 4. A sequence cut off at the end is clipped by substr.
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

bool isPunctuation(const std::string& cp) {
  static const char* const marks[] = {"!", "?", ".", ":", "«", "»", "،",
                                      "؛", "؟", "(", ")", "{", "}"};
  for (const char* m : marks)
    if (cp == m) return true;
  return false;
}

}  // namespace

std::vector<std::string> TutorialDialogs::Load(const std::filesystem::path& contentDir) {
  std::vector<std::string> errors;
  // Emptied before the read, so a failed load leaves no lines from an earlier one.
  lines_.clear();
  intro_.clear();
  std::string why;
  auto text = engine::files::readAll(contentDir / kFile, &why);
  if (!text) return {std::string(kFile) + " cannot be read (" + why + ")"};
  auto json = engine::parseJson(*text);
  if (!json || !json->is_object() || !json->contains("dialogs") || !(*json)["dialogs"].is_array())
    return {std::string(kFile) + " must hold an object with a \"dialogs\" list"};
  int index = 0;
  for (const auto& entry : (*json)["dialogs"]) {
    // The index also counts rejected entries, so the label matches the position in the file.
    const std::string where = "dialogs[" + std::to_string(index++) + "]";
    if (!entry.is_object() || !entry.contains("number") || !entry["number"].is_number_integer() ||
        !entry.contains("speaker") || !entry["speaker"].is_number_integer() ||
        !entry.contains("text") || !entry["text"].is_string()) {
      errors.push_back(at(where, "needs an integer number and speaker and a text"));
      continue;
    }
    TutorialDialogLine line;
    line.number = entry["number"].get<int>();
    const int speaker = entry["speaker"].get<int>();
    if (speaker < kLowestSpeaker || speaker > kHighestSpeaker) {
      errors.push_back(at(where, "names speaker " + std::to_string(speaker) + ", not one of 1-9"));
      continue;
    }
    line.speaker = static_cast<Speakers>(speaker);
    if (entry.contains("standRight") && entry["standRight"].is_boolean())
      line.standRight = entry["standRight"].get<bool>();
    line.text = entry["text"].get<std::string>();
    // The first entry with a number wins; a repeat is reported and dropped.
    if (lines_.count(line.number)) {
      errors.push_back(at(where, "repeats dialog " + std::to_string(line.number)));
      continue;
    }
    lines_[line.number] = std::move(line);
  }
  // A missing intro is no error and leaves intro_ empty.
  if (json->contains("intro")) {
    const auto& intro = (*json)["intro"];
    if (!intro.is_array() || intro.size() != kIntroPictures) {
      errors.push_back(std::string(kFile) + ": \"intro\" must list " +
                       std::to_string(kIntroPictures) + " lines, one per picture");
    } else {
      for (std::size_t i = 0; i < intro.size(); ++i) {
        if (!intro[i].is_string()) {
          errors.push_back(at("intro[" + std::to_string(i) + "]", "is not a text"));
          // All or nothing: one bad entry drops the lines already taken.
          intro_.clear();
          break;
        }
        intro_.push_back(intro[i].get<std::string>());
      }
    }
  }
  return errors;
}

std::string TutorialDialogs::Filled(const std::string& text, std::string_view filling) {
  // Fills the first place only: "Say {} now" with "cat" becomes "Say cat now".
  const std::size_t at = text.find(kFilling);
  if (at == std::string::npos) return text;
  std::string out = text;
  out.replace(at, kFilling.size(), filling);
  return out;
}

const TutorialDialogLine* TutorialDialogs::Find(int number) const {
  const auto it = lines_.find(number);
  return it == lines_.end() ? nullptr : &it->second;
}

const std::vector<int>& TutorialDialogs::ScriptedNumbers() {
  // Map_01: 1, 2. Map_02: 3. VP_01: 4 to 8. Map_03: 9. VP_02: 10 to 13. Stairs_01: 14, 15.
  // Map_04: 16 to 21. Map_05: 22 to 27. Map_06: 28 to 32. Door: 33 to 40.
  // MagicMachine: 41 to 43. LeaderBoardsAndEvents: 44 to 46.
  // ThreeLetterMachine: 47 to 53. Wakpad: 54 to 59.
  static const std::vector<int> numbers = [] {
    std::vector<int> n;
    for (int k = 1; k <= 59; ++k) n.push_back(k);
    return n;
  }();
  return numbers;
}

std::size_t TutorialDialogs::Letters(const std::string& text) {
  std::size_t n = 0;
  // U+200C takes no room in the count, while spaces and punctuation do.
  for (const std::string& cp : codePoints(text))
    if (cp != "\u200c") ++n;
  return n;
}

std::vector<std::string> TutorialDialogs::Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const std::string& cp : codePoints(text)) {
    if (cp == " " || cp == "\n" || isPunctuation(cp)) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has unspecified content, so it is cleared before the next word.
      word.clear();
    } else {
      word += cp;
    }
  }
  // A text that ends without a separator still has its last word pending here.
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace kalvor
