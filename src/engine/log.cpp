#include "engine/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "engine/ascii.h"
#include "engine/files.h"
#include "engine/utf8.h"

namespace kalvor::engine::log {

namespace {

// Request and reply bodies make the log grow by every sync: past the limit the
// file moves to <file>.1, so the log never fills the disk the prefs store needs.
constexpr std::size_t kDefaultFileLimit = 8u << 20;

struct State {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::filesystem::path path;
  std::size_t size = 0;
  std::size_t limit = kDefaultFileLimit;
  bool echo = true;
  std::vector<Capture*> captures;
};

State& state() {
  static State s;
  return s;
}

// ---- masking ---------------------------------------------------------------

constexpr std::string_view kMask = "***";

bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

bool iendsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && iequals(s.substr(s.size() - suffix.size()), suffix);
}

enum class KeyKind {
  None,
  Loose,   // "access", "refresh": common words, so only as a quoted key or before '='
  Strict,  // passwords and tokens: also as "name: value"
  Header,  // Authorization: the value runs to the end of the line
};

KeyKind classify(std::string_view word) {
  if (iequals(word, "authorization")) return KeyKind::Header;
  if (iequals(word, "access") || iequals(word, "refresh")) return KeyKind::Loose;
  // A recovery's confirm code becomes the account's password; a reward's allocation key
  // lets its holder be answered the allocation again.
  if (iendsWith(word, "password") || iequals(word, "passwd") || iequals(word, "token") ||
      iendsWith(word, "_token") || iendsWith(word, "-token") || iequals(word, "confirm_code") ||
      iequals(word, "allocation_key")) {
    return KeyKind::Strict;
  }
  return KeyKind::None;
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::size_t skipSpaces(std::string_view t, std::size_t p) {
  while (p < t.size() && isSpace(t[p])) ++p;
  return p;
}

// Pretty-printed JSON may break the line between a key and its value.
std::size_t skipJsonSpaces(std::string_view t, std::size_t p) {
  while (p < t.size() && (isSpace(t[p]) || t[p] == '\r' || t[p] == '\n')) ++p;
  return p;
}

std::size_t countBackslashesBefore(std::string_view t, std::size_t p, std::size_t floor) {
  std::size_t n = 0;
  while (p > floor && t[p - 1] == '\\') {
    --p;
    ++n;
  }
  return n;
}

// A quote opened at escape level `k` (0 for plain JSON, 1 for JSON inside a JSON
// string, 3 one level deeper...) is closed by a quote preceded by n backslashes
// with n mod 2(k+1) == k. Returns the index of the closing quote, or npos.
std::size_t findClosingQuote(std::string_view t, std::size_t from, char quote, std::size_t k) {
  for (std::size_t r = from; r < t.size(); ++r) {
    if (t[r] != quote) continue;
    const std::size_t n = countBackslashesBefore(t, r, from);
    if (n % (2 * (k + 1)) == k) return r - k;  // the close starts at its backslashes
  }
  return std::string_view::npos;
}

bool isFormStop(char c) {
  return isSpace(c) || c == '&' || c == '"' || c == '\'' || c == '<' || c == '>' || c == ',' ||
         c == ';' || c == '\\' || c == '\r' || c == '\n';
}

bool isJsonScalarStop(char c) {
  return isSpace(c) || c == ',' || c == '}' || c == ']' || c == '\\' || c == '\r' || c == '\n' ||
         c == '"';
}

bool isBearerChar(char c) {
  return isWordChar(c) || c == '.' || c == '~' || c == '+' || c == '/' || c == '=';
}

// Masks a value starting at `p` (a quoted string of any escape level, or a bare
// token). Appends the kept text and the mask to `out`; returns the index after
// the value, or npos when there is nothing to mask.
std::size_t maskValue(std::string_view t, std::size_t p, bool (*isStop)(char), std::string& out) {
  std::size_t k = 0;
  while (p + k < t.size() && t[p + k] == '\\') ++k;
  if (p + k < t.size() && (t[p + k] == '"' || t[p + k] == '\'')) {
    const char quote = t[p + k];
    const std::size_t open = p + k + 1;
    out.append(t.substr(p, open - p));
    out.append(kMask);
    const std::size_t close = findClosingQuote(t, open, quote, k);
    if (close == std::string_view::npos) return t.size();  // unterminated: hide the rest
    return close;  // the closing quote is copied as ordinary text
  }
  if (k > 0) return std::string_view::npos;
  std::size_t e = p;
  while (e < t.size() && !isStop(t[e])) ++e;
  if (e == p) return std::string_view::npos;
  const std::string_view value = t.substr(p, e - p);
  if (value == "null" || value[0] == '{' || value[0] == '[') return std::string_view::npos;
  out.append(kMask);
  return e;
}

// The key word spans [b, e). On success appends everything from e up to the
// masked value and returns where copying resumes; npos leaves `out` as it was.
std::size_t maskAfterKey(std::string_view t, std::size_t b, std::size_t e, KeyKind kind,
                         std::string& out) {
  const std::size_t mark = out.size();
  auto fail = [&] {
    out.resize(mark);
    return std::string_view::npos;
  };

  // Quoted key: "password" or \"password\" (JSON inside a JSON string) or 'password'.
  if (b > 0 && (t[b - 1] == '"' || t[b - 1] == '\'')) {
    const char quote = t[b - 1];
    const std::size_t k = countBackslashesBefore(t, b - 1, 0);
    std::size_t p = e;
    while (p < t.size() && p - e < k && t[p] == '\\') ++p;
    if (p - e == k && p < t.size() && t[p] == quote) {
      p = skipJsonSpaces(t, p + 1);
      if (p >= t.size() || (t[p] != ':' && t[p] != '=')) return fail();
      p = skipJsonSpaces(t, p + 1);
      out.append(t.substr(e, p - e));
      const std::size_t end = maskValue(t, p, isJsonScalarStop, out);
      if (end == std::string_view::npos) return fail();
      return end;
    }
    // Not a key of its own: a quoted text that starts with the word ("Authorization: ...").
  }

  std::size_t p = skipSpaces(t, e);
  if (p >= t.size()) return fail();
  const bool assigned = t[p] == '=';
  if (!assigned && (t[p] != ':' || kind == KeyKind::Loose)) return fail();
  p = skipSpaces(t, p + 1);
  out.append(t.substr(e, p - e));
  if (kind == KeyKind::Header) {
    // "Bearer abc" holds a space: the value runs to the end of the line (or of the field).
    std::size_t end = p;
    while (end < t.size() && t[end] != '\r' && t[end] != '\n' && t[end] != '"' && t[end] != '\\' &&
           !(assigned && t[end] == '&')) {
      ++end;
    }
    if (end == p) return fail();
    out.append(kMask);
    return end;
  }
  const std::size_t end = maskValue(t, p, isFormStop, out);
  if (end == std::string_view::npos) return fail();
  return end;
}

// A JSON Web Token: three base64url parts, the first an encoded JSON object.
std::size_t jwtEnd(std::string_view t, std::size_t b) {
  if (t.substr(b, 3) != "eyJ") return std::string_view::npos;
  std::size_t p = b;
  int dots = 0;
  while (p < t.size()) {
    const char c = t[p];
    if (c == '.') {
      ++dots;
    } else if (!isWordChar(c)) {
      break;
    }
    ++p;
  }
  return dots == 2 && p - b > 20 ? p : std::string_view::npos;
}

// ---- one record, one line ----------------------------------------------------

// Line breaks and control characters become visible escapes, so that one call
// is one line of the file and nothing written can forge another record.
std::string oneLine(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Bytes that are not UTF-8 become U+FFFD, so the file stays readable text.
  const std::string repaired = utf8::isValid(text) ? std::string() : utf8::join(utf8::split(text));
  const std::string_view t = repaired.empty() ? text : std::string_view(repaired);
  std::string out;
  out.reserve(t.size() + 8);
  for (const char ch : t) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t' || (c >= 0x20 && c != 0x7F)) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

// Owner-only: the log is for the developers of this device, not its other users.
bool openFile(State& s) {
  const int fd = ::open(s.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) s.file = ::fdopen(fd, "a");
  if (!s.file) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  struct stat st {};
  s.size = ::fstat(fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
  return true;
}

// Called with the mutex held.
bool rotateIfFull(State& s) {
  if (!s.file || s.size < s.limit) return true;
  std::fclose(s.file);
  s.file = nullptr;
  std::filesystem::path older = s.path;
  older += ".1";
  std::error_code ec;
  std::filesystem::rename(s.path, older, ec);
  return !ec && openFile(s);
}

}  // namespace

std::string maskSecrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    if (!isWordChar(text[i]) || (i > 0 && isWordChar(text[i - 1]))) {
      out += text[i++];
      continue;
    }
    std::size_t j = i;
    while (j < n && isWordChar(text[j])) ++j;
    const std::string_view word = text.substr(i, j - i);

    if (const std::size_t end = jwtEnd(text, i); end != std::string_view::npos) {
      out.append(kMask);
      i = end;
      continue;
    }
    if (iequals(word, "bearer") && j < n && isSpace(text[j])) {
      const std::size_t p = skipSpaces(text, j);
      std::size_t e = p;
      while (e < n && isBearerChar(text[e])) ++e;
      if (e > p) {
        out.append(text.substr(i, p - i));
        out.append(kMask);
        i = e;
        continue;
      }
    }
    if (const KeyKind kind = classify(word); kind != KeyKind::None) {
      out.append(word);
      const std::size_t resume = maskAfterKey(text, i, j, kind, out);
      i = resume == std::string_view::npos ? j : resume;
      continue;
    }
    out.append(word);
    i = j;
  }
  return out;
}

void write(std::string_view text) {
  const std::string line = oneLine(maskSecrets(text));
  State& s = state();
  std::lock_guard lock(s.mutex);
  for (Capture* c : s.captures) c->lines_.push_back(line);
  if (s.echo) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (s.file) {
    const std::string stamped = timestamp() + " " + line + "\n";
    std::fwrite(stamped.data(), 1, stamped.size(), s.file);
    std::fflush(s.file);
    s.size += stamped.size();
    if (!rotateIfFull(s) && s.echo) {
      std::fputs("log: cannot start a new log file; the file log is closed\n", stderr);
    }
  }
}

void setFile(const std::filesystem::path& path) {
  State& s = state();
  std::string problem;
  {
    std::lock_guard lock(s.mutex);
    if (s.file) {
      std::fclose(s.file);
      s.file = nullptr;
    }
    if (path.empty()) return;
    std::string error;
    s.path = path;
    if (!files::ensureDir(path.parent_path(), &error)) {
      problem = "log: " + error;
    } else if (!openFile(s) || !rotateIfFull(s)) {
      problem = "log: cannot open " + path.string();
    }
  }
  if (!problem.empty()) write(problem);
}

void setFileLimit(std::size_t bytes) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.limit = bytes > 0 ? bytes : kDefaultFileLimit;
}

void setEchoToStderr(bool on) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.echo = on;
}

Capture::Capture() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.captures.push_back(this);
}

Capture::~Capture() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  std::erase(s.captures, this);
}

bool Capture::contains(std::string_view fragment) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

}  // namespace kalvor::engine::log
