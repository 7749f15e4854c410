/*
 * Writes files through a durable temporary and a rename, reads files whole or up to a byte limit,
 * and makes names fit for file names. WriteFileAtomic creates the temporary beside the target with
 * WriteDurably, copies the target's permissions onto it and renames it over the target; a failure
 * at either step removes the temporary and returns a message. ReadFileBytes reads in chunks so
 * that a limit bounds memory.
 */
#include "FileUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <limits>

#include "ObjectID.h"

namespace kvz {

namespace {

// Writes and flushes `content` to a new file, so that after a power cut either the old file or the whole
// new one is there.
bool WriteDurably(const std::filesystem::path& file, std::string_view content) {
  // O_EXCL makes the open fail when the name already exists, rather than writing into another
  // file.
  int handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (handle < 0) return false;
  bool written = true;
  for (size_t done = 0; written && done < content.size();) {
    ssize_t count = ::write(handle, content.data() + done, content.size() - done);
    // An interrupted write is retried; a write of 0 bytes counts as failure, so the loop cannot
    // spin.
    if (count < 0 && errno == EINTR) continue;
    written = count > 0;
    if (written) done += static_cast<size_t>(count);
  }
  // fsync runs only when every byte went out, and close runs in every case so the descriptor is
  // not leaked.
  written = written && ::fsync(handle) == 0;
  return ::close(handle) == 0 && written;
}

}  // namespace

std::optional<std::string> WriteFileAtomic(const std::filesystem::path& path, std::string_view content) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Through a link the file it points to is replaced, and the link stays.
  fs::path target = fs::is_symlink(path, error) ? fs::weakly_canonical(path, error) : path;
  fs::path temporary = target;
  // The suffix comes from a fresh object ID, so separate writes of one file use different
  // temporaries.
  temporary += ".tmp-" + NewObjectID().substr(0, 8);
  if (!WriteDurably(temporary, content)) {
    std::error_code ignored;
    // An existing temporary means the open succeeded and a write or flush failed afterwards.
    bool created = fs::exists(temporary, ignored);
    fs::remove(temporary, ignored);
    return created ? "Cannot write \"" + path.string() + "\" (disk full?)"
                   : "Cannot create \"" + temporary.string() + "\"";
  }
  // A replaced file keeps its permissions.
  fs::file_status old = fs::status(target, error);
  if (!error && fs::is_regular_file(old)) fs::permissions(temporary, old.permissions(), error);
  // rename replaces the target in one step within a file system, which is why the temporary sits
  // in the target's folder.
  fs::rename(temporary, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return "Cannot replace \"" + path.string() + "\": " + error.message();
  }
  return std::nullopt;
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
  return ReadFileBytes(path, std::numeric_limits<size_t>::max());
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, size_t limit) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content;
  constexpr size_t kChunk = 64 * 1024;
  // Reads 64 KiB at a time, never past `limit`; a short read shrinks the string to what arrived
  // and ends the loop through the stream's failed state.
  while (content.size() < limit && in) {
    const size_t at = content.size();
    content.resize(at + std::min(kChunk, limit - at));
    in.read(content.data() + at, static_cast<std::streamsize>(content.size() - at));
    content.resize(at + static_cast<size_t>(in.gcount()));
  }
  // End of file sets only eof and fail, so only a hard read error gives nothing; stopping at
  // `limit` returns the bytes read so far.
  if (in.bad()) return std::nullopt;
  return content;
}

std::string SafeFileNamePart(std::string_view name) {
  std::string safe;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool refused =
        byte < 0x20 || byte == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
    safe += refused ? '_' : c;
  }
  // Runs after the per-character pass and repeats until no two dots stand together: "..." becomes
  // "__.".
  for (size_t at; (at = safe.find("..")) != std::string::npos;) safe.replace(at, 2, "__");
  return safe;
}

}  // namespace kvz
