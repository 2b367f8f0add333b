#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kalvor::engine::log {

// The developers' debug log: stderr and, once a data directory is known,
// <data dir>/debug.log. Every line passes through maskSecrets first.
void write(std::string_view text);

// Opens (appending) the log file; an empty path closes it.
void setFile(const std::filesystem::path& path);
// Past `bytes` (8 MiB by default; 0 restores it) the log file becomes <file>.1,
// replacing the older one, and a new file starts.
void setFileLimit(std::size_t bytes);
// Turns the stderr copy on or off (tests keep it on; benchmarks turn it off).
void setEchoToStderr(bool on);

// Replaces the values of "password" fields, access and refresh tokens, allocation keys and
// the Authorization header with "***", in JSON, form and header shapes alike.
std::string maskSecrets(std::string_view text);

// Collects every line written while it lives (lines are the masked form).
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(std::string_view fragment) const;
  void clear() { lines_.clear(); }

 private:
  friend void write(std::string_view text);
  std::vector<std::string> lines_;
};

}  // namespace kalvor::engine::log
