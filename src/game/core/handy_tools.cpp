/*
 * Thin wrappers over the engine's calendar and PNG functions, plus one piece of text cutting. They
 * hold no state.
 */
#include "game/core/handy_tools.h"

#include "engine/persian_calendar.h"
#include "game/core/handy_logger.h"

namespace kalvor {

std::string HandyTools::GetPersianDate(engine::WallTime date) {
  return engine::persianDateText(date);
}

engine::Parsed<engine::WallTime> HandyTools::PersianDateToGlobal(std::string_view dateText,
                                                                 std::string_view timeText) {
  auto result = engine::persianDateTimeFromTexts(dateText, timeText);
  // A failure is only logged here; the caller still gets the error value and has to test it.
  if (!result) {
    HandyLogger::Reference().Log("HandyTools.PersianDateToGlobal: " + result.error);
  }
  return result;
}

std::optional<engine::Image> HandyTools::LoadImage(const std::filesystem::path& path) {
  return engine::loadPng(path);
}

bool HandyTools::SaveImage(const engine::Image& image, const std::filesystem::path& path) {
  return engine::savePng(image, path);
}

std::string HandyTools::GetNameOfFileFromURL(std::string_view text) {
  const std::size_t slash = text.rfind('/');
  // "a/b/pic.png" gives "pic.png"; a text ending in "/" gives an empty name.
  return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

}  // namespace kalvor
