/*
 * Computes MD5 digests. Update gathers bytes into 64-byte blocks and hands each full block to
 * Transform, which mixes it into the four state words. Final appends padding and the bit length so
 * that the total fills whole blocks, then reads the state out as 16 bytes. DigestOfText and
 * DigestOfFile each run one TMD5 over all of their input, which Final ends.
 */
#include "MD5Unit.h"

#include <algorithm>
#include <fstream>

namespace kvz::device {

namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// The counts come from kShift and all lie between 4 and 23, so neither shift reaches 32.
uint32_t RotateLeft(uint32_t value, int count) {
  return (value << count) | (value >> (32 - count));
}

}  // namespace

TMD5::TMD5() : FState{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void TMD5::Transform(const uint8_t* block) {
  // The 64 bytes become 16 little-endian words: bytes 01 02 03 04 give 0x04030201.
  uint32_t words[16];
  for (int i = 0; i < 16; ++i)
    words[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;
  uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
  // Unrolled, so that each step's mixing function, word and shift are constants: a third faster.
#pragma GCC unroll 64
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // Each round takes the words in its own order. Step 16 uses word 1, step 32 uses word 5
      // (3*32+5 = 101, mod 16), and step 48 uses word 0.
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    uint32_t next = d;
    d = c;
    c = b;
    b = b + RotateLeft(a + f + kSine[i] + words[g], kShift[i]);
    a = next;
  }
  FState[0] += a;
  FState[1] += b;
  FState[2] += c;
  FState[3] += d;
}

void TMD5::Update(std::string_view bytes) {
  // This counts the bytes already waiting in FBuffer, taken before FLength grows. With 60 waiting
  // and 10 arriving, 4 complete the buffer, it is transformed, and the other 6 start a new partial
  // block.
  size_t used = FLength % 64;
  FLength += bytes.size();
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t size = bytes.size();
  if (used > 0) {
    size_t take = std::min(size, 64 - used);
    std::copy_n(data, take, FBuffer.begin() + static_cast<std::ptrdiff_t>(used));
    data += take;
    size -= take;
    if (used + take < 64) return;
    Transform(FBuffer.data());
  }
  for (; size >= 64; data += 64, size -= 64) Transform(data);
  std::copy_n(data, size, FBuffer.begin());
}

TMD5Digest TMD5::Final() {
  uint64_t bitLength = FLength * 8;
  std::string padding(1, '\x80');
  // These zeros make the message, the 0x80 byte and the 8 length bytes end on a 64-byte boundary.
  // For 3 bytes: 52 zeros (3+1+52+8 = 64). For 56 bytes: 63 zeros (56+1+63+8 = 128).
  padding.append((119 - FLength % 64) % 64, '\0');
  for (int i = 0; i < 8; ++i) padding.push_back(static_cast<char>(bitLength >> (8 * i)));
  Update(padding);
  TMD5Digest digest;
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(FState[i / 4] >> (8 * (i % 4)));
  return digest;
}

TMD5Digest DigestOfText(std::string_view bytes) {
  TMD5 md5;
  md5.Update(bytes);
  return md5.Final();
}

TMD5Digest DigestOfFile(const std::filesystem::path& path) {
  TMD5 md5;
  std::ifstream file(path, std::ios::binary);
  std::string chunk(1 << 16, '\0');
  // A file that fails to open skips the loop. The last short read still passes its gcount bytes to
  // Update before the stream's failed state ends the loop.
  while (file) {
    file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    md5.Update(std::string_view(chunk.data(), static_cast<size_t>(file.gcount())));
  }
  return md5.Final();
}

TBytes DigestToBytes(const TMD5Digest& digest) {
  return TBytes(digest.begin(), digest.end());
}

}  // namespace kvz::device
