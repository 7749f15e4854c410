#pragma once

// MD5 digests (RFC 1321), held and compared as the 16 raw bytes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "common/MyUtilityUnit.h"

namespace kvz::device {

using TMD5Digest = std::array<uint8_t, 16>;

TMD5Digest DigestOfText(std::string_view bytes);
// The digest of a file's bytes; a file that cannot be read gives the digest of no bytes.
TMD5Digest DigestOfFile(const std::filesystem::path& path);
// The 16 bytes as a byte string, the form the file-transfer messages carry.
TBytes DigestToBytes(const TMD5Digest& digest);

// Incremental digest, for data that arrives in pieces.
class TMD5 {
 public:
  TMD5();
  void Update(std::string_view bytes);
  TMD5Digest Final();

 private:
  void Transform(const uint8_t* block);
  std::array<uint32_t, 4> FState;
  uint64_t FLength = 0;  // bytes so far
  std::array<uint8_t, 64> FBuffer{};
};

}  // namespace kvz::device
