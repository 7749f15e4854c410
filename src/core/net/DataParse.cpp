/*
 * Implements the byte reader that tolerates short data, the chaining big-endian writer and the
 * parse-class registry. Each reader accessor except Rest first records through Need whether the
 * field fits, then returns zero bytes for whatever is missing, so a parser can check Short() once
 * after reading every field. The registry keeps each class in a deque and indexes it twice: by
 * direction and codes, to build a parser for a received command, and by exact type, so a TParseOf
 * constructor can find its own codes. Lookups share the lock; registration takes it exclusively.
 */
#include "DataParse.h"

#include <algorithm>

namespace kvz::net {

void TByteReader::Need(size_t offset, size_t count) const {
  // The offset is tested before the subtraction so that offset plus count cannot overflow; size
  // 10, offset 8, count 4 gives 2 < 4 and marks the reader short.
  if (offset > FData.size() || FData.size() - offset < count) FShort = true;
}

uint8_t TByteReader::U8(size_t offset) const {
  Need(offset, 1);
  return offset < FData.size() ? static_cast<uint8_t>(FData[offset]) : 0;
}

uint64_t TByteReader::Int(size_t offset, size_t width) const {
  return BytesToInt(Bytes(offset, width));
}

TBytes TByteReader::Bytes(size_t offset, size_t count) const {
  Need(offset, count);
  TBytes bytes(count, '\0');
  // Copies only the bytes present: with size 10, offset 8 and count 4, two bytes are copied and
  // the last two stay zero.
  if (offset < FData.size()) {
    size_t available = std::min(count, FData.size() - offset);
    std::copy_n(FData.begin() + static_cast<std::ptrdiff_t>(offset), available, bytes.begin());
  }
  return bytes;
}

TBytes TByteReader::Rest(size_t offset) const {
  // Does not call Need, so an offset past the end leaves Short() unchanged.
  return offset < FData.size() ? TBytes(FData.substr(offset)) : TBytes();
}

std::string TByteReader::Text(size_t offset, size_t width) const {
  Need(offset, width);
  // substr already clips the width to the bytes present, so only an offset at or past the end
  // needs the empty result.
  if (offset >= FData.size()) return {};
  return TrimControl(FData.substr(offset, width));
}

TByteWriter& TByteWriter::U8(uint32_t value) {
  return Bytes(IntToBytes(value, 1));
}
TByteWriter& TByteWriter::U16(uint32_t value) {
  return Bytes(IntToBytes(value, 2));
}
TByteWriter& TByteWriter::U32(uint32_t value) {
  return Bytes(IntToBytes(value, 4));
}

TByteWriter& TByteWriter::Bytes(std::string_view bytes) {
  FData.append(bytes);
  return *this;
}

TByteWriter& TByteWriter::Fixed(std::string_view bytes, size_t width, char pad) {
  // substr clips a longer input to width and resize pads a shorter one, so the field is always
  // exactly width bytes.
  TBytes field(bytes.substr(0, width));
  field.resize(width, pad);
  return Bytes(field);
}

std::string TrimControl(std::string_view text) {
  auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

void TBaseParse::AssignRegisteredCode(const std::type_info& self) {
  std::tie(FCmdCode, FSubCode) = ParseManager().GetParseClassCode(self);
}

std::string ParseKey(std::string_view direction, uint8_t code, uint8_t subCode) {
  return std::string(direction) +
         BytesToHex(std::string{static_cast<char>(code), static_cast<char>(subCode)});
}

namespace {

// The registry key as one number: the direction letter ("R" or "S") and the two code bytes.
uint32_t CodeKey(std::string_view direction, uint8_t code, uint8_t subCode) {
  // Letter in bits 16 to 23, code in 8 to 15, sub code in 0 to 7: "R", 0x12, 0x34 gives 0x521234;
  // an empty direction gives 0 as letter.
  const uint32_t letter = direction.empty() ? 0 : static_cast<unsigned char>(direction.front());
  return letter << 16 | static_cast<uint32_t>(code) << 8 | subCode;
}

}  // namespace

void TParseManager::AddParseClass(std::string_view direction, uint8_t code, uint8_t subCode,
                                  const TParseClass& parseClass) {
  std::unique_lock guard(FLock);
  // The class is stored even when its key or type is taken already, but then neither map points to
  // it and it is never found.
  FClasses.push_back(parseClass);
  // The first registration of a key or a class wins.
  FByCode.emplace(CodeKey(direction, code, subCode), &FClasses.back());
  FCodeOf.emplace(parseClass.Type, std::make_pair(code, subCode));
}

const TParseClass* TParseManager::GetParseClass(std::string_view direction, uint8_t code,
                                                uint8_t subCode) const {
  std::shared_lock guard(FLock);
  auto found = FByCode.find(CodeKey(direction, code, subCode));
  return found == FByCode.end() ? nullptr : found->second;
}

std::pair<uint8_t, uint8_t> TParseManager::GetParseClassCode(const std::type_info& type) const {
  std::shared_lock guard(FLock);
  auto found = FCodeOf.find(std::type_index(type));
  return found == FCodeOf.end() ? std::make_pair<uint8_t, uint8_t>(0, 0) : found->second;
}

TParseManager& ParseManager() {
  // A function-local static, made on the first call; its initialisation is thread-safe by the
  // language rules.
  static TParseManager manager;
  return manager;
}

}  // namespace kvz::net
