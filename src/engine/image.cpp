#include "engine/image.h"

#include <png.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/files.h"
#include "engine/log.h"

namespace kalvor::engine {

namespace {

// Pictures come from the server and from disk: refuse sizes no screen needs
// before allocating for them.
constexpr png_uint_32 kMaxSide = 16384;
constexpr std::size_t kMaxPixels = 64u * 1024u * 1024u;

bool shapeOk(const Image& image) {
  return image.width > 0 && image.height > 0 && static_cast<png_uint_32>(image.width) <= kMaxSide &&
         static_cast<png_uint_32>(image.height) <= kMaxSide &&
         image.rgba.size() == static_cast<std::size_t>(image.width) * image.height * 4;
}

}  // namespace

namespace {

struct PngSource {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};

void readFromSource(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->bytes->size() - source->at) png_error(png, "the file ends early");
  std::memcpy(out, source->bytes->data() + source->at, count);
  source->at += count;
}

[[noreturn]] void failDecode(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message ? message : "unknown error";
  png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Every colour type and depth becomes 8-bit RGBA, samples kept as stored (no
// gamma step). The simplified reader is not used: it scrambles the rows of
// interlaced 16-bit files. Nothing with a destructor lives in this frame, so the
// long jump out of libpng skips none.
bool readRgba(png_structp png, png_infop info, PngSource& source, Image& image,
              std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &source, readFromSource);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colourType = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
  if (static_cast<std::size_t>(width) * height > kMaxPixels) png_error(png, "too many pixels");

  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (transparentColour) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_scale_16(png);
  if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !transparentColour) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) {
    png_error(png, "unexpected row layout");
  }

  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    rows[y] = image.rgba.data() + static_cast<std::size_t>(y) * width * 4;
  }
  // The pixels are all read here; a missing end chunk after them costs nothing.
  png_read_image(png, rows.data());
  return true;
}

}  // namespace

std::optional<Image> decodePng(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    log::write("image: not a PNG picture");
    return std::nullopt;
  }
  std::string why;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &why, failDecode, ignoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    log::write("image: out of memory for a PNG picture");
    return std::nullopt;
  }
  PngSource source{&bytes};
  Image image;
  std::vector<png_bytep> rows;
  const bool ok = readRgba(png, info, source, image, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) {
    log::write("image: PNG picture does not decode (" + why + ")");
    return std::nullopt;
  }
  return image;
}

std::optional<Image> loadPng(const std::filesystem::path& file) {
  std::string error;
  const auto bytes = files::readAll(file, &error);
  if (!bytes) {
    log::write("image: " + error);
    return std::nullopt;
  }
  auto image = decodePng(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
  if (!image) log::write("image: " + file.string() + " gives no picture");
  return image;
}

std::optional<std::vector<std::uint8_t>> encodePng(const Image& image, PngPacking packing) {
  if (!shapeOk(image)) {
    log::write("image: cannot encode a picture of " + std::to_string(image.width) + "x" +
               std::to_string(image.height) + " with " + std::to_string(image.rgba.size()) +
               " bytes");
    return std::nullopt;
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  if (packing == PngPacking::Fast) png.flags = PNG_IMAGE_FLAG_FAST;
  // Room for the worst case, so the picture is compressed once, not sized first.
  // Left uninitialised: only what the encoder writes is touched, then copied out.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
  const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[size]);
  if (!png_image_write_to_memory(&png, buffer.get(), &size, 0, image.rgba.data(), 0, nullptr)) {
    log::write(std::string("image: PNG encoding failed (") + png.message + ")");
    png_image_free(&png);
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(buffer.get(), buffer.get() + size);
}

bool savePng(const Image& image, const std::filesystem::path& file, PngPacking packing) {
  const auto bytes = encodePng(image, packing);
  if (!bytes) return false;
  std::string error;
  // Through a temporary file, so a cached picture is never left half written.
  const auto result = files::writeAtomic(
      file, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), 0644,
      files::IfExists::Replace, &error);
  if (result != files::WriteResult::Written) {
    log::write("image: cannot save " + file.string() + ": " + error);
    return false;
  }
  return true;
}

}  // namespace kalvor::engine
