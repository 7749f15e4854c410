#pragma once

// Property read, write and reset: requests and their replies (command group 11).

#include "common/MyUtilityUnit.h"
#include "net/DataParse.h"

namespace kvz::device {

using net::TParseOf;

inline constexpr int kNodeSelfAddr = 0xFFFF;  // addresses the IP node itself
inline constexpr int kDevTypePropertyID = 2;
inline constexpr int kDevTypeLength = 18;
inline constexpr size_t kMaxPropertyLength = 255;  // the length travels in one byte

class TParse_ReadProperty_S : public TParseOf<TParse_ReadProperty_S> {
 public:
  void DoPacking() override;
  int FStartPos = 0;
  int FPropertyID = 0;
  int FLen = 0;
  int FDeviceAddr = 0;
};

// The fields both property replies carry.
struct TPropertyReplyFields {
  int FStartPos = 0;
  TBytes FPropData;
  int FPropertyID = 0;
  int FLen = 0;
  uint8_t FReturnCode = 0;
  int FDeviceAddr = 0;
};

class TParse_ReadProperty_R : public TParseOf<TParse_ReadProperty_R>, public TPropertyReplyFields {
 public:
  void DoParse() override;
};

class TParse_WriteProperty_S : public TParseOf<TParse_WriteProperty_S> {
 public:
  void DoPacking() override;
  int FStartPos = 0;
  TBytes FPropData;
  int FPropertyID = 0;
  int FLen = 0;
  int FDeviceAddr = 0;
};

class TParse_WriteProperty_R : public TParseOf<TParse_WriteProperty_R>, public TPropertyReplyFields {
 public:
  void DoParse() override;
};

class TParse_ResetProperty_S : public TParseOf<TParse_ResetProperty_S> {
 public:
  int FDeviceAddr = 0;
};

class TParse_ResetProperty_R : public TParseOf<TParse_ResetProperty_R> {
 public:
  int FDeviceAddr = 0;
  uint8_t FReturnCode = 0;
};

void RegisterDeviceParamParse();

}  // namespace kvz::device
