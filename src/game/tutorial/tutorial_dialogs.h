#pragma once

// The words of the tutorial: every phase script's dialogs by number, with
// who says them and where the speaker stands. They are content
// (content/tutorial.json), read once at start-up and checked by the validator.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/tutorial/speakers.h"

namespace kalvor {

struct TutorialDialogLine {
  int number = 0;
  Speakers speaker = Speakers::King_Deceased;
  bool standRight = true;
  std::string text;
};

class TutorialDialogs {
 public:
  static constexpr const char* kFile = "tutorial.json";
  // What fits the dialog box at its font size (three lines of its width).
  static constexpr std::size_t kMaxLetters = 110;

  // Reads <contentDir>/tutorial.json; errors name the file and the entry, the
  // readable entries are kept.
  std::vector<std::string> Load(const std::filesystem::path& contentDir);

  // Null when the number is not in the file.
  const TutorialDialogLine* Find(int number) const;
  bool empty() const { return lines_.empty(); }
  const std::map<int, TutorialDialogLine>& lines() const { return lines_; }

  // The dialog numbers the phase scripts show, in order.
  static const std::vector<int>& ScriptedNumbers();
  // Letters as the player counts them (code points, the joiner not counted).
  static std::size_t Letters(const std::string& text);
  // The words of a line, without punctuation, for the dictionary check.
  static std::vector<std::string> Words(const std::string& text);

 private:
  std::map<int, TutorialDialogLine> lines_;
};

}  // namespace kalvor
