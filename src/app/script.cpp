#include "app/script.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kalvor::app {

namespace {

constexpr double kMaxWaitSeconds = 24 * 3600;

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
      if (close == std::string_view::npos) return std::nullopt;
      word = std::string(s.substr(i + 1, close - i - 1));
      i = close + 1;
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
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
    rest = rest.substr(1, rest.size() - 2);
  }
  return std::string(rest);
}

}  // namespace

bool isSafeShotName(std::string_view name) {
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
    case ScriptCommand::Kind::Back:
      return "back";
    case ScriptCommand::Kind::Shot:
      return "shot";
    case ScriptCommand::Kind::Dump:
      return "dump";
    case ScriptCommand::Kind::Quit:
      return "quit";
  }
  return "?";
}

Script parseScript(std::string_view text) {
  Script script;
  int lineNumber = 0;
  std::size_t pos = 0;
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

    auto fail = [&](const std::string& why) {
      script.commands.clear();
      script.error =
          "line " + std::to_string(lineNumber) + ": " + why + " (\"" + std::string(line) + "\")";
      return script;
    };

    const auto space = line.find_first_of(" \t");
    const std::string_view verb = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? "" : line.substr(space + 1);
    const auto words = splitWords(rest);
    if (!words) return fail("unclosed or misplaced quote");

    ScriptCommand cmd;
    cmd.line = lineNumber;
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
    } else if (verb == "back" || verb == "dump" || verb == "quit") {
      cmd.kind = verb == "back"   ? ScriptCommand::Kind::Back
                 : verb == "dump" ? ScriptCommand::Kind::Dump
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
  auto refuse = [&](const std::string& why) {
    Script script;
    script.error = "cannot read script " + file.string() + why;
    return script;
  };
  // A folder opens like a file here and reads as an empty script.
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return refuse(": it is a folder");
  std::ifstream in(file, std::ios::binary);
  if (!in) return refuse("");
  std::ostringstream text;
  // An empty file is an empty script: streaming nothing is not an error.
  if (in.peek() != std::ifstream::traits_type::eof()) text << in.rdbuf();
  if (in.bad()) return refuse(": read error");
  return parseScript(text.str());
}

}  // namespace kalvor::app
