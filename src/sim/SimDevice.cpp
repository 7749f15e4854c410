/*
 * Models one simulated device's side of the command protocol. Execute takes each request by code
 * and sub code, holds the device lock, and dispatches to one handler per request. Those handlers
 * keep the properties, the one download in progress, the received resources and the firmware
 * state. A download start, then numbered blocks, then an end stores a resource only when it is
 * complete and its digest matches. An upgrade reboot naming such a resource changes the firmware
 * and sets a busy period that version checks report. The accessors at the end copy state out under
 * the same lock, for tests.
 */
#include "SimDevice.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "device/FileParse.h"
#include "device/MD5Unit.h"
#include "net/DataParse.h"

namespace kvz::sim {

using net::TByteReader;
using net::TByteWriter;

namespace {

// Set on the sub code of every reply, so request 0x11 0x01 is answered as 0x11 0x81.
constexpr uint8_t kReplyFlag = 0x80;
// 64 << 20 is 64 MiB; a download start announcing more is refused with kBadOrder.
constexpr uint32_t kMaxDownloadSize = 64u << 20;  // larger requests are refused, the memory stays bounded
constexpr int kUploadBlockSize = 128;             // a block must fit a 255-byte datagram to the tool
constexpr size_t kVersionWidth = 18;
constexpr size_t kFileNameWidth = 44;

// Return codes the simulated device gives.
constexpr int kOk = 0;
constexpr int kUnknown = 1;    // no such property, resource or transfer
constexpr int kBadOrder = 2;   // a block out of order, or a transfer refused
constexpr int kBadLength = 3;  // sizes that do not add up
constexpr int kBadDigest = 4;  // the received file does not have the announced digest

// Many simulated devices receive the same file (the tables of the whole site): a file equal to one recently
// hashed takes its digest, found by comparing bytes, which costs a small part of hashing them again.
class TRecentDigests {
 public:
  // The lock covers only the search and the insertion, not the hashing, so other devices are not
  // held up while a new file is hashed.
  TBytes DigestOf(const TBytes& data) {
    {
      std::lock_guard guard(FLock);
      for (const auto& [content, digest] : FRecent)
        if (content == data) return digest;
    }
    TBytes digest = device::DigestToBytes(device::DigestOfText(data));
    std::lock_guard guard(FLock);
    FRecent.emplace_front(data, digest);
    // Only the kKept newest files stay; the oldest is dropped from the back.
    if (FRecent.size() > kKept) FRecent.pop_back();
    return digest;
  }

 private:
  static constexpr size_t kKept = 8;
  std::mutex FLock;
  std::deque<std::pair<TBytes, TBytes>> FRecent;  // content and digest, the newest first
};

// One cache shared by all devices of the process, created on first use.
TBytes DigestOfReceived(const TBytes& data) {
  static TRecentDigests recent;
  return recent.DigestOf(data);
}

// Every reply repeats the first `echo` bytes of its request, then carries its return code, then more.
TSimReply Reply(uint8_t code, uint8_t subCode, std::string_view request, size_t echo, int returnCode,
                std::string_view extra = {}) {
  TSimReply reply;
  reply.Code = code;
  reply.SubCode = static_cast<uint8_t>(subCode | kReplyFlag);
  // Example: echo 7 on a property read copies its 7 request bytes, adds one return-code byte, then
  // the value.
  reply.Data = TByteReader(request).Bytes(0, echo) + static_cast<char>(returnCode) + std::string(extra);
  return reply;
}

// Where the return code sits in each reply: right after the part it repeats.
size_t EchoLength(uint8_t code, uint8_t subCode) {
  // Code and sub code are combined into one key, so 0x11 with 0x01 becomes 0x1101.
  switch (code << 8 | subCode) {
    case 0x2001:
    case 0xE001:
      return 6;
    case 0xE002:
    case 0x1101:
    case 0x1102:
    case 0x1103:
      return 7;
    case 0x3105:
      return 3;
    // All other requests repeat only their first two bytes, the resource ID.
    default:
      return 2;
  }
}

// Execute answers only these combinations; any other gets no reply at all.
bool Known(uint8_t code, uint8_t subCode) {
  switch (code << 8 | subCode) {
    case 0x2001:
    case 0xE001:
    case 0xE002:
    case 0x1101:
    case 0x1102:
    case 0x1103:
    case 0x3001:
    case 0x3002:
    case 0x3003:
    case 0x3004:
    case 0x3011:
    case 0x3012:
    case 0x3101:
    case 0x3102:
    case 0x3103:
    case 0x3104:
    case 0x3105:
      return true;
    default:
      return false;
  }
}

// Wrap-safe: true while `deadline` lies ahead of `now`.
bool Before(uint32_t now, uint32_t deadline) {
  // Compares through a signed difference, so a tick that wraps still works: now 0xFFFFFF00 and
  // deadline 0x00000100 differ by 512, which is still ahead.
  return static_cast<int32_t>(deadline - now) > 0;
}

}  // namespace

// The firmware starts at the configured version with length 0 and the digest of empty text, until
// an upgrade replaces it.
TSimDevice::TSimDevice(TSimDeviceConfig config) : FConfig(std::move(config)) {
  ResetProperties();
  FFirmware.Version = FConfig.Version;
  FFirmware.MD5 = device::DigestToBytes(device::DigestOfText(""));
}

// Also used by the reset request 0x1103, which drops every property written since and restores the
// configured ones.
void TSimDevice::ResetProperties() {
  FProperties = FConfig.Properties;
  // Property 2 of the node is its device type, 18 bytes padded with spaces.
  FProperties.try_emplace({0xFFFF, 2}, TByteWriter().Fixed(FConfig.DevType, kVersionWidth, ' ').Data());
}

std::optional<TSimReply> TSimDevice::Execute(uint8_t code, uint8_t subCode, std::string_view data,
                                             uint32_t now, std::optional<int> refusal) {
  // Unknown requests are dropped before the refusal is applied, so a refusal fault never answers
  // them.
  if (!Known(code, subCode)) return std::nullopt;
  const size_t echo = EchoLength(code, subCode);
  // A refusal replies without taking the lock or changing any state.
  if (refusal) return Reply(code, subCode, data, echo, *refusal);
  TByteReader request(data);
  // Held for the whole dispatch; the private handlers expect it and take no lock of their own.
  std::lock_guard guard(FLock);
  switch (code << 8 | subCode) {
    case 0x2001:
      // The device address at offset 4 is looked up in the configured online set; absent addresses
      // get kUnknown.
      return Reply(code, subCode, data, echo, FConfig.Online.count(request.U16(4)) ? kOk : kUnknown);
    case 0xE001:
      return Reply(code, subCode, data, echo, kOk, TByteWriter().U16(FConfig.RestartTime).Data());
    case 0xE002:
      return Reply(code, subCode, data, echo, kOk);
    case 0x1101:
      return ReadProperty(data);
    case 0x1102:
      return WriteProperty(data);
    case 0x1103:
      ResetProperties();
      return Reply(code, subCode, data, echo, kOk);
    case 0x3011:
      return UpgradeReboot(data, now);
    case 0x3012:
      return VersionCheck(data, now);
    default:
      // Every remaining known code is 0x30 (download, sub codes 1 to 4) or 0x31 (upload, sub codes
      // 1 to 5).
      return code == 0x30 ? Download(subCode, data) : Upload(subCode, data);
  }
}

TSimReply TSimDevice::ReadProperty(std::string_view data) {
  TByteReader request(data);
  // The key is the device address at offset 1 and the property ID at offset 3.
  auto found = FProperties.find({request.U16(1), request.U16(3)});
  if (found == FProperties.end()) return Reply(0x11, 0x01, data, 7, kUnknown);
  // Byte 6 is the offset into the value and byte 5 the length, where 0 means to the end. For the
  // value ABCDEF, offset 2 and length 3 give CDE, and an offset at or past the end gives an empty
  // value.
  size_t start = request.U8(6), length = request.U8(5);
  TBytes value = start < found->second.size() ? found->second.substr(start) : TBytes();
  if (length > 0) value = value.substr(0, length);
  return Reply(0x11, 0x01, data, 7, kOk, value);
}

TSimReply TSimDevice::WriteProperty(std::string_view data) {
  TByteReader request(data);
  // The value starts at offset 7, and its size must equal the length byte at offset 5.
  TBytes value = request.Rest(7);
  if (value.size() != request.U8(5)) return Reply(0x11, 0x02, data, 7, kBadLength);
  // Writing creates the property if it does not exist.
  FProperties[{request.U16(1), request.U16(3)}] = value;
  return Reply(0x11, 0x02, data, 7, kOk);
}

TSimReply TSimDevice::Download(uint8_t subCode, std::string_view data) {
  TByteReader request(data);
  const int resID = request.U16(0);
  auto reply = [&](int returnCode, std::string_view extra = {}) {
    return Reply(0x30, subCode, data, 2, returnCode, extra);
  };
  if (subCode == 0x01) {
    TDownload download;
    download.ResID = resID;
    download.TotalLen = request.U32(2);
    // The block length is only checked for zero and echoed back; blocks are accepted at any
    // length.
    int packLen = request.U16(6);
    download.MD5 = request.Bytes(8, 16);
    download.FileName = request.Text(24, kFileNameWidth);
    // Fields: total length at 2, block length at 6, a 16-byte digest at 8, a 44-byte name at 24.
    if (request.Short() || packLen == 0) return reply(kBadLength, TByteWriter().U16(packLen).Data());
    if (download.TotalLen > kMaxDownloadSize) return reply(kBadOrder, TByteWriter().U16(packLen).Data());
    // A new start replaces any download still in progress, whatever its resource.
    FDownload = std::move(download);
    return reply(kOk, TByteWriter().U16(packLen).Data());
  }
  if (subCode == 0x04) {
    FDownload.reset();
    return reply(kOk);
  }
  // Blocks and the end must name the resource of the download in progress.
  if (!FDownload || FDownload->ResID != resID) return reply(kUnknown);
  if (subCode == 0x02) {
    TBytes block = request.Rest(6);
    // Blocks must come numbered 0, 1, 2 … in turn; a repeated or skipped number is refused and the
    // download stays where it was.
    if (request.U16(2) != FDownload->NextBlock) return reply(kBadOrder);
    if (block.size() != request.U16(4) || FDownload->Data.size() + block.size() > FDownload->TotalLen)
      return reply(kBadLength);
    FDownload->Data += block;
    ++FDownload->NextBlock;
    return reply(kOk);
  }
  // Download end: the file counts only when it is whole and has the announced digest.
  TDownload done = std::move(*FDownload);
  FDownload.reset();
  if (done.Data.size() != done.TotalLen) return reply(kBadLength);
  TBytes md5 = DigestOfReceived(done.Data);
  if (md5 != done.MD5) return reply(kBadDigest);
  // A stored resource replaces any earlier one with the same ID, stamped with the current time.
  FResources[resID] = {std::move(done.Data), md5, done.FileName, device::DateTimeToResTime(TDateTime::Now())};
  return reply(kOk);
}

TSimReply TSimDevice::UpgradeReboot(std::string_view data, uint32_t now) {
  TByteReader request(data);
  // Matches only a stored resource with the same ID, length (offset 2) and digest (offset 8).
  auto firmware = FResources.find(request.U16(0));
  bool matches = firmware != FResources.end() && firmware->second.Data.size() == request.U32(2) &&
                 firmware->second.MD5 == request.Bytes(8, 16);
  TSimReply reply = Reply(0x30, 0x11, data, 2, matches ? kOk : kUnknown);
  if (!matches) return reply;
  // With any other upgrade result the firmware stays as it was, but the reboot, the busy period
  // and the notice still follow.
  if (FConfig.UpgradeResult == kOk) {
    FFirmware.Version = FConfig.UpgradeVersion.empty() ? FConfig.Version : FConfig.UpgradeVersion;
    FFirmware.Length = static_cast<uint32_t>(firmware->second.Data.size());
    FFirmware.MD5 = firmware->second.MD5;
  }
  // With the defaults, 2000 + 1000 ms: the notice comes after 2 s and version checks answer busy
  // until 3 s.
  FBusyUntil = now + static_cast<uint32_t>(FConfig.RebootMs + FConfig.BusyMs);
  reply.NoticeAfterMs = FConfig.RebootMs;
  // The notice repeats the resource ID and carries the configured upgrade result.
  reply.NoticeData = TByteReader(data).Bytes(0, 2) + static_cast<char>(FConfig.UpgradeResult);
  return reply;
}

TSimReply TSimDevice::VersionCheck(std::string_view data, uint32_t now) {
  // Return code 1 while the device installs and restarts: the tool asks again.
  if (FBusyUntil && Before(now, *FBusyUntil)) return Reply(0x30, 0x12, data, 2, kUnknown);
  // An 18-byte space-padded version, then the length, then the 16-byte digest.
  TBytes info = TByteWriter()
                    .Fixed(FFirmware.Version, kVersionWidth, ' ')
                    .U32(FFirmware.Length)
                    .Fixed(FFirmware.MD5, 16, '\0')
                    .Data();
  return Reply(0x30, 0x12, data, 2, kOk, info);
}

TSimReply TSimDevice::Upload(uint8_t subCode, std::string_view data) {
  TByteReader request(data);
  if (subCode == 0x05) {
    auto resource = FResources.find(request.U16(1));
    // The not-found reply still carries 20 zero bytes, the size of a digest and a time.
    if (resource == FResources.end()) return Reply(0x31, subCode, data, 3, kUnknown, TBytes(20, '\0'));
    return Reply(0x31, subCode, data, 3, kOk,
                 TByteWriter().Bytes(resource->second.MD5).U32(resource->second.Time).Data());
  }
  auto resource = FResources.find(request.U16(0));
  // Sub code 3 is answered with only the two-byte resource ID, with no return code, whether or not
  // the resource exists.
  if (subCode == 0x03) return TSimReply{0x31, 0x83, request.Bytes(0, 2), -1, {}};
  if (subCode == 0x04) return Reply(0x31, subCode, data, 2, kOk);
  if (resource == FResources.end()) return Reply(0x31, subCode, data, 2, kUnknown);
  const TSimResource& file = resource->second;
  if (subCode == 0x01) {
    // Upload start reports the size, the device's block length, the digest and the space-padded
    // name.
    return Reply(0x31, subCode, data, 2, kOk,
                 TByteWriter()
                     .U32(static_cast<uint32_t>(file.Data.size()))
                     .U16(kUploadBlockSize)
                     .Bytes(file.MD5)
                     .Fixed(file.FileName, kFileNameWidth, ' ')
                     .Data());
  }
  // Blocks are cut at the device's own block length; the last one is shorter.
  size_t start = static_cast<size_t>(request.U16(2)) * kUploadBlockSize;
  // Example: for a 300-byte file, block 2 of length 128 starts at 256 and yields the last 44
  // bytes, while block 3 starts at 384 and gets kUnknown.
  if (request.U16(4) == 0 || request.U16(4) > kUploadBlockSize || start >= file.Data.size())
    return Reply(0x31, subCode, data, 2, kUnknown);
  TBytes block = file.Data.substr(start, request.U16(4));
  return Reply(
      0x31, subCode, data, 2, kOk,
      TByteWriter().U16(request.U16(2)).U16(static_cast<uint32_t>(block.size())).Bytes(block).Data());
}

// Returns a copy, so the caller sees a snapshot that later requests do not change.
std::optional<TSimResource> TSimDevice::Resource(int resID) const {
  std::lock_guard guard(FLock);
  auto found = FResources.find(resID);
  return found == FResources.end() ? std::nullopt : std::optional(found->second);
}

std::optional<TBytes> TSimDevice::Property(int deviceAddr, int propertyID) const {
  std::lock_guard guard(FLock);
  auto found = FProperties.find({deviceAddr, propertyID});
  return found == FProperties.end() ? std::nullopt : std::optional(found->second);
}

std::string TSimDevice::FirmwareVersion() const {
  std::lock_guard guard(FLock);
  return FFirmware.Version;
}

std::vector<std::pair<uint16_t, uint16_t>> TSimDevice::Received() const {
  std::lock_guard guard(FLock);
  return FReceived;
}

// Takes the lock itself, as it is called apart from Execute.
void TSimDevice::NoteReceived(uint16_t code, uint16_t cmdID) {
  std::lock_guard guard(FLock);
  FReceived.emplace_back(code, cmdID);
}

}  // namespace kvz::sim
