#include "engine/image.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <fstream>
#include <random>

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

// ---- files of every shape a server or an editor may hand us -------------------------

struct PngShape {
  const char* name;
  int width;
  int height;
  int bitDepth;
  int colourType;
  bool interlaced;
};
[[maybe_unused]] void PrintTo(const PngShape& c, std::ostream* os) { *os << c.name; }

constexpr png_color kPalette[] = {{10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
constexpr png_byte kPaletteAlpha[] = {0, 128, 255, 255};

int channelsOf(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGBA:
      return 4;
    case PNG_COLOR_TYPE_GA:
      return 2;
    default:
      return 1;
  }
}

// The stored sample of one channel; 16-bit samples are v * 257, so 8 bits read v.
int sampleOf(const PngShape& c, int x, int y, int channel) {
  const int levels = c.colourType == PNG_COLOR_TYPE_PALETTE ? 4
                     : c.bitDepth == 16                     ? 256
                                                            : 1 << c.bitDepth;
  return (x * 3 + y * 5 + channel * 50) % levels;
}

// Written with libpng's full interface, without any gamma chunk, as most tools do.
std::vector<std::uint8_t> writeShape(const PngShape& c) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write " << c.name;
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, c.width, c.height, c.bitDepth, c.colourType,
               c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, kPalette, 4);
    png_set_tRNS(png, info, kPaletteAlpha, 4, nullptr);
  }
  png_write_info(png, info);
  const int channels = channelsOf(c.colourType);
  const std::size_t rowBytes = (static_cast<std::size_t>(c.width) * channels * c.bitDepth + 7) / 8;
  std::vector<std::vector<png_byte>> rows(c.height, std::vector<png_byte>(rowBytes));
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      for (int ch = 0; ch < channels; ++ch) {
        const int v = sampleOf(c, x, y, ch);
        const std::size_t bit = static_cast<std::size_t>(x * channels + ch) * c.bitDepth;
        if (c.bitDepth == 16) {
          rows[y][bit / 8] = static_cast<png_byte>(v);
          rows[y][bit / 8 + 1] = static_cast<png_byte>(v);
        } else {
          rows[y][bit / 8] |= static_cast<png_byte>(v << (8 - c.bitDepth - bit % 8));
        }
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(r.data());
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// What one pixel must read as, in 8-bit RGBA.
std::array<int, 4> expectedPixel(const PngShape& c, int x, int y) {
  const auto level = [&](int ch) {
    const int v = sampleOf(c, x, y, ch);
    return c.bitDepth >= 8 ? v : v * 255 / ((1 << c.bitDepth) - 1);
  };
  switch (c.colourType) {
    case PNG_COLOR_TYPE_PALETTE: {
      const int i = sampleOf(c, x, y, 0);
      return {kPalette[i].red, kPalette[i].green, kPalette[i].blue, kPaletteAlpha[i]};
    }
    case PNG_COLOR_TYPE_GRAY:
      return {level(0), level(0), level(0), 255};
    case PNG_COLOR_TYPE_GA:
      return {level(0), level(0), level(0), level(1)};
    case PNG_COLOR_TYPE_RGB:
      return {level(0), level(1), level(2), 255};
    default:
      return {level(0), level(1), level(2), level(3)};
  }
}

class PngShapes : public ::testing::TestWithParam<PngShape> {};

TEST_P(PngShapes, DecodeToTheSameRgbaPixels) {
  const PngShape& c = GetParam();
  const auto file = writeShape(c);
  ASSERT_FALSE(file.empty());
  const auto image = decodePng(file);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, c.width);
  ASSERT_EQ(image->height, c.height);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const auto* p = &image->rgba[(static_cast<std::size_t>(y) * c.width + x) * 4];
      const std::array<int, 4> got{p[0], p[1], p[2], p[3]};
      ASSERT_EQ(got, expectedPixel(c, x, y)) << "pixel " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PngShapes,
    ::testing::Values(PngShape{"Grey16", 3, 2, 16, PNG_COLOR_TYPE_GRAY, false},
                      PngShape{"Rgb16", 5, 3, 16, PNG_COLOR_TYPE_RGB, false},
                      PngShape{"Rgba16Interlaced", 9, 7, 16, PNG_COLOR_TYPE_RGBA, true},
                      PngShape{"Rgba16", 9, 7, 16, PNG_COLOR_TYPE_RGBA, false},
                      PngShape{"Rgb16Interlaced", 8, 8, 16, PNG_COLOR_TYPE_RGB, true},
                      PngShape{"GreyAlpha16Interlaced", 9, 7, 16, PNG_COLOR_TYPE_GA, true},
                      PngShape{"Rgba8Interlaced", 9, 7, 8, PNG_COLOR_TYPE_RGBA, true},
                      PngShape{"Grey1OddWidth", 9, 3, 1, PNG_COLOR_TYPE_GRAY, false},
                      PngShape{"Grey4Interlaced", 7, 9, 4, PNG_COLOR_TYPE_GRAY, true},
                      PngShape{"GreyAlpha8", 4, 4, 8, PNG_COLOR_TYPE_GA, false},
                      PngShape{"Palette2BitWithAlpha", 5, 5, 2, PNG_COLOR_TYPE_PALETTE, true},
                      PngShape{"Palette8WithAlpha", 3, 1, 8, PNG_COLOR_TYPE_PALETTE, false},
                      PngShape{"Rgb8Interlaced1x1", 1, 1, 8, PNG_COLOR_TYPE_RGB, true},
                      PngShape{"Rgba8Interlaced17x1", 17, 1, 8, PNG_COLOR_TYPE_RGBA, true},
                      PngShape{"Rgba8Column1x40", 1, 40, 8, PNG_COLOR_TYPE_RGBA, false}),
    [](const auto& info) { return std::string(info.param.name); });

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

// Both packings, on a smooth picture and on noise that does not compress (the
// encoder's buffer is sized for the worst case up front), give back every pixel.
TEST(Png, EveryPackingGivesBackTheSamePixels) {
  Image noise{67, 45, {}};
  std::mt19937 random(7);
  for (int i = 0; i < noise.width * noise.height * 4; ++i)
    noise.rgba.push_back(static_cast<std::uint8_t>(random() & 0xff));
  for (const PngPacking packing : {PngPacking::Small, PngPacking::Fast}) {
    for (const Image& img : {gradient(300, 200), noise}) {
      const auto bytes = encodePng(img, packing);
      ASSERT_TRUE(bytes);
      const auto decoded = decodePng(*bytes);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->width, img.width);
      EXPECT_TRUE(decoded->rgba == img.rgba) << img.width << "x" << img.height;
    }
  }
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

  // Cut inside the signature, the header, the first data chunk and the last one.
  const auto whole = writeShape({"Cut", 64, 64, 8, PNG_COLOR_TYPE_RGBA, true});
  for (const std::size_t cut : {std::size_t{4}, std::size_t{8}, std::size_t{20}, std::size_t{40},
                                whole.size() / 2, whole.size() - 30}) {
    log::Capture capture;
    EXPECT_FALSE(decodePng(std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut))) << cut;
    EXPECT_TRUE(capture.contains("image:")) << cut;
  }
  // A header asking for more than any screen needs is refused before the pixels.
  EXPECT_FALSE(decodePng(writeShape({"Wide", 16385, 1, 1, PNG_COLOR_TYPE_GRAY, false})));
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
