#include "engine/image.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/files.h"
#include "engine/log.h"
#include "temp_dir.h"

namespace kalvor::engine {
namespace {

Image gradient(int w, int h) {
  Image img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      auto* p = &img.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1));
      p[2] = static_cast<std::uint8_t>((x + y) & 0xFF);
      p[3] = static_cast<std::uint8_t>(x % 2 ? 255 : 128);  // alpha survives too
    }
  }
  return img;
}

TEST(Png, SaveCreatesTheFolderAndLoadGivesTheSamePixels) {
  test_support::TempDir dir;
  const Image img = gradient(37, 21);
  const auto file = dir / "EventsPic" / "nested" / "123.png";
  ASSERT_TRUE(savePng(img, file));
  const auto back = loadPng(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 37);
  EXPECT_EQ(back->height, 21);
  EXPECT_TRUE(back->rgba == img.rgba);

  const auto bytes = encodePng(img);
  ASSERT_TRUE(bytes);
  const auto decoded = decodePng(*bytes);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->rgba == img.rgba);
}

TEST(Png, SaveReplacesAnOlderPicture) {
  test_support::TempDir dir;
  ASSERT_TRUE(savePng(gradient(4, 4), dir / "a.png"));
  ASSERT_TRUE(savePng(gradient(2, 3), dir / "a.png"));
  EXPECT_EQ(loadPng(dir / "a.png")->height, 3);
}

TEST(Png, MissingOrUndecodableFilesGiveNothingAndALogLine) {
  test_support::TempDir dir;
  std::ofstream(dir / "junk.png") << "not a png at all";
  auto truncated = encodePng(gradient(16, 16)).value();
  truncated.resize(truncated.size() / 2);
  std::ofstream(dir / "half.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(truncated.data()),
             static_cast<std::streamsize>(truncated.size()));

  for (const char* name : {"missing.png", "junk.png", "half.png"}) {
    log::Capture capture;
    EXPECT_FALSE(loadPng(dir / name)) << name;
    EXPECT_TRUE(capture.contains("image:")) << name;
  }
  EXPECT_FALSE(decodePng({}));
}

TEST(Png, MalformedPicturesAreNotSaved) {
  test_support::TempDir dir;
  Image wrongSize{4, 4, std::vector<std::uint8_t>(10)};
  EXPECT_FALSE(savePng(wrongSize, dir / "x.png"));
  EXPECT_FALSE(savePng(Image{}, dir / "y.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));

  std::ofstream(dir / "file") << "x";
  log::Capture capture;
  EXPECT_FALSE(savePng(gradient(2, 2), dir / "file" / "z.png"));
  EXPECT_TRUE(capture.contains("cannot save"));
}

}  // namespace
}  // namespace kalvor::engine
