#pragma once

// The words of the tutorial: every phase script's dialogs by number, with
// who says them and where the speaker stands, and the lines of the first-start
// intro, one per picture. They are content (content/tutorial.json), read once
// at start-up and checked by the validator.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/shell/loading_and_error_popups.h"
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
  // What fits the intro's text band (three lines of its width).
  static constexpr std::size_t kMaxIntroLetters = 90;
  static constexpr std::size_t kIntroPictures = LoadingAndErrorPopups::kIntroSteps;
  // Where a dialog's text takes what the game fills in (the Wakpad lesson's
  // word); the dictionary check skips it.
  static constexpr std::string_view kFilling = "{}";

  // Reads <contentDir>/tutorial.json; errors name the file and the entry, the
  // readable entries are kept.
  std::vector<std::string> Load(const std::filesystem::path& contentDir);

  // Null when the number is not in the file.
  const TutorialDialogLine* Find(int number) const;
  bool empty() const { return lines_.empty(); }
  const std::map<int, TutorialDialogLine>& lines() const { return lines_; }
  // The intro's lines in the order of its pictures (empty without content).
  const std::vector<std::string>& intro() const { return intro_; }

  // The text with its filling place taken by `filling` (unchanged without one).
  static std::string Filled(const std::string& text, std::string_view filling);

  // The dialog numbers the phase scripts show, in order.
  static const std::vector<int>& ScriptedNumbers();
  // Letters as the player counts them (code points, the joiner not counted).
  static std::size_t Letters(const std::string& text);
  // The words of a line, without punctuation, for the dictionary check.
  static std::vector<std::string> Words(const std::string& text);

 private:
  std::map<int, TutorialDialogLine> lines_;
  std::vector<std::string> intro_;
};

}  // namespace kalvor
