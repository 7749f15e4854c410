#pragma once

// Packers (tool to device, direction "S") and parsers (device to tool, direction "R") of the command data,
// the registry that tells which class belongs to which command code, and the byte reader and writer every
// packer and parser uses.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "common/MyUtilityUnit.h"

namespace kvz::net {

// Reads big-endian fields at fixed offsets of a command's data. A field the data lacks, wholly or in part,
// reads as zero bytes (Short() then tells), so a parser never reads memory it was not given.
class TByteReader {
 public:
  explicit TByteReader(std::string_view data) : FData(data) {}
  uint8_t U8(size_t offset) const;
  uint16_t U16(size_t offset) const { return static_cast<uint16_t>(Int(offset, 2)); }
  uint32_t U32(size_t offset) const { return static_cast<uint32_t>(Int(offset, 4)); }
  // `count` bytes from `offset`, the missing ones as zero bytes.
  TBytes Bytes(size_t offset, size_t count) const;
  // Every byte from `offset` to the end (empty when the data is shorter).
  TBytes Rest(size_t offset) const;
  // Fixed-width text: the bytes that are there, trimmed at both ends of every code of 32 or less.
  std::string Text(size_t offset, size_t width) const;
  // Four bytes, first octet first, as dotted text.
  std::string IPv4(size_t offset) const { return IPv4BytesToText(Bytes(offset, 4)); }
  size_t Size() const { return FData.size(); }
  bool Short() const { return FShort; }

 private:
  uint64_t Int(size_t offset, size_t width) const;
  void Need(size_t offset, size_t count) const;
  std::string_view FData;
  mutable bool FShort = false;
};

// Appends big-endian fields to a command's data.
class TByteWriter {
 public:
  TByteWriter& U8(uint32_t value);
  TByteWriter& U16(uint32_t value);
  TByteWriter& U32(uint32_t value);
  TByteWriter& Bytes(std::string_view bytes);
  // `bytes` cut to `width` or padded on the right with `pad`.
  TByteWriter& Fixed(std::string_view bytes, size_t width, char pad);
  TByteWriter& IPv4(std::string_view dottedText) { return Bytes(IPv4TextToBytes(dottedText)); }
  const TBytes& Data() const& { return FData; }
  // The bytes, moved out of a writer that is done.
  TBytes Take() { return std::move(FData); }

 private:
  TBytes FData;
};

// Trims every character with a code of 32 or less (spaces, zero bytes, control characters) at both ends.
std::string TrimControl(std::string_view text);

class TBaseParse {
 public:
  virtual ~TBaseParse() = default;
  virtual void DoParse() {}
  virtual void DoPacking() {}

  std::string FDestIP;
  TBytes FCmdData;
  uint8_t FCmdCode = 0;
  uint8_t FSubCode = 0;
  int FCmdID = 0;

 protected:
  // Takes code and sub code from the registry entry of `self` (0 and 0 when it is not registered).
  void AssignRegisteredCode(const std::type_info& self);
};

// Base of every packer and parser: its constructor picks up the class's registered code, as the registry
// knows the class by its exact type.
template <class Self>
class TParseOf : public TBaseParse {
 public:
  TParseOf() { AssignRegisteredCode(typeid(Self)); }
};

// A registered class: its exact type and how to make one.
struct TParseClass {
  std::type_index Type;
  std::unique_ptr<TBaseParse> (*Create)();

  template <class T>
  static TParseClass Of() {
    return {typeid(T), [] { return std::unique_ptr<TBaseParse>(std::make_unique<T>()); }};
  }
};

// Key of a registry entry: direction letter and the two code bytes as four upper-case hex digits.
std::string ParseKey(std::string_view direction, uint8_t code, uint8_t subCode);

class TParseManager {
 public:
  void AddParseClass(std::string_view direction, uint8_t code, uint8_t subCode,
                     const TParseClass& parseClass);
  // The class of the first entry with this key, or nothing.
  const TParseClass* GetParseClass(std::string_view direction, uint8_t code, uint8_t subCode) const;
  // Code and sub code of the first entry of exactly this class; 0 and 0 when none.
  std::pair<uint8_t, uint8_t> GetParseClassCode(const std::type_info& type) const;

 private:
  // Filled at start-up and read for every datagram and every packer; the lock only matters when a client
  // registers while an engine already receives, so readers share it.
  mutable std::shared_mutex FLock;
  std::deque<TParseClass> FClasses;  // a deque keeps handed-out entries in place
  // Direction, code and sub code as one number, to the first class registered for them.
  std::unordered_map<uint32_t, const TParseClass*> FByCode;
  std::unordered_map<std::type_index, std::pair<uint8_t, uint8_t>> FCodeOf;
};

// The process-wide registry.
TParseManager& ParseManager();

}  // namespace kvz::net
