#include "engine/image.h"

#include <png.h>

#include <cstring>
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

std::optional<Image> decodePng(const std::vector<std::uint8_t>& bytes) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    log::write(std::string("image: not a PNG picture (") + png.message + ")");
    png_image_free(&png);
    return std::nullopt;
  }
  if (png.width == 0 || png.height == 0 || png.width > kMaxSide || png.height > kMaxSide ||
      static_cast<std::size_t>(png.width) * png.height > kMaxPixels) {
    log::write("image: picture of " + std::to_string(png.width) + "x" + std::to_string(png.height) +
               " refused (too large)");
    png_image_free(&png);
    return std::nullopt;
  }
  png.format = PNG_FORMAT_RGBA;
  Image image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
    log::write(std::string("image: PNG picture does not decode (") + png.message + ")");
    png_image_free(&png);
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

std::optional<std::vector<std::uint8_t>> encodePng(const Image& image) {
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
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(png, size, 0, image.rgba.data(), 0, nullptr)) {
    log::write(std::string("image: PNG encoding failed (") + png.message + ")");
    png_image_free(&png);
    return std::nullopt;
  }
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
    log::write(std::string("image: PNG encoding failed (") + png.message + ")");
    png_image_free(&png);
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

bool savePng(const Image& image, const std::filesystem::path& file) {
  const auto bytes = encodePng(image);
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
