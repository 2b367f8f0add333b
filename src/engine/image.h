#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace kalvor::engine {

// A decoded picture: 8-bit RGBA, rows top to bottom.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

// Nothing when the file is missing or does not decode (the reason is logged).
std::optional<Image> loadPng(const std::filesystem::path& file);
std::optional<Image> decodePng(const std::vector<std::uint8_t>& bytes);
// Small files, or files made fast (larger, the same pixels) for pictures
// written often and only looked at, like screenshots.
enum class PngPacking { Small, Fast };

// The PNG file bytes of a picture; nothing (and a log line) for a malformed picture.
std::optional<std::vector<std::uint8_t>> encodePng(const Image& image,
                                                   PngPacking packing = PngPacking::Small);
// Creates the folder when needed; false (and a log line) on failure.
bool savePng(const Image& image, const std::filesystem::path& file,
             PngPacking packing = PngPacking::Small);

}  // namespace kalvor::engine
