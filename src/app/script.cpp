/*
 * Turns script text into a checked list of commands. loadScript reads a whole file and hands it to
 * parseScript, which walks the lines, takes the first word as the verb and checks the rest with
 * the small helpers above it. The first bad line empties the list and sets the error, so a caller
 * gets either the complete script or a reason with its line number, never a part of it. Blank
 * lines and lines starting with '#' give no command but still count, which keeps the numbers true
 * to the file.
 */
#include "app/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/utf8.h"

namespace kalvor::app {

namespace {

// 86400 s comes to 5,184,000 frames at 60 a second, which still fits the int that executeCommand
// passes to the driver.
constexpr double kMaxWaitSeconds = 24 * 3600;
constexpr double kMaxBackspaces = 1000;

// '\r' counts as blank, so lines ending in CRLF parse like lines ending in LF. A line of nothing
// but blanks gives an empty view.
std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// Whitespace-separated words; a word in double quotes may hold spaces.
std::optional<std::vector<std::string>> splitWords(std::string_view s) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    std::string word;
    if (s[i] == '"') {
      const auto close = s.find('"', i + 1);
      // A quote that opens a word must close on the same line. Nothing escapes a quote inside the
      // word.
      if (close == std::string_view::npos) return std::nullopt;
      word = std::string(s.substr(i + 1, close - i - 1));
      i = close + 1;
      // Only a blank or the end of the line may follow a closing quote: `"a"b` is refused rather
      // than read as two words.
      if (i < s.size() && s[i] != ' ' && s[i] != '\t') return std::nullopt;
    } else {
      const auto end = s.find_first_of(" \t", i);
      const auto stop = end == std::string_view::npos ? s.size() : end;
      word = std::string(s.substr(i, stop - i));
      i = stop;
    }
    words.push_back(std::move(word));
  }
  return words;
}

// The whole word must be the number: "1.5s" fails because parsing stops before the end. from_chars
// also reads "inf" and "nan", which is why the value must be finite before the range checks of the
// callers see it.
std::optional<double> parseNumber(std::string_view text) {
  double value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The rest of a tap line is one path, so names with spaces need no quotes.
std::string singlePath(std::string_view rest) {
  rest = trim(rest);
  // At least two characters, or a lone '"' would count as both the opening and the closing quote
  // and the length below would wrap around.
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
    rest = rest.substr(1, rest.size() - 2);
  }
  return std::string(rest);
}

// `type PATH "TEXT"`: PATH one word or quoted; TEXT is everything between the
// quote after it and the last quote of the line, so it may hold quotes too.
std::optional<std::string> parseType(std::string_view rest, ScriptCommand& cmd) {
  // For `Form/Name "say "hi""` the path is Form/Name and the text is say "hi", because only the
  // outermost quotes of the text are taken off.
  rest = trim(rest);
  std::size_t end = 0;
  if (!rest.empty() && rest.front() == '"') {
    end = rest.find('"', 1);
    if (end == std::string_view::npos) return "unclosed quote in the path";
    cmd.path = std::string(rest.substr(1, end - 1));
    // Steps past the closing quote, so that what remains starts right behind the path.
    ++end;
  } else {
    // With no blank after the path, find_first_of gives npos; min turns that into the end of the
    // line, and the missing text is refused below.
    end = std::min(rest.find_first_of(" \t"), rest.size());
    cmd.path = std::string(rest.substr(0, end));
  }
  if (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') return "misplaced quote";
  const std::string_view text = trim(rest.substr(end));
  // The size check keeps a single '"' from passing as both ends of the text. A pair of quotes with
  // nothing between them passes and gives an empty text.
  if (cmd.path.empty() || text.size() < 2 || text.front() != '"' || text.back() != '"') {
    return "type takes a node path and a text in double quotes: type PATH \"TEXT\"";
  }
  cmd.text = std::string(text.substr(1, text.size() - 2));
  if (!engine::utf8::isValid(cmd.text)) return "the text is not valid UTF-8";
  return std::nullopt;
}

}  // namespace

bool isSafeShotName(std::string_view name) {
  // Refusing a leading dot also rules out "." and "..". Slashes, backslashes and colons fail the
  // character test below, so the name cannot hold a folder or a drive.
  if (name.empty() || name.size() > 200 || name.front() == '.') return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::string_view toString(ScriptCommand::Kind kind) {
  switch (kind) {
    case ScriptCommand::Kind::Wait:
      return "wait";
    case ScriptCommand::Kind::Tap:
      return "tap";
    case ScriptCommand::Kind::TapXY:
      return "tapxy";
    case ScriptCommand::Kind::Drag:
      return "drag";
    case ScriptCommand::Kind::Type:
      return "type";
    case ScriptCommand::Kind::Backspace:
      return "backspace";
    case ScriptCommand::Kind::Enter:
      return "enter";
    case ScriptCommand::Kind::Back:
      return "back";
    case ScriptCommand::Kind::Shot:
      return "shot";
    case ScriptCommand::Kind::Dump:
      return "dump";
    case ScriptCommand::Kind::Quit:
      return "quit";
  }
  // Reached only by a value outside the enum; the switch has no default, so compilers can warn
  // when a new kind lacks a case.
  return "?";
}

Script parseScript(std::string_view text) {
  Script script;
  int lineNumber = 0;
  std::size_t pos = 0;
  // pos may equal the size: after "quit\n" it is 5 of 5, and one last empty line is read and
  // skipped. Without a final newline pos ends one past the size, and the loop stops.
  while (pos <= text.size()) {
    const auto newline = text.find('\n', pos);
    const auto end = newline == std::string_view::npos ? text.size() : newline;
    const std::string_view line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNumber;
    if (line.empty() || line.front() == '#') {
      if (newline == std::string_view::npos) break;
      continue;
    }

    // Drops the commands already parsed, so that the lines before a bad one do not run. The
    // message quotes the trimmed line.
    auto fail = [&](const std::string& why) {
      script.commands.clear();
      script.error =
          "line " + std::to_string(lineNumber) + ": " + why + " (\"" + std::string(line) + "\")";
      return script;
    };

    const auto space = line.find_first_of(" \t");
    // A verb standing alone has space == npos, and substr then takes the whole line.
    const std::string_view verb = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? "" : line.substr(space + 1);
    ScriptCommand cmd;
    cmd.line = lineNumber;
    // Handled before splitWords, which would refuse quotes inside the typed text.
    if (verb == "type") {
      cmd.kind = ScriptCommand::Kind::Type;
      if (const auto why = parseType(rest, cmd)) return fail(*why);
      script.commands.push_back(std::move(cmd));
      if (newline == std::string_view::npos) break;
      continue;
    }
    // Runs for tap as well, though its path is taken from `rest`: a word that opens a quote must
    // still close it.
    const auto words = splitWords(rest);
    if (!words) return fail("unclosed or misplaced quote");

    if (verb == "wait") {
      cmd.kind = ScriptCommand::Kind::Wait;
      if (words->size() != 1) return fail("wait takes one number of seconds");
      const auto s = parseNumber((*words)[0]);
      if (!s || *s < 0 || *s > kMaxWaitSeconds) return fail("wait needs seconds from 0 to 86400");
      cmd.seconds = *s;
    } else if (verb == "tap") {
      cmd.kind = ScriptCommand::Kind::Tap;
      cmd.path = singlePath(rest);
      if (cmd.path.empty()) return fail("tap needs a node path");
    } else if (verb == "tapxy") {
      cmd.kind = ScriptCommand::Kind::TapXY;
      if (words->size() != 2) return fail("tapxy takes two numbers X Y");
      const auto x = parseNumber((*words)[0]);
      const auto y = parseNumber((*words)[1]);
      if (!x || !y) return fail("tapxy takes two numbers X Y");
      cmd.x = static_cast<float>(*x);
      cmd.y = static_cast<float>(*y);
    } else if (verb == "drag") {
      cmd.kind = ScriptCommand::Kind::Drag;
      // `""` counts as a word but is empty, so the count alone would let a drag without a path
      // through.
      if (words->size() != 2 || (*words)[0].empty() || (*words)[1].empty()) {
        return fail("drag takes two node paths (quote a path with spaces)");
      }
      cmd.path = (*words)[0];
      cmd.toPath = (*words)[1];
    } else if (verb == "shot") {
      cmd.kind = ScriptCommand::Kind::Shot;
      if (words->size() != 1) return fail("shot takes one name");
      if (!isSafeShotName((*words)[0])) {
        return fail("shot names use letters, digits, '-', '_' and '.' only");
      }
      cmd.name = (*words)[0];
    } else if (verb == "backspace") {
      cmd.kind = ScriptCommand::Kind::Backspace;
      if (words->size() > 1) return fail("backspace takes at most one count");
      if (words->size() == 1) {
        const auto n = parseNumber((*words)[0]);
        // Whole numbers only: 2.5 differs from its floor and is refused, while 1e2 is read as 100.
        // The range check comes before the cast to int. With no number at all, count keeps its
        // default of 1.
        if (!n || *n < 1 || *n > kMaxBackspaces || *n != std::floor(*n)) {
          return fail("backspace takes a whole count from 1 to 1000");
        }
        cmd.count = static_cast<int>(*n);
      }
    } else if (verb == "back" || verb == "dump" || verb == "quit" || verb == "enter") {
      cmd.kind = verb == "back"    ? ScriptCommand::Kind::Back
                 : verb == "dump"  ? ScriptCommand::Kind::Dump
                 : verb == "enter" ? ScriptCommand::Kind::Enter
                                   : ScriptCommand::Kind::Quit;
      if (!words->empty()) return fail(std::string(verb) + " takes nothing after it");
    } else {
      return fail("unknown command \"" + std::string(verb) + "\"");
    }
    script.commands.push_back(std::move(cmd));
    if (newline == std::string_view::npos) break;
  }
  return script;
}

Script loadScript(const std::filesystem::path& file) {
  // Failures to read the file carry the file's path instead of a line number.
  auto refuse = [&](const std::string& why) {
    Script script;
    script.error = "cannot read script " + file.string() + why;
    return script;
  };
  // A folder opens like a file here and reads as an empty script.
  std::error_code ec;
  // The error_code overload does not throw. If the check itself fails it returns false, and
  // opening the file decides.
  if (std::filesystem::is_directory(file, ec)) return refuse(": it is a folder");
  // Binary mode hands over the bytes unchanged; the '\r' of a CRLF file is taken off later by
  // trim.
  std::ifstream in(file, std::ios::binary);
  if (!in) return refuse("");
  std::ostringstream text;
  // An empty file is an empty script: streaming nothing is not an error.
  if (in.peek() != std::ifstream::traits_type::eof()) text << in.rdbuf();
  if (in.bad()) return refuse(": read error");
  return parseScript(text.str());
}

}  // namespace kalvor::app
