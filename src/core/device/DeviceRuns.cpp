/*
 * Drives the polled device runs: each Start hands a request to the client through
 * TPendingCmd::SendWith, and each Poll asks the client for that command's code. Poll returns
 * Running while the code is crWaiting and the command is not overdue, and drops the command before
 * it reports an end. TRebootRun adds a state machine on top of this: the reboot reply, a wait for
 * the restart time the device reports, then online checks spaced kRebootCheckGapMs apart and
 * counted in FCheckCount. Every new send drops the command held before it, so a run holds at most
 * one command at a time.
 */
#include "device/DeviceRuns.h"

#include "common/CodePage.h"
#include "device/DeviceParamParse.h"

namespace kvz::device {

// Does nothing when no command is held. Otherwise the client abandons the command first, because
// Abandon takes it by reference and must run before reset destroys it.
void TPendingCmd::Drop() {
  if (FCmd == nullptr) return;
  FClient.Abandon(*FCmd);
  FCmd.reset();
}

// ---- device type ----

void TDevTypeRead::Start(const std::string& IP, int DevAddr) {
  // Cleared first, so a read that fails or is still pending never shows the type of the device
  // read before.
  FDevType.clear();
  FCmd.SendWith([&](std::unique_ptr<TUDPCmd>& cmd) {
    // Reads kDevTypeLength bytes from offset 0 of property kDevTypePropertyID.
    return FClient.PropertyValueRead(IP, DevAddr, cmd, 0, kDevTypeLength, kDevTypePropertyID);
  });
}

TDevTypeEnd TDevTypeRead::Poll() {
  // No command is held when the send failed at Start, or when Poll runs before any Start.
  if (!FCmd.Pending()) return TDevTypeEnd::NoResult;
  TBytes data;
  const int code = FClient.CheckPropertyReadRet(FCmd.Cmd(), data);
  if (code == crWaiting) {
    // A command the client still waits on keeps the run going until kNoResultBoundMs has passed;
    // after that it ends as NoResult, not Unread.
    if (!FCmd.Overdue()) return TDevTypeEnd::Running;
    FCmd.Drop();
    return TDevTypeEnd::NoResult;
  }
  FCmd.Drop();
  // Any other final code, such as the client's no-reply code, ends as Unread.
  if (code != crReply) return TDevTypeEnd::Unread;
  // Devices pad the type to its 18 bytes; the library names it without the padding.
  FDevType = FromCodePage(net::TrimControl(data));
  return TDevTypeEnd::Read;
}

// ---- reboot ----

TRebootRun::TRebootRun(TDeviceTransceiver& client, TClock& clock, std::string IP, int DevAddr)
    : FClient(client), FClock(clock), FIP(std::move(IP)), FDevAddr(DevAddr), FCmd(client, clock) {}

void TRebootRun::Start() {
  // All progress fields are reset, so calling Start again begins a fresh run.
  FRebootState = rsWaitCmdRet;
  FRestartTime = 0;
  FCheckCount = 0;
  FCheckTick = FClock.Tick();
  FCmd.SendWith([&](std::unique_ptr<TUDPCmd>& cmd) { return FClient.AsynReboot(FIP, FDevAddr, cmd); });
}

TRebootEnd TRebootRun::Poll() {
  switch (FRebootState) {
    case rsWaitCmdRet:
      return PollReply();
    case rsWaitReboot:
      // The restart time is in seconds: a reported 30 waits until more than 30000 ms have passed
      // since the reply was seen, then sends the first check.
      if (Waited(static_cast<uint32_t>(FRestartTime) * 1000)) SendOnlineCheck();
      return TRebootEnd::Running;
    case rsCheckOnline:
      return PollOnline();
    case rsCheckOnlineWait:
      if (Waited(kRebootCheckGapMs)) SendOnlineCheck();
      return TRebootEnd::Running;
  }
  // None of the four states reaches this line; a state value outside them ends as Failed.
  return TRebootEnd::Failed;
}

TRebootEnd TRebootRun::PollReply() {
  // A reboot request that never left fails the run at once.
  if (!FCmd.Pending()) return TRebootEnd::Failed;
  int retCode = 0;
  int restartTime = 0;
  const int code = FClient.CheckRebootRet(FCmd.Cmd(), retCode, restartTime);
  if (code == crWaiting) {
    if (!FCmd.Overdue()) return TRebootEnd::Running;
    FCmd.Drop();
    return TRebootEnd::Failed;
  }
  FCmd.Drop();
  // A device return code other than 0, or any final code that is not a reply, fails the run
  // without checking whether the device is online.
  if (code != crReply || retCode != 0) return TRebootEnd::Failed;
  FRestartTime = restartTime;
  FRebootState = rsWaitReboot;
  // The restart wait counts from the moment the reply is seen, not from the send.
  FCheckTick = FClock.Tick();
  return TRebootEnd::Running;
}

void TRebootRun::SendOnlineCheck() {
  // A check that cannot leave counts as a failed one when it is polled.
  FCmd.SendWith(
      [&](std::unique_ptr<TUDPCmd>& cmd) { return FClient.ASynCheckDevOnline(FIP, FDevAddr, cmd); });
  // The state changes even when the send failed; PollOnline then finds no pending command and
  // counts a failed check.
  FRebootState = rsCheckOnline;
}

TRebootEnd TRebootRun::PollOnline() {
  bool online = false;
  if (FCmd.Pending()) {
    const int code = FClient.CheckOnlineRet(FCmd.Cmd(), online);
    if (code == crWaiting && !FCmd.Overdue()) return TRebootEnd::Running;
    // Online counts only from a real reply; a final no-reply, or a wait that ran overdue, counts
    // as offline.
    online = online && code == crReply;
    FCmd.Drop();
  }
  if (online) return TRebootEnd::Succeeded;
  // With kRebootChecks = 3, failed checks 1 and 2 lead to a gap and another check, and the third
  // failed check ends the run.
  if (++FCheckCount >= kRebootChecks) return TRebootEnd::Failed;
  // The gap before the next check counts from now.
  FCheckTick = FClock.Tick();
  FRebootState = rsCheckOnlineWait;
  return TRebootEnd::Running;
}

// ---- factory reset ----

void TResetRun::Start(const std::string& IP, int DevAddr) {
  FCmd.SendWith([&](std::unique_ptr<TUDPCmd>& cmd) { return FClient.AsynResetParam(IP, DevAddr, cmd, 0); });
}

TResetEnd TResetRun::Poll() {
  // A request that did not leave never reached the device.
  if (!FCmd.Pending()) return TResetEnd::NotOnline;
  int retCode = 0;
  const int code = FClient.CheckResetParamRet(FCmd.Cmd(), retCode);
  if (code == crWaiting) {
    if (!FCmd.Overdue()) return TResetEnd::Running;
    FCmd.Drop();
    return TResetEnd::TimeOut;
  }
  FCmd.Drop();
  // The client's no-reply code is a timeout; any other final code that is not a reply is reported
  // as NotOnline.
  if (code == crNoReply) return TResetEnd::TimeOut;
  if (code != crReply) return TResetEnd::NotOnline;
  // Reads the device's return code: 0 accepted, 1 refused, 2 not online. Any other value is
  // OtherError.
  switch (retCode) {
    case 0:
      return TResetEnd::Succeeded;
    case 1:
      return TResetEnd::Refused;
    case 2:
      return TResetEnd::NotOnline;
    default:
      return TResetEnd::OtherError;
  }
}

}  // namespace kvz::device
