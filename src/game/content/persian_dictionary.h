#pragma once

// The Persian word list the content is checked against: a hunspell .dic file
// (first line a count, entries optionally followed by "/flags") plus an
// allow-list of names the dictionary lacks. Words are compared with spaces
// removed; dictionary entries written with a zero-width non-joiner also match
// without it, since content words never carry one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace kalvor {

class PersianDictionary {
 public:
  static constexpr const char* kDefaultFile = "/usr/share/hunspell/fa_IR.dic";

  // Nothing (and the reason in `error`) when the file cannot be read.
  static std::optional<PersianDictionary> Load(const std::filesystem::path& dicFile,
                                               std::string* error = nullptr);
  // Adds the words of an allow-list file (one per line; blank lines and lines
  // starting with '#' are skipped). False when the file cannot be read.
  bool LoadAllowList(const std::filesystem::path& file, std::string* error = nullptr);

  void AddWord(std::string_view word);
  void AddAllowed(std::string_view word);

  bool Contains(std::string_view word) const;
  bool IsAllowedName(std::string_view word) const;
  std::size_t size() const { return words_.size(); }

  // The word without spaces, as the check compares it.
  static std::string Normalise(std::string_view word);

 private:
  std::unordered_set<std::string> words_;
  std::unordered_set<std::string> allowed_;
};

}  // namespace kalvor
