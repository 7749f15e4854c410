/*
 * Tests the MD5 helpers. One-shot digests of fixed texts are compared, as upper-case hex built
 * with DigestToBytes and BytesToHex, against fixed reference values. The incremental TMD5 fed in
 * uneven pieces and the digest of a file must equal the one-shot digest of the same bytes. A
 * missing file is digested as if it held no bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "device/MD5Unit.h"

namespace kvz::device {
namespace {

std::string Hex(const TMD5Digest& digest) {
  return BytesToHex(DigestToBytes(digest));
}

TEST(MD5Unit, RfcTestSuite) {
  const std::pair<std::string, std::string> suite[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& [text, digest] : suite) EXPECT_EQ(Hex(DigestOfText(text)), digest) << '"' << text << '"';
}

TEST(MD5Unit, PiecesAndFilesGiveTheSameDigestAsTheWhole) {
  std::string data;
  for (int i = 0; i < 5000; ++i) data.push_back(static_cast<char>(i * 7));
  TMD5 pieces;
  // 5000 bytes in pieces of 37 leave a final piece of 5 (135 × 37 = 4995), and the pieces straddle
  // MD5's 64-byte block boundaries.
  for (size_t at = 0; at < data.size(); at += 37) pieces.Update(std::string_view(data).substr(at, 37));
  EXPECT_EQ(pieces.Final(), DigestOfText(data));

  auto path = std::filesystem::temp_directory_path() / "kvz-md5-test.bin";
  std::ofstream(path, std::ios::binary) << data;
  EXPECT_EQ(DigestOfFile(path), DigestOfText(data));
  std::filesystem::remove(path);
  // The result equals the empty-text digest from the first case.
  EXPECT_EQ(Hex(DigestOfFile(path)), "D41D8CD98F00B204E9800998ECF8427E");  // a missing file: no bytes
}

}  // namespace
}  // namespace kvz::device
