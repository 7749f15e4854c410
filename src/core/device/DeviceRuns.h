#pragma once

// What a device page does with one device over time: read its type to choose the view, reboot it and
// check that it comes back, reset it to factory settings. Each run sends its commands without blocking and
// is polled from a page timer. A step whose command never reaches a final result (it could not be sent, or
// the client gives no final code) ends after kNoResultBoundMs, so that no page waits without end. Time is
// read from the clock the run is given.

#include <cstdint>
#include <memory>
#include <string>

#include "common/Clock.h"
#include "device/DeviceTransceiver.h"
#include "device/ParamTransceiver.h"

namespace kvz::device {

// A step gives up on its command after twice the acknowledgement and reply time of a command.
inline constexpr uint32_t kNoResultBoundMs = 2 * (500 + 5000);
// The online checks after a reboot: three at most, this far apart.
inline constexpr int kRebootChecks = 3;
inline constexpr uint32_t kRebootCheckGapMs = 5000;

// The command a step waits for, the tick it left at, and the client that knows it. Destroying it
// withdraws the command from the engine first, so the engine never touches a command that is gone.
class TPendingCmd {
 public:
  TPendingCmd(TDeviceClient& client, TClock& clock) : FClient(client), FClock(clock) {}
  ~TPendingCmd() { Drop(); }
  TPendingCmd(const TPendingCmd&) = delete;
  TPendingCmd& operator=(const TPendingCmd&) = delete;

  // Hands the slot to a send operation and notes the time; false when the command did not leave.
  template <class Send>
  bool SendWith(Send send) {
    Drop();
    FSentTick = FClock.Tick();
    return send(FCmd) && FCmd != nullptr;
  }
  bool Pending() const { return FCmd != nullptr; }
  TUDPCmd& Cmd() { return *FCmd; }
  // The command has had its time and more.
  bool Overdue() const { return TickElapsed(FSentTick, FClock.Tick()) > kNoResultBoundMs; }
  void Drop();

 private:
  TDeviceClient& FClient;
  TClock& FClock;
  std::unique_ptr<TUDPCmd> FCmd;
  uint32_t FSentTick = 0;
};

enum class TDevTypeEnd {
  Running,
  Read,      // DevType holds the type
  Unread,    // the device refused, or did not answer in time
  NoResult,  // the read could not be sent, or never got a final result
};

class TDevTypeRead {
 public:
  TDevTypeRead(TParamTransceiver& client, TClock& clock) : FClient(client), FCmd(client, clock) {}
  // DevAddr is the property address: 0xFFFF for the IP node itself.
  void Start(const std::string& IP, int DevAddr);
  TDevTypeEnd Poll();
  // Without the blanks and zero bytes devices pad it with, as the library names device types.
  const std::string& DevType() const { return FDevType; }

 private:
  TParamTransceiver& FClient;
  TPendingCmd FCmd;
  std::string FDevType;
};

enum TRebootState { rsWaitCmdRet = 0, rsWaitReboot = 1, rsCheckOnline = 2, rsCheckOnlineWait = 3 };
enum class TRebootEnd { Running, Succeeded, Failed };

// Reboot, then wait the restart time the device reports, then check up to three times, 5 s apart, that
// it is online again.
class TRebootRun {
 public:
  // DevAddr is the utility address: 0 for the IP node itself.
  TRebootRun(TDeviceTransceiver& client, TClock& clock, std::string IP, int DevAddr);
  void Start();
  TRebootEnd Poll();

  TRebootState State() const { return FRebootState; }
  int RestartTime() const { return FRestartTime; }
  int CheckCount() const { return FCheckCount; }

 private:
  TRebootEnd PollReply();
  TRebootEnd PollOnline();
  void SendOnlineCheck();
  bool Waited(uint32_t ms) const { return TickElapsed(FCheckTick, FClock.Tick()) > ms; }

  TDeviceTransceiver& FClient;
  TClock& FClock;
  std::string FIP;
  int FDevAddr;
  TPendingCmd FCmd;
  TRebootState FRebootState = rsWaitCmdRet;
  uint32_t FCheckTick = 0;
  int FRestartTime = 0;
  int FCheckCount = 0;
};

enum class TResetEnd { Running, Succeeded, Refused, NotOnline, OtherError, TimeOut };

class TResetRun {
 public:
  // DevAddr is the utility address: 0 for the IP node itself.
  TResetRun(TDeviceTransceiver& client, TClock& clock) : FClient(client), FCmd(client, clock) {}
  void Start(const std::string& IP, int DevAddr);
  TResetEnd Poll();

 private:
  TDeviceTransceiver& FClient;
  TPendingCmd FCmd;
};

}  // namespace kvz::device
