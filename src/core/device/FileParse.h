/*
 * Declares the packers (_S) and parsers (_R) of file transfer, with the fixed field widths they
 * share and the resource-time conversions. A caller fills an _S object's fields and calls
 * DoPacking; an _R object's fields hold values only after DoParse has read the received bytes.
 */
#pragma once

// The file-transfer messages: download (30 01-30 04), firmware upgrade (30 11-30 13), upload (31 01-31 04),
// resource query (31 05), and the tool's answers to transfers a device starts.

#include <cstdint>
#include <string>

#include "common/MyUtilityUnit.h"
#include "net/DataParse.h"

namespace kvz::device {

using net::TParseOf;

// The file-name field is space-padded to this width on send and read back at this width.
inline constexpr size_t kFileNameWidth = 44;
// Width of the version text in the check-version reply.
inline constexpr size_t kVersionWidth = 18;
// Size of an MD5 digest; shorter digests are zero-padded when sent.
inline constexpr size_t kDigestSize = 16;

// A device's resource time: seconds since 1970-01-01 00:00 taken as a local date and time, no zone shift.
TDateTime ResTimeToDateTime(uint32_t seconds);
// Inverse of ResTimeToDateTime for dates from 1970 up to the 32-bit limit.
uint32_t DateTimeToResTime(const TDateTime& value);

class TParse_FT_DOWNLOAD_REQ_S : public TParseOf<TParse_FT_DOWNLOAD_REQ_S> {
 public:
  void DoPacking() override;
  // Written as 16 bits.
  int FPackLen = 0;
  uint32_t FTotalLen = 0;
  TBytes FMD5Str;
  int FResID = 0;
  // DoPacking writes this field through ToCodePage; FileTransceiver fills it with the bare file
  // name only.
  std::string FFileName;  // UTF-8; travels in the code page
};

class TParse_FT_DOWNLOAD_REQ_R : public TParseOf<TParse_FT_DOWNLOAD_REQ_R> {
 public:
  void DoParse() override;
  // The device's answer code; kMissingFileCode when the reply has no byte 2.
  int FAgree = 0;
  int FResID = 0;
  int FPackLen = 0;
};

class TParse_FT_DOWNLOAD_TRANS_S : public TParseOf<TParse_FT_DOWNLOAD_TRANS_S> {
 public:
  void DoPacking() override;
  int FPackLen = 0;
  // Written right after the 6-byte header; FileTransceiver sets FPackLen to its size.
  TBytes FPackData;
  // Only the low 16 bits are sent.
  int FPackNo = 0;
  int FResID = 0;
};

class TParse_FT_DOWNLOAD_TRANS_R : public TParseOf<TParse_FT_DOWNLOAD_TRANS_R> {
 public:
  void DoParse() override;
  int FRetCode = 0;
  int FResID = 0;
};

class TParse_FT_DOWNLOAD_END_S : public TParseOf<TParse_FT_DOWNLOAD_END_S> {
 public:
  void DoPacking() override;
  int FResID = 0;
};

class TParse_FT_DOWNLOAD_END_R : public TParseOf<TParse_FT_DOWNLOAD_END_R> {
 public:
  void DoParse() override;
  int FResID = 0;
  int FRetCode = 0;
};

class TParse_FT_DOWNLOAD_CANCEL_S : public TParseOf<TParse_FT_DOWNLOAD_CANCEL_S> {
 public:
  void DoPacking() override;
  int FResID = 0;
};

class TParse_FT_DOWNLOAD_CANCEL_R : public TParseOf<TParse_FT_DOWNLOAD_CANCEL_R> {
 public:
  void DoParse() override;
  int FRetCode = 0;
  int FResID = 0;
};

class TParse_FT_Upgrade_Reboot_S : public TParseOf<TParse_FT_Upgrade_Reboot_S> {
 public:
  void DoPacking() override;
  int FResID = 0;
  uint32_t FFirmSize = 0;
  int FPackLen = 0;
  // Zero-padded to kDigestSize on the wire.
  TBytes FFirmMD5;
};

class TParse_FT_Upgrade_Reboot_R : public TParseOf<TParse_FT_Upgrade_Reboot_R> {
 public:
  void DoParse() override;
  int FRetCode = 0;
  int FResID = 0;
};

class TParse_FT_Upgrade_CheckVersion_S : public TParseOf<TParse_FT_Upgrade_CheckVersion_S> {
 public:
  void DoPacking() override;
  int FResID = 0;
};

class TParse_FT_Upgrade_CheckVersion_R : public TParseOf<TParse_FT_Upgrade_CheckVersion_R> {
 public:
  void DoParse() override;
  int FRetCode = 0;
  int FResID = 0;
  // Read from bytes 21-24 of the reply.
  uint32_t FLength = 0;
  // Decoded from the 18-byte field at offset 3.
  std::string FVersion;
  TBytes FMD5Str;
};

class TParse_FT_Upgrade_Finished_R : public TParseOf<TParse_FT_Upgrade_Finished_R> {
 public:
  void DoParse() override;
  int FRetCode = 0;
  int FResID = 0;
};

class TParse_FT_UPLOAD_REQ_S : public TParseOf<TParse_FT_UPLOAD_REQ_S> {
 public:
  void DoPacking() override;
  int FResID = 0;
};

class TParse_FT_UPLOAD_REQ_R : public TParseOf<TParse_FT_UPLOAD_REQ_R> {
 public:
  void DoParse() override;
  int FPackLen = 0;
  // Kept unchanged whenever DoParse reports kMissingFileCode.
  uint32_t FTotalLen = 0;
  TBytes FMD5Str;
  int FResID = 0;
  int FRetCode = 0;
  std::string FFileName;
};

class TParse_FT_Upload_TRANS_S : public TParseOf<TParse_FT_Upload_TRANS_S> {
 public:
  void DoPacking() override;
  int FPackLen = 0;
  int FPackNo = 0;
  int FResID = 0;
};

class TParse_FT_Upload_TRANS_R : public TParseOf<TParse_FT_Upload_TRANS_R> {
 public:
  void DoParse() override;
  int FRetCode = 0;
  int FPackNo = 0;
  int FResID = 0;
  int FPackLen = 0;
  // Empty unless the reply's length matches FPackLen exactly.
  TBytes FPackData;
};

class TParse_FT_Upload_END_S : public TParseOf<TParse_FT_Upload_END_S> {
 public:
  void DoPacking() override;
  int FResID = 0;
  // The tool's own result for the upload, sent as one byte.
  int FRetCode = 0;
};

class TParse_FT_Upload_END_R : public TParseOf<TParse_FT_Upload_END_R> {
 public:
  void DoParse() override;
  int FResID = 0;
};

class TParse_FT_Upload_CANCEL_S : public TParseOf<TParse_FT_Upload_CANCEL_S> {
 public:
  void DoPacking() override;
  int FResID = 0;
};

class TParse_FT_Upload_CANCEL_R : public TParseOf<TParse_FT_Upload_CANCEL_R> {
 public:
  void DoParse() override;
  int FRetCode = 0;
  int FResID = 0;
};

class TParse_FT_QUERY_S : public TParseOf<TParse_FT_QUERY_S> {
 public:
  void DoPacking() override;
  int FResID = 0;
};

class TParse_FT_QUERY_R : public TParseOf<TParse_FT_QUERY_R> {
 public:
  void DoParse() override;
  int FResID = 0;
  // Taken from the 32-bit value at bytes 20-23, with no time-zone shift.
  TDateTime FResTime;
  TBytes FMD5str;
  // State code at byte 3; QueryRes copies the digest and time only when it is 0.
  int FRetState = 0;
};

// The tool's answers to transfers a device starts; not registered, the caller sets their code.
class TParse_FT_Relpy_Download_S : public TParseOf<TParse_FT_Relpy_Download_S> {
 public:
  void DoPacking() override;
  int FResID = 0;
  int FPackLen = 0;
  // Sent as one byte after the resource id, followed by FPackLen.
  int FAgree = 0;
};

class TParse_FT_Relpy_TRANS_S : public TParseOf<TParse_FT_Relpy_TRANS_S> {
 public:
  void DoPacking() override;
  int FResID = 0;
  // Not packed: DoPacking writes only FResID and FRetCode.
  int FPackLen = 0;
  int FRetCode = 0;
};

class TParse_FT_Relpy_END_S : public TParseOf<TParse_FT_Relpy_END_S> {
 public:
  void DoPacking() override;
  int FResID = 0;
  // Not packed: DoPacking writes only FResID and FRetCode.
  int FPackLen = 0;
  int FRetCode = 0;
};

void RegisterFileParse();

}  // namespace kvz::device
