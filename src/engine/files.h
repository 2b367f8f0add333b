#pragma once

// Small file helpers shared by the engine's stores: whole-file reads and
// crash-safe writes (temporary file, fsync, rename or link, fsync of the folder).

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kalvor::engine::files {

// The whole file, or nothing (with the reason in `error`).
std::optional<std::string> readAll(const std::filesystem::path& file, std::string* error = nullptr);

// Creates the folder and its parents when missing.
bool ensureDir(const std::filesystem::path& dir, std::string* error = nullptr);
// The same, then limits the folder to its owner (0700).
bool ensurePrivateDir(const std::filesystem::path& dir, std::string* error = nullptr);

enum class WriteResult { Written, AlreadyExists, Failed };
enum class IfExists { Replace, Keep };

// Writes `bytes` so that a crash leaves either the old file or the new one whole.
// With IfExists::Keep an existing file is never touched (AlreadyExists).
WriteResult writeAtomic(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                        IfExists ifExists, std::string* error = nullptr);

}  // namespace kalvor::engine::files
