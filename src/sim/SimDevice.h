#pragma once

// One simulated device: its configuration, faults and state (properties, online table, resources, the
// download in progress, firmware), independent of the protocol that reaches it. Every protocol service
// of the simulator works on this model; its operations lock, as several ports share one device.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/MyUtilityUnit.h"

namespace kvz::sim {

// A misbehaviour of the device, limited to one request code (two bytes, e.g. 0x3003) when Code is set.
struct TSimFault {
  enum TKind {
    fkNoAck,        // ignore the request entirely
    fkAckOnly,      // acknowledge, never reply
    fkErrorAck,     // answer with an error acknowledgement
    fkRefuse,       // reply with return code Value, without acting
    fkWrongClass,   // reply with the code of another reply
    fkBadChecksum,  // reply with a corrupt checksum
    fkDuplicate,    // send every reply twice
    fkReplyFirst,   // send the reply before the acknowledgement
    fkDelay,        // send the reply Value ms late
    fkDropIn,       // lose the first Value requests
    fkDropAck,      // lose the first Value acknowledgements
    fkDropReply,    // lose the first Value replies
    fkMuteAfter,    // take the first Value requests, then ignore every later one (a device that goes away)
  };
  TKind Kind;
  int Value = 0;
  std::optional<uint16_t> Code;
  bool Applies(uint16_t code) const { return !Code || *Code == code; }
};

// What the device reports to discovery and how it takes requests there. Empty fields are derived from the
// device's address when discovery starts, so that devices described with count=N differ.
struct TSimDiscoveryConfig {
  std::string Serial;              // up to 12 characters; empty: "SIM" and 9 digits of the address
  std::string Mac;                 // 12 upper-case hex digits; empty: 02, the address, 00
  std::optional<uint16_t> NodeID;  // none: the last two bytes of the address
  std::string Mask = "255.255.255.0";
  std::string Gateway;       // empty: the first address of the device's subnet
  bool CanChangeIP = true;   // a device that does not allow it stays silent on setup requests
  uint8_t NodeIDResult = 0;  // result of set-node-ID requests; 0 = done
};

struct TSimDeviceConfig {
  std::string IP;
  std::string DevType = "SIM-DEVICE";
  std::string Version = "V1.0.0";
  std::string UpgradeVersion;  // reported after a successful upgrade; empty: Version
  std::set<int> Online{0};     // device addresses behind the node that answer the online check
  std::map<std::pair<int, int>, TBytes> Properties;  // (device address, property ID) -> bytes
  int RestartTime = 30;                              // seconds, in the reboot reply
  int RebootMs = 2000;                               // upgrade reboot to upgrade-finished notice
  int BusyMs = 1000;                                 // after the notice, version checks answer "busy"
  int UpgradeResult = 0;                             // return code of the upgrade-finished notice
  std::vector<TSimFault> Faults;
  int LossPercent = 0;  // random loss of datagrams in both directions
  uint32_t Seed = 1;
  TSimDiscoveryConfig Discovery;
};

struct TSimResource {
  TBytes Data;
  TBytes MD5;
  std::string FileName;
  uint32_t Time = 0;  // seconds since 1970-01-01, local time
};

// One reply of the device: code, sub code and data; plus, for an accepted upgrade reboot, the notice to
// send later.
struct TSimReply {
  uint8_t Code = 0, SubCode = 0;
  TBytes Data;
  int NoticeAfterMs = -1;
  TBytes NoticeData;
};

class TSimDevice {
 public:
  explicit TSimDevice(TSimDeviceConfig config);
  const TSimDeviceConfig& Config() const { return FConfig; }

  // Carries out one request (code, sub code, data) at `now` (ms tick) and gives the reply, or none for
  // a code the device does not know. `refusal` answers with that code without acting.
  std::optional<TSimReply> Execute(uint8_t code, uint8_t subCode, std::string_view data, uint32_t now,
                                   std::optional<int> refusal = std::nullopt);

  // What tests look at.
  std::optional<TSimResource> Resource(int resID) const;
  std::optional<TBytes> Property(int deviceAddr, int propertyID) const;
  std::string FirmwareVersion() const;
  // Every request received, retransmissions included: (code << 8 | sub code, command ID).
  std::vector<std::pair<uint16_t, uint16_t>> Received() const;
  void NoteReceived(uint16_t code, uint16_t cmdID);

 private:
  struct TDownload {
    int ResID = 0;
    uint32_t TotalLen = 0;
    TBytes MD5;
    std::string FileName;
    TBytes Data;
    uint16_t NextBlock = 0;
  };
  struct TFirmware {
    std::string Version;
    uint32_t Length = 0;
    TBytes MD5;
  };

  TSimReply ReadProperty(std::string_view data);
  TSimReply WriteProperty(std::string_view data);
  TSimReply Download(uint8_t subCode, std::string_view data);
  TSimReply Upload(uint8_t subCode, std::string_view data);
  TSimReply UpgradeReboot(std::string_view data, uint32_t now);
  TSimReply VersionCheck(std::string_view data, uint32_t now);
  void ResetProperties();

  TSimDeviceConfig FConfig;
  mutable std::mutex FLock;
  std::map<std::pair<int, int>, TBytes> FProperties;
  std::map<int, TSimResource> FResources;
  std::optional<TDownload> FDownload;
  TFirmware FFirmware;
  std::optional<uint32_t> FBusyUntil;  // tick until which version checks answer "busy"
  std::vector<std::pair<uint16_t, uint16_t>> FReceived;
};

}  // namespace kvz::sim
