/*
 * Declares the request (_S) and reply (_R) classes of the online check, reboot and factory reset.
 * A request gets FIP and FDeviceAddr before DoPacking; a reply's fields hold values only after
 * DoParse has read the received bytes.
 */
#pragma once

// Online check, reboot and factory reset: requests and their replies.

#include <string>

#include "net/DataParse.h"

namespace kvz::device {

using net::TParseOf;

class TParse_CheckOnline_S : public TParseOf<TParse_CheckOnline_S> {
 public:
  void DoPacking() override;
  int FDeviceAddr = 0;
  std::string FIP;
};

class TParse_CheckOnline_R : public TParseOf<TParse_CheckOnline_R> {
 public:
  void DoParse() override;
  int FDeviceAddr = 0;
  std::string FIP;
  // True only when the reply carries status byte 6 and that byte is 0.
  bool FOnline = false;
};

class TParse_Reboot_S : public TParseOf<TParse_Reboot_S> {
 public:
  void DoPacking() override;
  int FDeviceAddr = 0;
  std::string FIP;
};

class TParse_Reboot_R : public TParseOf<TParse_Reboot_R> {
 public:
  void DoParse() override;
  // 0 means the device accepts; TRebootRun fails on any other value.
  int FRetCode = 0;
  int FDeviceAddr = 0;
  int FRestartTime = 0;  // seconds
  std::string FIP;
};

class TParse_ResetParam_S : public TParseOf<TParse_ResetParam_S> {
 public:
  void DoPacking() override;
  int FDeviceAddr = 0;
  std::string FIP;
  // Written as one byte, so only its low 8 bits reach the device.
  int FLevel = 0;
};

class TParse_ResetParam_R : public TParseOf<TParse_ResetParam_R> {
 public:
  void DoParse() override;
  int FDeviceAddr = 0;
  std::string FIP;
  // TResetRun reads 0 as accepted, 1 as refused and 2 as not online; a reply too short for the
  // byte gives kMissingDeviceCode.
  int FRetCode = 0;
  int FLevel = 0;
};

void RegisterDeviceUtilityParse();

}  // namespace kvz::device
