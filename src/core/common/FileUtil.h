#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kvz {

// Writes `content` to a temporary file beside `path` and renames it over `path`, so a failure never
// leaves a half-written file. Returns an error text naming the file, or nothing on success.
std::optional<std::string> WriteFileAtomic(const std::filesystem::path& path, std::string_view content);

// Whole file as bytes; nothing when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);
// At most the first `limit` bytes of a file, or nothing when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, size_t limit);

// A name (a building's, typed by a user) made fit to be part of a file name in any folder: path separators,
// characters that file systems refuse, control characters and ".." each become "_", so the file can only
// land in the folder it is meant for.
std::string SafeFileNamePart(std::string_view name);

}  // namespace kvz
