#pragma once

// The client of the file-transfer messages: each operation sends one request to one device through the
// engine of port 25008, blocks until the reply or the time-out, and gives the device's code or its own.
// The download steps also come without blocking: their code then goes to a callback on the engine's
// receiving thread. It keeps no transfer state; many workers use it at once.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/MyUtilityUnit.h"
#include "device/DeviceClient.h"

namespace kvz::device {

// Codes of the download operations besides the device's own.
inline constexpr uint8_t kFileNoReply = 254;   // success reported, but no reply of the expected class
inline constexpr uint8_t kFileSendFail = 255;  // not delivered, or no reply in time

struct TUpgradeResults;

// Where a download step that does not block reports its code.
using TCodeDone = std::function<void(uint8_t)>;

class TFileTransceiver : public TDeviceClient {
 public:
  explicit TFileTransceiver(uint16_t port = net::kFilePort, const TClientTimeouts& timeouts = {})
      : TDeviceClient(port, timeouts) {}

  bool Open() override;

  uint8_t Download_Req(const std::string& IP, int ResID, const std::string& FileName, const TBytes& MD5Str,
                       int PackLen, uint32_t TotalLen);
  uint8_t Download_Trans(const std::string& IP, int ResID, std::string_view Data, int Len, int PackNo);
  uint8_t Download_End(const std::string& IP, int ResID);
  bool Download_Cancel(const std::string& IP, int ResID);
  // The same steps without blocking; the cancel's code is 0 when the device agreed.
  void Download_ReqAsync(const std::string& IP, int ResID, const std::string& FileName, const TBytes& MD5Str,
                         int PackLen, uint32_t TotalLen, TCodeDone done);
  void Download_TransAsync(const std::string& IP, int ResID, std::string_view Data, int Len, int PackNo,
                           TCodeDone done);
  void Download_EndAsync(const std::string& IP, int ResID, TCodeDone done);
  void Download_CancelAsync(const std::string& IP, int ResID, TCodeDone done);
  // The reply's state (0: the device holds the resource, then ResTime and MD5Str describe it), 254 or 255.
  uint8_t QueryRes(const std::string& IP, int ResID, TDateTime& ResTime, TBytes& MD5Str);

  bool Upgrade_Check(const std::string& IP, int ResID, TBytes& MD5Str, uint32_t& FirmSize,
                     std::string& Version, int& RetCode);
  bool Upgrade_Reboot(const std::string& IP, int ResID, const TBytes& MD5Str, int PackLen, uint32_t FirmSize);
  // The return code of the upgrade-finished notice from that address, or -1 when none has arrived.
  int GetUpgradeResult(const std::string& IP);
  // Drops the notices stored for that address (call just before Upgrade_Reboot).
  void ClearUpgradeResult(const std::string& IP);

  bool Upload_Req(const std::string& IP, int ResID, std::string& FileName, TBytes& MD5Str, int& PackLen,
                  uint32_t& TotalLen);
  bool Upload_Trans(const std::string& IP, int ResID, TBytes& PackData, int& RetLen, int PackLen, int PackNo);
  bool Upload_End(const std::string& IP, int ResID, int RetCode);
  bool Upload_Cancel(const std::string& IP, int ResID);

 private:
  template <class Reply>
  struct TExchange;
  // Sends the packer's request; `then` gets the outcome, which tells 255 (failed), 254 (no such reply) or
  // the reply.
  template <class Reply, class Then>
  void ExchangeAsync(net::TBaseParse& packer, uint8_t code, uint8_t subCode, const std::string& ip,
                     int timeOut, Then then);
  // Sends a download step and reports the code the reply's `field` holds, or the failure, logged under the
  // step's name.
  template <class Reply, class Field>
  void DownloadStepAsync(net::TBaseParse& packer, uint8_t subCode, const std::string& ip, Field field,
                         const char* step, const char* failedStep, TCodeDone done);
  // ExchangeAsync, waiting for the outcome.
  template <class Reply>
  TExchange<Reply> Exchange(net::TBaseParse& packer, uint8_t code, uint8_t subCode, const std::string& ip,
                            int timeOut);
  void CollectUpgradeResults();

  std::atomic<TUpgradeResults*> FUpgradeResults{nullptr};  // shared by every transceiver of the same engine
};

}  // namespace kvz::device
