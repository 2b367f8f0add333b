/*
 * Builds two sets of Persian words, one from a dictionary file and one from an allow-list, and
 * answers whether a word is in either. Both files go through the same line splitter and trimming
 * before their words are added. Keys pass through the same space removal when stored and when
 * looked up, so the two sides always compare alike.
 */
#include "game/content/persian_dictionary.h"

#include <cctype>

#include "engine/files.h"

namespace kalvor {

namespace {

constexpr std::string_view kZwnj = "\xE2\x80\x8C";  // U+200C

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::string withoutZwnj(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    // Near the end substr returns fewer than three bytes, which cannot equal the mark, so no
    // separate bounds check is needed.
    if (s.substr(i, kZwnj.size()) == kZwnj) {
      i += kZwnj.size();
      continue;
    }
    out.push_back(s[i++]);
  }
  return out;
}

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  // The cast matters for Persian text: its UTF-8 bytes can be negative as char, which isdigit does
  // not accept.
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

template <class Fn>
void forEachLine(const std::string& text, Fn&& fn) {
  std::size_t start = 0;
  // With <=, a text ending in a newline yields one last empty line: "a\n" gives "a", then "".
  // Callbacks must therefore accept empty lines.
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line(text.data() + start,
                                (end == std::string::npos ? text.size() : end) - start);
    fn(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

}  // namespace

std::string PersianDictionary::Normalise(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  for (char c : word)
    if (c != ' ') out.push_back(c);
  return out;
}

std::optional<PersianDictionary> PersianDictionary::Load(const std::filesystem::path& dicFile,
                                                         std::string* error) {
  const auto text = engine::files::readAll(dicFile, error);
  if (!text) return std::nullopt;
  PersianDictionary dictionary;
  bool first = true;
  forEachLine(*text, [&](std::string_view line) {
    line = trim(line);
    // The first line of a hunspell list is its entry count.
    if (first) {
      first = false;
      // Only an all-digit first line is dropped; a list that starts directly with a word keeps it.
      if (allDigits(line)) return;
    }
    const std::size_t slash = line.find('/');
    // "word/AB" becomes "word", while a line holding only "/AB" becomes empty and is skipped
    // below.
    if (slash != std::string_view::npos) line = trim(line.substr(0, slash));
    if (!line.empty()) dictionary.AddWord(line);
  });
  return dictionary;
}

bool PersianDictionary::LoadAllowList(const std::filesystem::path& file, std::string* error) {
  const auto text = engine::files::readAll(file, error);
  if (!text) return false;
  forEachLine(*text, [&](std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() == '#') return;
    AddAllowed(line);
  });
  return true;
}

void PersianDictionary::AddWord(std::string_view word) {
  words_.insert(Normalise(word));
  // For a word without the mark this repeats the same key and the set ignores it; a word with it
  // takes two keys, so size() can exceed the number of entries.
  words_.insert(Normalise(withoutZwnj(word)));
}

void PersianDictionary::AddAllowed(std::string_view word) { allowed_.insert(Normalise(word)); }

// The query keeps its non-joiners: one that carries the mark matches only a key with it in the
// same place.
bool PersianDictionary::Contains(std::string_view word) const {
  const std::string key = Normalise(word);
  return words_.count(key) > 0 || allowed_.count(key) > 0;
}

bool PersianDictionary::IsAllowedName(std::string_view word) const {
  return allowed_.count(Normalise(word)) > 0;
}

}  // namespace kalvor
