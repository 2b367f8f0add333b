/*
 * Checks loaded game content against rules of writing, shape and playability, and collects the
 * breaches as lines of text in a ValidationReport. Validate is the whole run: it loads a content
 * folder and a dictionary, passes the content to Check, then adds the findings on maps, tutorial
 * dialogs and towers. Check hands its work to a short-lived Checker, which goes through letters,
 * word lists, levels, door sets and puzzles and writes into the report it was given. A breach does
 * not end the run; steps are skipped where the data lacks the shape they would index. A null
 * dictionary turns off the spelling checks and leaves the others working.
 */
#include "game/content/content_validator.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "engine/utf8.h"
#include "game/board/maps_and_stairs.h"
#include "game/tutorial/tutorial_dialogs.h"

namespace kalvor {

namespace {

using Vocabulary = VocabDB::Vocabulary;

// The letters of standard Persian writing (U+0622 ... U+06CC, no Arabic kaf/yeh).
const std::u32string& persianLetters() {
  // Held as UTF-32 so that one element is one letter and find compares whole code points. Adding a
  // letter here widens both what checkWriting accepts and what may stand among the flashing
  // letters.
  static const std::u32string letters =
      U"\u0622\u0627\u0628\u067E\u062A\u062B\u062C\u0686\u062D\u062E\u062F\u0630\u0631\u0632"
      U"\u0698\u0633\u0634\u0635\u0636\u0637\u0638\u0639\u063A\u0641\u0642\u06A9\u06AF\u0644"
      U"\u0645\u0646\u0648\u0647\u06CC\u0621\u0623\u0624\u0626";
  return letters;
}

bool isPersianLetter(char32_t c) { return persianLetters().find(c) != std::u32string::npos; }

// U+0670 and U+0640 lie outside the range and are named one by one; the latter is the stretching
// stroke, refused with the same message as the vowel marks. U+064A, just below the range, is a
// letter and must stay out of it.
bool isDiacritic(char32_t c) { return (c >= 0x064B && c <= 0x065F) || c == 0x0670 || c == 0x0640; }

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string hex(char32_t c) {
  // %04X pads to four digits but does not cut longer values, so 0x643 gives U+0643. The longest
  // result has eight digits and takes 11 bytes with prefix and terminator, which fits.
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// Walks one GameContent and appends to the caller's report. It owns nothing: rules, content and
// report are references and the dictionary is a bare pointer, so all of them must outlive the
// object. Check meets this by using it as a temporary within one statement.
class Checker {
 public:
  Checker(const ContentRules& rules, const GameContent& content,
          const PersianDictionary* dictionary, ValidationReport& report)
      : rules_(rules), content_(content), dictionary_(dictionary), report_(report) {}

  void run() {
    checkLetters();
    // Lengths 3 to 7 match the five slots of vocabsByLength. checkDatabase relies on a list
    // existing for its length, so a wider range here needs a longer array too.
    for (int length = ContentLoader::kShortestWord; length <= ContentLoader::kLongestWord; ++length)
      checkDatabase(length);
    checkVocabPass();
    checkDoors();
    checkSudoku();
  }

 private:
  // Only records the line; the caller decides whether later steps can still run. generic_string
  // writes the path with forward slashes, so the lines read alike on different systems.
  void fail(const std::filesystem::path& file, const std::string& entry, const std::string& what) {
    report_.failures.push_back(file.generic_string() + ": " + entry + ": " + what);
  }
  // For findings that break no hard rule: a repeated letter behind the flashing ones, or a level
  // that asks for fewer answers than its quantity class suggests.
  void warn(const std::filesystem::path& file, const std::string& entry, const std::string& what) {
    report_.warnings.push_back(file.generic_string() + ": " + entry + ": " + what);
  }

  // Writing rules shared by every content word. `spaces` allows single spaces
  // between parts (door words such as "قرمه سبزی").
  void checkWriting(const std::filesystem::path& file, const std::string& entry,
                    const std::string& word, bool spaces) {
    bool valid = true;
    const std::u32string letters = engine::utf8::split(word, &valid);
    // Broken UTF-8 and an empty word end the check here, since there are no dependable letters for
    // the loop below to judge.
    if (!valid) {
      fail(file, entry, "is not valid UTF-8");
      return;
    }
    if (letters.empty()) {
      fail(file, entry, "the word is empty");
      return;
    }
    // The message text is the key, so a letter that occurs three times in a word is reported once,
    // while two different diacritics still give two lines because their codes differ.
    std::set<std::string> reported;
    const auto once = [&](const std::string& what) {
      if (reported.insert(what).second) fail(file, entry, what);
    };
    for (std::size_t i = 0; i < letters.size(); ++i) {
      const char32_t c = letters[i];
      // A space is refused at the start, at the end and in front of another space, so of two
      // spaces in a row the first is caught. When `spaces` is false a space falls through to the
      // last branch and is reported as U+0020, not a Persian letter.
      if (c == U' ' && spaces) {
        if (i == 0 || i + 1 == letters.size() || letters[i + 1] == U' ')
          once("spaces only between the parts of a word");
        continue;
      }
      // The characters singled out in these branches are not in persianLetters, so the last branch
      // would refuse them anyway. Testing them first gives a message that says what is wrong or
      // which letter to write instead.
      if (c == 0x064A || c == 0x0649) {
        once("uses the Arabic yeh " + hex(c) + "; write \u06CC");
      } else if (c == 0x0643) {
        once("uses the Arabic kaf U+0643; write \u06A9");
      } else if (c == 0x200C || c == 0x200D) {
        once("holds a zero-width joiner " + hex(c));
      } else if (isDiacritic(c)) {
        once("holds the diacritic " + hex(c));
      } else if (!isPersianLetter(c)) {
        once("holds " + hex(c) + ", which is not a Persian letter");
      }
    }
  }

  void checkLettersPresent(const std::filesystem::path& file, const std::string& entry,
                           const std::string& word) {
    // A set, so that a letter the table lacks is reported once per word, in code point order.
    // Spaces are passed over because door words may hold them and they need no entry in the table.
    std::set<char32_t> missing;
    for (char32_t c : engine::utf8::split(word)) {
      if (c == U' ') continue;
      if (!content_.letters.Find(c)) missing.insert(c);
    }
    for (char32_t c : missing)
      fail(file, entry,
           "letter " + inQuotes(engine::utf8::join(c)) + " (" + hex(c) + ") is not in " +
               ContentLoader::LettersFile().generic_string());
  }

  void checkInDictionary(const std::filesystem::path& file, const std::string& entry,
                         const std::string& word) {
    // Validate passes null when the dictionary could not be loaded and has then reported that
    // itself, so this stays silent instead of failing every word.
    if (!dictionary_) return;
    // The message shows the word as Normalise returns it, which can differ from the spelling in
    // the file; the entry name built by the callers keeps the word as written.
    if (!dictionary_->Contains(word))
      fail(file, entry,
           inQuotes(PersianDictionary::Normalise(word)) +
               " is not in the Persian dictionary (add names to dictionary-allow.txt)");
  }

  // Every rule of a word that a board spells letter by letter.
  void checkSpelledWord(const std::filesystem::path& file, const std::string& entry,
                        const Vocabulary& word, int length) {
    checkWriting(file, entry, word.vocab, false);
    // Length is counted in code points, not bytes: a three-letter Persian word takes six bytes in
    // UTF-8 but must give 3 here. A diacritic or joiner adds to the count, so such a word can fail
    // both here and in checkWriting.
    const auto letters = engine::utf8::split(word.vocab);
    if (static_cast<int>(letters.size()) != length)
      fail(
          file, entry,
          "has " + std::to_string(letters.size()) + " letters, expected " + std::to_string(length));
    // all_of is true for an empty range and for a single letter, so without the size test those
    // words would be reported as one letter repeated.
    if (letters.size() > 1 &&
        std::all_of(letters.begin(), letters.end(), [&](char32_t c) { return c == letters[0]; }))
      fail(file, entry, "is one letter repeated");
    const int grade = static_cast<int>(word.vocabDifficulty);
    if (grade < 0 || grade > 3)
      fail(file, entry, "vocabDifficulty " + std::to_string(grade) + " is not 0 ... 3");
    // A missing description is no breach at this point. checkLevel demands one where a level's
    // clues need it, and checkDatabase counts the words that have one.
    if (!word.description.empty()) {
      // A plain substring search, so a description also fails when the word is only part of a
      // longer one, as "art" is in "party".
      if (word.description.find(word.vocab) != std::string::npos)
        fail(file, entry, "the description contains the word");
      for (char32_t c : engine::utf8::split(word.description)) {
        // Descriptions are running text, so just the Arabic forms of yeh and kaf are refused;
        // spaces, digits and punctuation pass. The break limits this to one line per description.
        if (c == 0x064A || c == 0x0643 || c == 0x0649) {
          fail(file, entry, "the description uses the Arabic letter " + hex(c));
          break;
        }
      }
    }
    checkLettersPresent(file, entry, word.vocab);
    checkInDictionary(file, entry, word.vocab);
  }

  static std::string wordEntry(const std::string& list, std::size_t i, const std::string& word) {
    return list + "[" + std::to_string(i) + "] " + inQuotes(word);
  }

  // The order of the table matters: the first flashingLetters entries are held to stricter rules
  // than those after them.
  void checkLetters() {
    const auto file = ContentLoader::LettersFile();
    const auto& all = content_.letters.allLetters;
    if (static_cast<int>(all.size()) < rules_.flashingLetters)
      fail(file, "allLetters",
           "holds " + std::to_string(all.size()) + " letters; the first " +
               std::to_string(rules_.flashingLetters) + " must be the flashing Persian letters");
    std::map<std::string, std::size_t> firstAt;
    for (std::size_t i = 0; i < all.size(); ++i) {
      const std::string entry =
          "allLetters[" + std::to_string(i) + "] " + inQuotes(all[i].letterText);
      const auto letters = engine::utf8::split(all[i].letterText);
      // A malformed entry is skipped before it reaches firstAt, so it is never named as the
      // original of a repeat.
      if (letters.size() != 1) {
        fail(file, entry, "must be exactly one letter");
        continue;
      }
      const bool flashing = static_cast<int>(i) < rules_.flashingLetters;
      if (flashing && !isPersianLetter(letters[0]))
        fail(file, entry, "the flashing letters must be Persian letters");
      // emplace leaves an existing key alone, so the map keeps the first index. With the same
      // letter at 2, 5 and 9, both 5 and 9 are reported as repeats of 2.
      const auto [it, fresh] = firstAt.emplace(all[i].letterText, i);
      if (!fresh) {
        const std::string what = "repeats allLetters[" + std::to_string(it->second) + "]";
        // The position of the repeat decides, not that of the original: if flashingLetters were
        // 32, a repeat at index 31 would fail and one at index 32 would only warn.
        if (flashing)
          fail(file, entry, what + "; the flashing letters must be distinct");
        else
          warn(file, entry, what + "; lookups always find the first");
      }
    }
  }

  void checkDatabase(int length) {
    const auto file = ContentLoader::WordsFile(length);
    const VocabDB& db = *content_.WordsOfLength(length);
    // Described words per grade, indexed by the grade's number 0 to 3. It is compared with the
    // minimum after the loop, once all words are counted.
    std::array<int, 4> described{};
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < db.vocabs.size(); ++i) {
      const Vocabulary& word = db.vocabs[i];
      const std::string entry = wordEntry("vocabs", i, word.vocab);
      checkSpelledWord(file, entry, word, length);
      const auto [it, fresh] = seen.emplace(word.vocab, i);
      if (!fresh) fail(file, entry, "repeats vocabs[" + std::to_string(it->second) + "]");
      const int grade = static_cast<int>(word.vocabDifficulty);
      // The range test is needed although checkSpelledWord has already tested the grade: that only
      // reports a wild value and goes on, and here it would index outside the array.
      if (!word.description.empty() && grade >= 0 && grade < 4) ++described[grade];
    }
    // One row of minimums per word length, starting at the shortest: length 5 reads row 5 - 3 = 2.
    // Within a row the index is the grade.
    const auto& minimum =
        rules_.minDescribedWords[static_cast<std::size_t>(length - ContentLoader::kShortestWord)];
    for (std::size_t g = 0; g < 4; ++g) {
      if (described[g] < minimum[g])
        fail(file, std::string("grade ") + VocabDifficultyName(static_cast<VocabDifficulty>(g)),
             std::to_string(described[g]) + " described words, at least " +
                 std::to_string(minimum[g]) + " needed");
    }
  }

  // Checks one level of either list. `preMade` changes three things: the fewest words allowed, the
  // number of answers AnswersNeeded gives, and whether that number is compared with the quantity
  // class.
  void checkLevel(const std::filesystem::path& file, const std::string& entry,
                  const VocabPassData::Content& level, bool preMade) {
    const bool lengthOk = level.vocabLength >= ContentLoader::kShortestWord &&
                          level.vocabLength <= ContentLoader::kLongestWord;
    if (!lengthOk)
      fail(file, entry, "vocabLength " + std::to_string(level.vocabLength) + " is not 3 ... 7");
    const int difficulty = static_cast<int>(level.difficulty);
    if (difficulty < 0 || difficulty > 2)
      fail(file, entry, "difficulty " + std::to_string(difficulty) + " is not 0 ... 2");
    const int quantity = static_cast<int>(level.quantity);
    if (quantity < 0 || quantity > 3)
      fail(file, entry, "quantity " + std::to_string(quantity) + " is not 0 ... 3");
    // A random level asks for at least 3 answers (see AnswersNeeded), so fewer than 3 words could
    // not supply them. A pre-made level asks for just the words it has, so one is enough.
    const std::size_t minWords = preMade ? 1 : 3;
    if (level.possibleVocabs.size() < minWords)
      fail(file, entry,
           "has " + std::to_string(level.possibleVocabs.size()) + " words, at least " +
               std::to_string(minWords) + " needed");

    // Kept per level, so the same word may appear in several levels.
    std::set<std::string> seen;
    for (std::size_t w = 0; w < level.possibleVocabs.size(); ++w) {
      const Vocabulary& word = level.possibleVocabs[w];
      const std::string wordName = entry + " " + wordEntry("possibleVocabs", w, word.vocab);
      checkSpelledWord(file, wordName, word, level.vocabLength);
      if (!seen.insert(word.vocab).second) fail(file, wordName, "appears twice in the level");
    }

    // With clues the board asks the first answers by their descriptions.
    const int needed = ContentValidator::AnswersNeeded(level, preMade);
    // With 14 words in class _7_UpTo_10 `needed` is 7, so words 0 to 6 must have a description and
    // the rest may lack one. The size test in the loop matters because `needed` can exceed a list
    // that is too short.
    if (level.withDescription) {
      for (std::size_t w = 0; w < level.possibleVocabs.size() && static_cast<int>(w) < needed;
           ++w) {
        if (level.possibleVocabs[w].description.empty())
          fail(file, entry + " " + wordEntry("possibleVocabs", w, level.possibleVocabs[w].vocab),
               "the level has clues and needs " + std::to_string(needed) +
                   " answers, so its first " + std::to_string(needed) +
                   " words need a description");
      }
    }
    if (!preMade && quantity >= 1 && quantity <= 3) {
      // The fewest answers each quantity class stands for, indexed by quantity. Class 0 is left
      // out of the test because AnswersNeeded never goes below its low of 3. Example: 20 words in
      // class 2 give 10 answers, below 11, so the level gets a warning.
      static const int classLow[] = {3, 7, 11, 16};
      if (needed < classLow[quantity])
        warn(file, entry,
             "needs only " + std::to_string(needed) + " answers from " +
                 std::to_string(level.possibleVocabs.size()) + " words, below its quantity class");
    }

    // Each column holds the distinct letters its position takes over the words.
    // Only a length the board can have gives columns (a wild one must not
    // size the list).
    if (!lengthOk) return;
    std::vector<std::set<char32_t>> columns(static_cast<std::size_t>(level.vocabLength));
    for (const auto& word : level.possibleVocabs) {
      const auto letters = engine::utf8::split(word.vocab);
      // Both limits are needed: a word of the wrong length has been reported but is still in the
      // list, and a longer one would run past the columns. For words starting with b, b and t,
      // column 1 ends up with 2 letters.
      for (std::size_t k = 0; k < letters.size() && k < columns.size(); ++k)
        columns[k].insert(letters[k]);
    }
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (static_cast<int>(columns[k].size()) > rules_.maxColumnLetters)
        fail(file, entry,
             "column " + std::to_string(k + 1) + " holds " + std::to_string(columns[k].size()) +
                 " letters, at most " + std::to_string(rules_.maxColumnLetters) + " play well");
    }
  }

  void checkVocabPass() {
    const auto file = ContentLoader::VocabPassFile();
    const auto& data = content_.vocabPassData;
    if (static_cast<int>(data.preMadeLevels.size()) < rules_.minPreMadeLevels)
      fail(file, "preMadeLevels",
           std::to_string(data.preMadeLevels.size()) + " levels, at least " +
               std::to_string(rules_.minPreMadeLevels) + " needed");
    std::map<int, std::size_t> ids;
    for (std::size_t i = 0; i < data.preMadeLevels.size(); ++i) {
      const auto& level = data.preMadeLevels[i];
      const std::string entry = "preMadeLevels[" + std::to_string(i) + "] (levelID " +
                                std::to_string(level.levelID) + ")";
      // Pre-made ids need only be distinct, not in order. The map keeps the first position of an
      // id, so a third copy is also reported against the first.
      const auto [it, fresh] = ids.emplace(level.levelID, i);
      if (!fresh)
        fail(file, entry,
             "repeats the levelID of preMadeLevels[" + std::to_string(it->second) +
                 "]; only the first can be played");
      checkLevel(file, entry, level, true);
    }

    // The key is (length, difficulty, quantity, clues). A level with a wild value is counted under
    // its own key and so does not fill a gap in another kind.
    std::map<std::tuple<int, int, int, bool>, int> kinds;
    std::map<std::pair<int, int>, int> large;  // (length, quantity)
    for (std::size_t i = 0; i < data.randomLevels.size(); ++i) {
      const auto& level = data.randomLevels[i];
      const std::string entry =
          "randomLevels[" + std::to_string(i) + "] (levelID " + std::to_string(level.levelID) + ")";
      // Stricter than for the pre-made levels: here the id must be the index, so inserting or
      // removing an entry means renumbering those behind it.
      if (level.levelID != static_cast<int>(i))
        fail(file, entry, "levelID must equal its position " + std::to_string(i));
      checkLevel(file, entry, level, false);
      ++kinds[{level.vocabLength, static_cast<int>(level.difficulty),
               static_cast<int>(level.quantity), level.withDescription}];
      ++large[{level.vocabLength, static_cast<int>(level.quantity)}];
    }
    // Names for the messages only, indexed by the enums' numbers, so their order has to follow
    // those numbers.
    static const char* quantities[] = {"_3_UpTo_6", "_7_UpTo_10", "_11_UpTO_15", "MoreThan_16"};
    static const char* difficulties[] = {"Easy", "Normal", "Hard"};
    for (int length : rules_.coveredLengths) {
      for (int difficulty : rules_.coveredDifficulties) {
        for (int quantity : rules_.coveredQuantities) {
          for (bool clues : {true, false}) {
            // operator[] adds a missing kind with a count of 0, so a kind without a single level
            // is reported too. Levels with and without clues are counted apart, and each sort must
            // reach the minimum by itself.
            const int have = kinds[{length, difficulty, quantity, clues}];
            if (have < rules_.minRandomLevelsPerKind)
              fail(file,
                   "randomLevels of length " + std::to_string(length) + ", " +
                       difficulties[difficulty % 3] + ", " + quantities[quantity & 3] +
                       (clues ? ", with clues" : ", without clues"),
                   std::to_string(have) + " levels, at least " +
                       std::to_string(rules_.minRandomLevelsPerKind) + " needed");
          }
        }
      }
    }
    // The two largest quantity classes have a looser rule: one level of the length is enough,
    // whatever its difficulty and whether or not it has clues.
    for (int length : rules_.largeQuantityLengths) {
      for (int quantity : {2, 3}) {
        if (large[{length, quantity}] == 0)
          fail(file,
               "randomLevels of length " + std::to_string(length) + ", " + quantities[quantity],
               "none; at least one needed");
      }
    }
  }

  // Door words have no fixed length, grade or description, so of the word rules just the writing,
  // the letter table and the dictionary apply, and spaces between parts are allowed.
  void checkDoorWord(const std::filesystem::path& file, const std::string& entry,
                     const std::string& word) {
    checkWriting(file, entry, word, true);
    checkLettersPresent(file, entry, word);
    checkInDictionary(file, entry, word);
  }

  void checkDoors() {
    const auto file = ContentLoader::VocabDoorFile();
    const auto& sets = content_.vocabDoors;
    if (static_cast<int>(sets.size()) < rules_.minDoorSets)
      fail(file, "vocabs",
           std::to_string(sets.size()) + " sets, at least " + std::to_string(rules_.minDoorSets) +
               " needed");
    for (std::size_t i = 0; i < sets.size(); ++i) {
      const VocabDoor& set = sets[i];
      const std::string entry = "vocabs[" + std::to_string(i) + "]";
      // The sizes are name, four words, unrelated words: 1 + 4 + 2 = 7 for the first series and 1
      // + 4 + 1 = 6 for the other two. Without the three names that leaves 6 + 5 + 5 = 16 words.
      const struct {
        const char* name;
        const std::vector<std::string>* series;
        std::size_t size;
      } series[] = {{"vocabSeries_01", &set.vocabSeries_01, 7},
                    {"vocabSeries_02", &set.vocabSeries_02, 6},
                    {"vocabSeries_03", &set.vocabSeries_03, 6}};
      bool shaped = true;
      for (const auto& s : series) {
        if (s.series->size() != s.size) {
          fail(file, entry + "." + s.name,
               "holds " + std::to_string(s.series->size()) + " entries, expected " +
                   std::to_string(s.size) + " (the category name, four words, unrelated words)");
          shaped = false;
        }
      }
      // list[0] below and the fixed positions in checkTutorialDeal are read without a size test,
      // so a set with a list of the wrong size goes no further.
      if (!shaped) continue;
      // Shared by the three series, so a word repeated from one series to another is found as
      // well. Category names are not entered, so a name may equal one of the words.
      std::map<std::string, std::string> seen;  // word -> where
      for (const auto& s : series) {
        const auto& list = *s.series;
        const std::string nameEntry = entry + "." + s.name + "[0] " + inQuotes(list[0]);
        if (list[0].empty()) fail(file, nameEntry, "the category name is empty");
        for (std::size_t w = 1; w < list.size(); ++w) {
          const std::string where =
              entry + "." + s.name + "[" + std::to_string(w) + "] " + inQuotes(list[w]);
          checkDoorWord(file, where, list[w]);
          const auto [it, fresh] = seen.emplace(list[w], where);
          if (!fresh)
            fail(file, where, "repeats " + it->second + "; the sixteen words must be distinct");
        }
      }
      if (i == 0) checkTutorialDeal(file, entry, set);
    }
  }

  // The tutorial deals set 0 in order and overwrites six slots; the slots must
  // then hold each of the set's sixteen words once.
  void checkTutorialDeal(const std::filesystem::path& file, const std::string& entry,
                         const VocabDoor& set) {
    // The push order gives the slot numbers of TutorialDoorOverrides their meaning: slots 0 to 3
    // hold the first series' words, 4 to 7 the second's, 8 to 11 the third's, and 12 to 15 the
    // four unrelated words.
    std::vector<std::string> slots;
    for (std::size_t w = 1; w <= 4; ++w) slots.push_back(set.vocabSeries_01[w]);
    for (std::size_t w = 1; w <= 4; ++w) slots.push_back(set.vocabSeries_02[w]);
    for (std::size_t w = 1; w <= 4; ++w) slots.push_back(set.vocabSeries_03[w]);
    slots.push_back(set.vocabSeries_01[5]);
    slots.push_back(set.vocabSeries_01[6]);
    slots.push_back(set.vocabSeries_02[5]);
    slots.push_back(set.vocabSeries_03[5]);
    // Must be taken before the overrides are written, as it is what the result is compared with. A
    // multiset ignores order but keeps counts, so a word written into one slot while it still sits
    // in another counts 2 against 1.
    const std::multiset<std::string> words(slots.begin(), slots.end());
    // The slot numbers index the list without a test, so the table must stay within 0 to 15.
    for (const auto& [slot, word] : ContentValidator::TutorialDoorOverrides())
      slots[static_cast<std::size_t>(slot)] = word;
    const std::multiset<std::string> dealt(slots.begin(), slots.end());
    if (dealt == words) return;
    std::string detail;
    // A multiset yields a word once per copy, so `detail` is searched first to avoid naming it
    // twice. The quotes belong to the search; without them a word that is part of a longer one
    // already listed would be left out.
    for (const auto& word : words) {
      if (dealt.count(word) < words.count(word) && detail.find(inQuotes(word)) == std::string::npos)
        detail += " missing " + inQuotes(word) + ";";
    }
    for (const auto& word : dealt) {
      if (dealt.count(word) > words.count(word) && detail.find(inQuotes(word)) == std::string::npos)
        detail += " extra " + inQuotes(word) + ";";
    }
    fail(file, entry + " (tutorial set)",
         "after the tutorial deal the slots do not hold each of the set's sixteen words once:" +
             detail);
  }

  void checkSudoku() {
    const auto file = ContentLoader::SudokuFile();
    const auto& puzzles = content_.sodoko;
    if (static_cast<int>(puzzles.size()) < rules_.minSudokuPuzzles)
      fail(file, "sodoko",
           std::to_string(puzzles.size()) + " puzzles, at least " +
               std::to_string(rules_.minSudokuPuzzles) + " needed");
    for (std::size_t i = 0; i < puzzles.size(); ++i) {
      const Sodoko& p = puzzles[i];
      const std::string entry = "sodoko[" + std::to_string(i) + "]";
      // `shaped` and `lettersOk` let the loop report all faults of a puzzle's lists and cells
      // before giving up on it. The row and column checks need 16 one-letter cells and four clues
      // in each list, because they index them directly.
      bool shaped = true;
      if (p.tableContent.size() != 16) {
        fail(file, entry + ".tableContent",
             "holds " + std::to_string(p.tableContent.size()) + " letters, expected 16");
        shaped = false;
      }
      const struct {
        const char* name;
        const std::vector<std::string>* hints;
      } hintLists[] = {{"rowHints", &p.rowHints}, {"columnHints", &p.columnHints}};
      for (const auto& h : hintLists) {
        if (h.hints->size() != 4) {
          fail(file, entry + "." + h.name,
               "holds " + std::to_string(h.hints->size()) + " clues, expected 4");
          shaped = false;
          continue;
        }
        for (std::size_t k = 0; k < 4; ++k)
          if ((*h.hints)[k].empty())
            fail(file, entry + "." + h.name + "[" + std::to_string(k) + "]", "the clue is empty");
      }
      bool lettersOk = true;
      // Runs over the cells present even when there are not 16, so bad letters show up in the same
      // run as a wrong table size.
      for (std::size_t g = 0; g < p.tableContent.size(); ++g) {
        const std::string cell =
            entry + ".tableContent[" + std::to_string(g) + "] " + inQuotes(p.tableContent[g]);
        if (engine::utf8::length(p.tableContent[g]) != 1) {
          fail(file, cell, "must be exactly one letter");
          lettersOk = false;
          continue;
        }
        checkWriting(file, cell, p.tableContent[g], false);
        checkLettersPresent(file, cell, p.tableContent[g]);
      }
      if (!shaped || !lettersOk) continue;
      // Joins four cells in the order the position table lists them, so kRows and kColumns decide
      // in which direction a word is read.
      const auto line = [&](const std::array<int, 4>& positions) {
        std::string word;
        for (int g : positions) word += p.tableContent[static_cast<std::size_t>(g)];
        return word;
      };
      for (std::size_t r = 0; r < 4; ++r) {
        const std::string word = line(Sodoko::kRows[r]);
        const std::string where = entry + " row " + std::to_string(r + 1) + " " + inQuotes(word);
        checkInDictionary(file, where, word);
        if (p.rowHints[r].find(word) != std::string::npos)
          fail(file, where, "its clue rowHints[" + std::to_string(r) + "] contains the word");
      }
      for (std::size_t c = 0; c < 4; ++c) {
        const std::string word = line(Sodoko::kColumns[c]);
        // Column c = 0 is paired with columnHints[3] and c = 3 with columnHints[0]. Rows are not
        // reversed: row r uses rowHints[r].
        const std::size_t hint = 3 - c;  // columnHints[0] is the rightmost column
        const std::string where = entry + " column " + std::to_string(c + 1) + " " + inQuotes(word);
        checkInDictionary(file, where, word);
        if (p.columnHints[hint].find(word) != std::string::npos)
          fail(file, where, "its clue columnHints[" + std::to_string(hint) + "] contains the word");
      }
    }
  }

  const ContentRules& rules_;
  const GameContent& content_;
  const PersianDictionary* dictionary_;
  ValidationReport& report_;
};

}  // namespace

ContentValidator::ContentValidator(ContentRules rules) : rules_(std::move(rules)) {}

// The slots the tutorial overwrites in its deal, with the word each receives. checkTutorialDeal
// applies them to door set 0, so a change to that set's words or their order can call for a change
// here.
const std::array<std::pair<int, const char*>, 6>& ContentValidator::TutorialDoorOverrides() {
  // Window k's slots are positions 4(k-1) ... 4(k-1)+3.
  static const std::array<std::pair<int, const char*>, 6> overrides{
      {{0, "نوشابه"}, {4, "آبگوشت"}, {8, "شربت"}, {9, "کلاس"}, {12, "شیر"}, {13, "قرمه سبزی"}}};
  return overrides;
}

// A pre-made level asks for all its words. A random one asks for half, rounded down, cut to the
// top of its quantity class and raised to at least 3: 30 words in _7_UpTo_10 give 15, cut to 10,
// and 5 words give 2, raised to 3.
int ContentValidator::AnswersNeeded(const VocabPassData::Content& level, bool preMade) {
  const int words = static_cast<int>(level.possibleVocabs.size());
  if (preMade) return words;
  int needed = words / 2;
  switch (level.quantity) {
    case VocabPassData::Quantity::_3_UpTo_6:
      needed = std::min(needed, 6);
      break;
    case VocabPassData::Quantity::_7_UpTo_10:
      needed = std::min(needed, 10);
      break;
    case VocabPassData::Quantity::_11_UpTO_15:
      needed = std::min(needed, 15);
      break;
    // No cap, so 50 words give 25. A quantity outside the enum's values matches no case and is
    // left uncapped too.
    case VocabPassData::Quantity::MoreThan_16:
      break;
  }
  // The floor can exceed the words there are: 2 words still give 3. checkLevel reports such a
  // level by its minimum of 3 words.
  return std::max(needed, 3);
}

// The failures come in the order of the steps: loading, dictionary, content, maps, dialogs,
// towers. A part that cannot be read adds its own lines and leaves the other parts to be checked.
ValidationReport ContentValidator::Validate(const std::filesystem::path& contentDir,
                                            const std::filesystem::path& dictionaryFile,
                                            const std::filesystem::path& allowListFile) const {
  ValidationReport report;
  auto loaded = ContentLoader::LoadAll(contentDir);
  // What did load is still checked below, so one unreadable entry can show up twice: here, and
  // again as a count that is too low.
  report.failures = loaded.errors;

  std::optional<PersianDictionary> dictionary;
  std::string why;
  dictionary = PersianDictionary::Load(dictionaryFile, &why);
  // A failure and not a warning, since a report without spelling checks would otherwise look
  // complete. The content checks go on with a null dictionary.
  if (!dictionary) {
    report.failures.push_back(dictionaryFile.generic_string() + ": cannot be read (" + why +
                              "); the dictionary check did not run");
  } else {
    // An empty path selects the list inside the content folder. The dictionary works without it,
    // so an unreadable list is only a warning, but names it would have allowed then fail as
    // unknown words.
    const auto allow = allowListFile.empty() ? contentDir / "dictionary-allow.txt" : allowListFile;
    if (!dictionary->LoadAllowList(allow, &why))
      report.warnings.push_back(allow.generic_string() + ": cannot be read (" + why +
                                "); no names are allowed");
  }
  // Check starts a report of its own, so its lines are appended; assigning it would drop the
  // loading and dictionary lines gathered so far.
  ValidationReport checked = Check(loaded.value, dictionary ? &*dictionary : nullptr);
  report.failures.insert(report.failures.end(), checked.failures.begin(), checked.failures.end());
  report.warnings.insert(report.warnings.end(), checked.warnings.begin(), checked.warnings.end());
  // Maps are optional as a whole: without the folder neither loading nor CheckMaps runs. With it,
  // CheckMaps runs even after load errors, and it needs the loaded content because map points
  // refer to levels, words, puzzles and door sets.
  if (std::filesystem::is_directory(contentDir / "maps")) {
    MapsAndStairs maps;
    for (const std::string& e : maps.Load(contentDir)) report.failures.push_back(e);
    ValidationReport mapReport = CheckMaps(loaded.value, maps);
    report.failures.insert(report.failures.end(), mapReport.failures.begin(),
                           mapReport.failures.end());
  }
  // A folder without the tutorial's words still plays (no dialogs); the
  // game's own folder is held to having them by its tests.
  if (std::filesystem::exists(contentDir / TutorialDialogs::kFile)) {
    const ValidationReport dialogs =
        CheckTutorialDialogs(contentDir, dictionary ? &*dictionary : nullptr);
    report.failures.insert(report.failures.end(), dialogs.failures.begin(), dialogs.failures.end());
  }
  const TowerDesignsLoad towers = LoadTowerDesigns(contentDir);
  report.failures.insert(report.failures.end(), towers.errors.begin(), towers.errors.end());
  // Stair numbers run on from tower to tower, so a partly loaded design would bring numbering
  // failures that only echo the load error.
  if (towers.ok()) {
    const ValidationReport palace = CheckTowers(towers.value);
    report.failures.insert(report.failures.end(), palace.failures.begin(), palace.failures.end());
  }
  return report;
}

ValidationReport ContentValidator::CheckTutorialDialogs(const std::filesystem::path& contentDir,
                                                        const PersianDictionary* dictionary) {
  ValidationReport report;
  TutorialDialogs dialogs;
  // Assigned, not appended, so this has to stay ahead of the other failures.
  report.failures = dialogs.Load(contentDir);
  const std::string file = TutorialDialogs::kFile;
  // Goes from the scripts to the dialogs: a number a script shows must exist. The reverse is not
  // reported, so a dialog that no script shows may stay in the file.
  for (int number : TutorialDialogs::ScriptedNumbers())
    if (!dialogs.Find(number))
      report.failures.push_back(file + ": dialog " + std::to_string(number) +
                                " is shown by a phase script but missing");
  for (const auto& [number, line] : dialogs.lines()) {
    const std::string where = file + ": dialog " + std::to_string(number);
    if (line.text.empty()) report.failures.push_back(where + " has no text");
    if (TutorialDialogs::Letters(line.text) > TutorialDialogs::kMaxLetters)
      report.failures.push_back(where + " is too long for the dialog box (" +
                                std::to_string(TutorialDialogs::Letters(line.text)) + " letters, " +
                                std::to_string(TutorialDialogs::kMaxLetters) + " fit)");
    // The word check is the last step for a line, so without a dictionary this skips nothing else.
    // The intro loop below is built the same way and needs the same order.
    if (!dictionary) continue;
    for (const std::string& word : TutorialDialogs::Words(line.text))
      if (!dictionary->Contains(word))
        report.failures.push_back(where + ": \"" + word +
                                  "\" is neither in the dictionary nor in the allow-list");
  }
  // The intro's story: one line under each picture, read before any dialog.
  if (dialogs.intro().empty())
    report.failures.push_back(file + ": the intro has no lines (\"intro\", one per picture)");
  // Intro lines have no number of their own, so messages count them from 1. They are held to
  // kMaxIntroLetters, a separate limit from that of the dialog box.
  for (std::size_t i = 0; i < dialogs.intro().size(); ++i) {
    const std::string& text = dialogs.intro()[i];
    const std::string where = file + ": intro line " + std::to_string(i + 1);
    if (text.empty()) report.failures.push_back(where + " has no text");
    if (TutorialDialogs::Letters(text) > TutorialDialogs::kMaxIntroLetters)
      report.failures.push_back(where + " is too long for the intro's band (" +
                                std::to_string(TutorialDialogs::Letters(text)) + " letters, " +
                                std::to_string(TutorialDialogs::kMaxIntroLetters) + " fit)");
    if (!dictionary) continue;
    for (const std::string& word : TutorialDialogs::Words(text))
      if (!dictionary->Contains(word))
        report.failures.push_back(where + ": \"" + word +
                                  "\" is neither in the dictionary nor in the allow-list");
  }
  return report;
}

// Checks order, size and position of towers and stairs. Stair numbers start at 1 and run on across
// towers: the first tower's four are 1 to 4, the second's five are 5 to 9.
ValidationReport ContentValidator::CheckTowers(const TowerDesigns& designs, int minStairs) {
  ValidationReport report;
  const std::string file = TowersFile().generic_string();
  // Messages name a tower by its index from 0, while towerNumber must be the index plus 1: the
  // entry reported as "tower 0" is expected to have towerNumber 1.
  auto fail = [&](std::size_t tower, const std::string& what) {
    report.failures.push_back(file + ": tower " + std::to_string(tower) + ": " + what);
  };
  int next = 1;
  for (std::size_t t = 0; t < designs.towers.size(); ++t) {
    const TowerDesign& tower = designs.towers[t];
    if (tower.towerNumber != static_cast<int>(t) + 1)
      fail(t, "towerNumber is " + std::to_string(tower.towerNumber) + ", expected " +
                  std::to_string(t + 1));
    if (tower.sprite.empty()) fail(t, "has no sprite");
    // Equal anchors fail as well, since no stair could then lie strictly between them.
    if (!(tower.topAnchor > tower.botAnchor)) fail(t, "topAnchor is not above botAnchor");
    const std::size_t expected = t == 0 ? 4 : 5;
    if (tower.stairs.size() != expected)
      fail(t, "holds " + std::to_string(tower.stairs.size()) + " stairs, expected " +
                  std::to_string(expected));
    for (const StairDesign& stair : tower.stairs) {
      if (stair.stairNumber != next)
        fail(t, "stair " + std::to_string(stair.stairNumber) + " where stair " +
                    std::to_string(next) + " belongs");
      // Both limits are exclusive: a stair exactly on an anchor counts as outside.
      if (stair.y <= tower.botAnchor || stair.y >= tower.topAnchor)
        fail(t, "stair " + std::to_string(stair.stairNumber) + " lies outside its tower");
      // Continues from the number found, not the one expected, so a gap is reported once. With 1,
      // 2, 4, 5 only stair 4 is reported, where 3 belongs; 5 then fits again.
      next = stair.stairNumber + 1;
    }
  }
  // The number of the last stair, or 0 when there are none. It equals the count of stairs when the
  // numbering runs from 1 without a break.
  const int total = next - 1;
  if (total < minStairs)
    report.failures.push_back(file + ": " + std::to_string(total) + " stairs, at least " +
                              std::to_string(minStairs) + " needed");
  return report;
}

// Checks content already in memory and touches no maps, dialogs or towers. The caller may pass
// null for the dictionary, and keeps ownership of it.
ValidationReport ContentValidator::Check(const GameContent& content,
                                         const PersianDictionary* dictionary) const {
  ValidationReport report;
  Checker(rules_, content, dictionary, report).run();
  return report;
}

}  // namespace kalvor

namespace kalvor {

namespace {

// Described words of a length per grade, as the boards draw them.
std::array<int, 4> describedBuckets(const GameContent& content, int length) {
  // Counts by the same rule as checkDatabase. A length without a word list gives four zeros, so a
  // map point that asks for words of that length fails instead of reading through null.
  std::array<int, 4> counts{};
  if (const VocabDB* db = content.WordsOfLength(length))
    for (const auto& v : db->vocabs) {
      const int g = static_cast<int>(v.vocabDifficulty);
      if (!v.description.empty() && g >= 0 && g < 4) ++counts[static_cast<std::size_t>(g)];
    }
  return counts;
}

}  // namespace

// Checks each stair's map by itself and against the content its points refer to, then the few
// rules that hold for the maps together. It reports failures only, no warnings.
ValidationReport ContentValidator::CheckMaps(const GameContent& content,
                                             const MapsAndStairs& maps) const {
  ValidationReport report;
  auto fail = [&report](int stair, const std::string& entry, const std::string& what) {
    report.failures.push_back(MapsAndStairs::MapFile(stair).generic_string() + ": " + entry + ": " +
                              what);
  };
  if (maps.GetMapsCount() < rules_.minMaps)
    report.failures.push_back("maps: " + std::to_string(maps.GetMapsCount()) +
                              " stairs, at least " + std::to_string(rules_.minMaps) + " needed");
  // Kept across all maps, because the button may be on any stair; its absence is reported after
  // the loop. Points of a map skipped by a continue are not looked at, so a broken map can bring
  // that report as well.
  bool tutorialButton = false;
  for (const MapDesign& map : maps.maps) {
    const int stair = map.mapId;
    const int n = static_cast<int>(map.points.size());
    if (n < 2) {
      fail(stair, "points", "a map needs a start and a door");
      continue;
    }
    // The bounds the loader holds designs to.
    const std::vector<std::string> bounds = MapsAndStairs::CheckDesign(map);
    for (const std::string& b : bounds)
      report.failures.push_back(MapsAndStairs::MapFile(stair).generic_string() + ": " + b);
    // The checks below read only designs that CheckDesign accepts, so a map that breaks its bounds
    // shows those lines and no others that follow from them.
    if (!bounds.empty()) continue;
    if (map.BotBound > map.TopBound || map.BotBound < 0 || map.TopBound > map.height)
      fail(stair, "bounds", "BotBound and TopBound must lie in the map, bottom first");
    // One set per map, so a name may come back on another stair. Points without a name are exempt.
    std::set<std::string> names;
    for (int i = 0; i < n; ++i) {
      const MapPointDesign& p = map.points[static_cast<std::size_t>(i)];
      const PointDetails& d = p.pointDetails;
      const std::string entry = "point " + std::to_string(i);
      const int type = static_cast<int>(d.itemType);
      // Item types outside 1 to 13 are not held to an amount.
      if (type >= 1 && type <= 13 && d.ItemAmount <= 0)
        fail(stair, entry, "an item point hands over nothing");
      if (p.pointInformation.pointCondition.condition == Condition::Inactive &&
          d.itemType != ItemType::Puzzle)
        fail(stair, entry, "only machines can be inactive");
      // The test of i keeps the start itself from being a portal. Other portals need a y greater
      // than the start's; the same height fails.
      if (d.itemType == ItemType::Portal && (i == 0 || p.y <= map.points[0].y))
        fail(stair, entry, "a portal must lie above the start");
      if (!p.objectName.empty() && !names.insert(p.objectName).second)
        fail(stair, entry, "object name " + p.objectName + " is used twice");
      if (p.objectName == "Level_Button_07") {
        tutorialButton = true;
        if (!p.preDefineDice) fail(stair, entry, "Level_Button_07 needs a fixed tutorial roll");
      }
      if (d.itemType != ItemType::Puzzle) continue;
      const int length = static_cast<int>(d.puzzleLength);
      // Listed in the order of the grades' numbers, because checkBuckets compares position by
      // position with the counts from describedBuckets.
      const std::array<int, 4> asked{d.totalEasyVocab, d.totalNormalVocab, d.totalHardVocab,
                                     d.totalVeryHardVocab};
      // Each grade is compared on its own; spare words of one do not make up for another. Asking
      // for 5 words of a grade with 4 described ones fails, asking for 0 passes, and a negative
      // number fails.
      auto checkBuckets = [&](int wordLength) {
        const std::array<int, 4> have = describedBuckets(content, wordLength);
        for (std::size_t g = 0; g < 4; ++g)
          if (asked[g] < 0 || asked[g] > have[g])
            fail(stair, entry,
                 "asks for " + std::to_string(asked[g]) + " " +
                     VocabDifficultyName(static_cast<VocabDifficulty>(g)) + " words of " +
                     std::to_string(wordLength) + " letters, the content has " +
                     std::to_string(have[g]));
      };
      switch (d.puzzleType) {
        case PuzzleType::VocabPass: {
          // Without random content the point names one pre-made level by its levelID, so the list
          // is searched for that id and not indexed by it.
          if (!d.randomContent) {
            bool found = false;
            for (const auto& level : content.vocabPassData.preMadeLevels)
              found = found || level.levelID == d.levelId;
            if (!found)
              fail(stair, entry, "no pre-made VocabPass level " + std::to_string(d.levelId));
            break;
          }
          // One random level with the same length, difficulty and quantity is enough. A point with
          // descriptions needs a level with clues, while a point without them accepts either sort.
          // The enums are compared as ints, so the map's and the levels' numbering must stay in
          // step.
          bool found = false;
          for (const auto& level : content.vocabPassData.randomLevels)
            found = found ||
                    (level.vocabLength == length &&
                     static_cast<int>(level.difficulty) == static_cast<int>(d.puzzleDifficulty) &&
                     static_cast<int>(level.quantity) == static_cast<int>(d.quantity) &&
                     (!d.description || level.withDescription));
          if (!found)
            fail(stair, entry,
                 "no VocabPass level of length " + std::to_string(length) + ", difficulty " +
                     std::to_string(static_cast<int>(d.puzzleDifficulty)) + ", quantity " +
                     std::to_string(static_cast<int>(d.quantity)) +
                     (d.description ? " with clues" : ""));
          break;
        }
        case PuzzleType::Wakpad: {
          // Wakpad takes its word length from puzzleSize, not from puzzleLength as VocabPass does.
          // The range is tested first so that one wrong length does not also bring a line per
          // grade from checkBuckets.
          if (d.puzzleSize < 3 || d.puzzleSize > 7) {
            fail(stair, entry, "Wakpad word length " + std::to_string(d.puzzleSize));
            break;
          }
          checkBuckets(d.puzzleSize);
          // The words of all grades together must reach the score: 2 + 2 + 1 + 0 = 5 words fail
          // for a maxScore of 6. A maxScore below 1 fails whatever the words.
          if (asked[0] + asked[1] + asked[2] + asked[3] < d.maxScore || d.maxScore < 1)
            fail(stair, entry, "Wakpad asks for fewer words than its score");
          break;
        }
        case PuzzleType::ThreeLetter:
          checkBuckets(3);
          break;
        case PuzzleType::Suduko:
          // Here and for VocabDoor levelId is a position in the list, so it must be 0 to size - 1,
          // and reordering that list changes which entry a map point opens.
          if (d.levelId < 0 || d.levelId >= static_cast<int>(content.sodoko.size()))
            fail(stair, entry, "no sudoku puzzle " + std::to_string(d.levelId));
          break;
        case PuzzleType::VocabDoor:
          if (d.levelId < 0 || d.levelId >= static_cast<int>(content.vocabDoors.size()))
            fail(stair, entry, "no door set " + std::to_string(d.levelId));
          break;
        case PuzzleType::None:
          fail(stair, entry, "a puzzle point without a puzzle type");
          break;
      }
    }
    // Maps with fewer than two points were left above, so back() exists and is not the start.
    const MapPointDesign& door = map.points.back();
    if (door.pointDetails.itemType != ItemType::Puzzle ||
        door.pointDetails.puzzleType != PuzzleType::VocabDoor)
      fail(stair, "point " + std::to_string(n - 1), "the last point must be the door (VocabDoor)");
    if (map.points[0].pointDetails.itemType == ItemType::Puzzle ||
        map.points[0].pointDetails.itemType == ItemType::Portal)
      fail(stair, "point 0", "the start must be a plain point");
    // Every point can be walked to from the start.
    std::vector<bool> seen(static_cast<std::size_t>(n), false);
    // Follows the links from point 0, using the list as a stack. Links count in their own
    // direction only: with 0 -> 1 and 2 -> 1, point 2 is reported as out of reach.
    std::vector<int> todo{0};
    seen[0] = true;
    while (!todo.empty()) {
      const int at = todo.back();
      todo.pop_back();
      // A point is marked when it is put on the stack, so it goes there at most once and loops in
      // the map still come to an end. Links outside 0 to n - 1 are passed over, which keeps the
      // index valid.
      for (int l : map.points[static_cast<std::size_t>(at)].pointInformation.nextPoint)
        if (l >= 0 && l < n && !seen[static_cast<std::size_t>(l)]) {
          seen[static_cast<std::size_t>(l)] = true;
          todo.push_back(l);
        }
    }
    for (int i = 0; i < n; ++i)
      if (!seen[static_cast<std::size_t>(i)])
        fail(stair, "point " + std::to_string(i), "cannot be reached from the start");
  }
  // With no maps at all the minimum count above has its say, and these two rules would have
  // nothing to look at; maps[0] must not be read then.
  if (maps.GetMapsCount() > 0) {
    if (!tutorialButton)
      report.failures.push_back(
          "maps: no point is named Level_Button_07 (the tutorial looks for it)");
    // The test for empty points is needed because a map without points was reported and skipped in
    // the loop but is still in the list.
    if (!maps.maps[0].points.empty() && !maps.maps[0].points[0].preDefineDice)
      report.failures.push_back(
          "maps/stair_01.json: point 0: the first stair starts with a fixed tutorial roll");
  }
  return report;
}

}  // namespace kalvor
