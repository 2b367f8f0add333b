#pragma once

// Small tools every subsystem uses: Persian dates and PNG files. The calendar
// and picture work is the engine's; these add the game's names and its log lines.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/clock.h"
#include "engine/image.h"
#include "engine/json_record.h"

namespace kalvor {

class HandyTools {
 public:
  // "{year}/{month}/{day}" of that moment in the Solar Hijri calendar (UTC),
  // without leading zeros.
  static std::string GetPersianDate(engine::WallTime date);

  // A server's Persian date ("1402/07/15": slashes dropped, then year = first
  // 4 characters, month = next 2, day = next 2) at a time ("10:00:00"; 23:59:59
  // when empty), as a moment. A text that is no such date or time gives an
  // error value (and a log line), never a guess.
  static engine::Parsed<engine::WallTime> PersianDateToGlobal(std::string_view dateText,
                                                              std::string_view timeText);

  // The picture of a PNG file; nothing when it is missing or does not decode.
  static std::optional<engine::Image> LoadImage(const std::filesystem::path& path);
  // Creates the folder when needed and writes the picture as PNG; false on failure.
  static bool SaveImage(const engine::Image& image, const std::filesystem::path& path);

  // The part after the last "/" (the whole text when it has none).
  static std::string GetNameOfFileFromURL(std::string_view text);
};

}  // namespace kalvor
