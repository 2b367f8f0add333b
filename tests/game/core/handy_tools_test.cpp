/*
 * Checks date conversion between Persian calendar text and engine wall time, file names taken from
 * URLs, and saving and loading a picture. The date tests turn the parsed time into civil fields so
 * the expected moment can be read directly, and they check that a refused text leaves both an
 * error and a log line. The picture test works in a temporary folder of its own and removes it at
 * the end.
 */
#include "game/core/handy_tools.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/log.h"
#include "engine/persian_calendar.h"

namespace kalvor {
namespace {

// Dereferences the result without a check, so a caller must first assert that parsing succeeded.
engine::CivilDateTime civil(const engine::Parsed<engine::WallTime>& t) {
  return engine::toCivil(*t);
}

TEST(HandyToolsDates, PersianDateAndTimeBecomeTheGregorianMoment) {
  const auto t = HandyTools::PersianDateToGlobal("1402/07/15", "10:00:00");
  ASSERT_TRUE(t) << t.error;
  EXPECT_EQ(civil(t), (engine::CivilDateTime{2023, 10, 7, 10, 0, 0}));
}

TEST(HandyToolsDates, EmptyTimeMeansTheLastSecondOfTheDay) {
  const auto t = HandyTools::PersianDateToGlobal("1402/07/15", "");
  ASSERT_TRUE(t) << t.error;
  EXPECT_EQ(civil(t), (engine::CivilDateTime{2023, 10, 7, 23, 59, 59}));
}

TEST(HandyToolsDates, GetPersianDateRoundTripsWithoutLeadingZeros) {
  const auto t = HandyTools::PersianDateToGlobal("1403/01/02", "08:30:00");
  ASSERT_TRUE(t) << t.error;
  EXPECT_EQ(HandyTools::GetPersianDate(*t), "1403/1/2");
  // The eight-digit form without slashes has to give the same moment as the slashed form.
  const auto back = HandyTools::PersianDateToGlobal("14030102", "08:30:00");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *t);
  EXPECT_EQ(HandyTools::GetPersianDate(engine::toWallTime({2023, 10, 7, 12, 0, 0}).value.value()),
            "1402/7/15");
}

TEST(HandyToolsDates, BadTextsGiveAnErrorAndALogLine) {
  const struct {
    const char* date;
    const char* time;
  } cases[] = {
      {"1402/07", "10:00:00"},     // too short
      {"14o2/07/15", "10:00:00"},  // not digits
      {"1402/13/01", "10:00:00"},  // month 13
      {"", ""},
      {"1402/07/15", "10:00"},  // time without seconds
      {"1402/07/15", "aa:bb:cc"},
  };
  for (const auto& c : cases) {
    // A fresh capture for each row keeps a log line from an earlier row from satisfying this one's
    // check.
    engine::log::Capture log;
    const auto t = HandyTools::PersianDateToGlobal(c.date, c.time);
    EXPECT_FALSE(t) << c.date << " " << c.time;
    EXPECT_FALSE(t.error.empty());
    EXPECT_TRUE(log.contains("HandyTools.PersianDateToGlobal")) << c.date;
  }
}

TEST(HandyToolsFiles, NameOfFileIsThePartAfterTheLastSlash) {
  const struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"http://host:7000/api/files/12345.png", "12345.png"},
      {"EventsPic/77", "77"},
      {"plain", "plain"},
      {"ends/with/", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HandyTools::GetNameOfFileFromURL(c.url), c.name) << c.url;
}

TEST(HandyToolsFiles, SavedPictureLoadsBackAndMissingFilesGiveNothing) {
  // The clock count in the name keeps a run from finding files left by an earlier one.
  const auto dir =
      std::filesystem::temp_directory_path() /
      ("kalvor-handy-tools-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  engine::Image image;
  image.width = 2;
  image.height = 1;
  // Two pixels of four bytes each, 2 * 1 * 4 = 8 in all. The second has alpha 128, so the
  // comparison after loading also shows that partial transparency survives the file.
  image.rgba = {255, 0, 0, 255, 0, 0, 255, 128};
  const auto file = dir / "AssetsPic" / "42.png";
  ASSERT_TRUE(HandyTools::SaveImage(image, file));  // makes the folder
  const auto loaded = HandyTools::LoadImage(file);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->width, 2);
  EXPECT_EQ(loaded->height, 1);
  EXPECT_EQ(loaded->rgba, image.rgba);
  EXPECT_FALSE(HandyTools::LoadImage(dir / "missing.png"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kalvor
