/*
 * Packs and parses the file-transfer messages on code 0x30 (download and upgrade) and code 0x31
 * (upload and query), and converts the device's 32-bit resource time to and from a calendar date.
 * Each reply reads its code through ReturnCodeAt with kMissingFileCode as the fallback, so a reply
 * too short for its code byte reads as a failure. The upload replies also reject a reply whose
 * length disagrees with its fields. Text crosses the wire through the code page in fixed widths.
 */
#include "FileParse.h"

#include "common/CodePage.h"
#include "device/DeviceParse.h"

namespace kvz::device {

using net::TByteReader;
using net::TByteWriter;

namespace {

constexpr uint8_t kQueryMark = 0x01;
constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
int64_t DaysFromCivil(int year, int month, int day) {
  // Moves January and February into the previous year, so each counted year runs from March to
  // February and the leap day comes last.
  year -= month <= 2;
  // An era is 400 years of 146097 days; the subtraction makes negative years round down to the
  // earlier era.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // With March as index 0, (153*m+2)/5 gives the days before month m: April (index 1) gives 31.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // Worked example: 2000-03-01 gives era 5, yearOfEra 0 and dayOfYear 0, so the result is 5*146097
  // - 719468 = 11017 days.
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, TDateTime& value) {
  // Shifts the count so day 0 is 0000-03-01, the start of an era.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Worked example: days 0 gives era 4, dayOfEra 135080, yearOfEra 369 and dayOfYear 306, so
  // monthIndex is 10.
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  value.Day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  value.Month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  // Month indexes 10 and 11 are January and February of the next calendar year, hence the +1. The
  // example above ends as 1970-01-01.
  value.Year = static_cast<int>(yearOfEra + era * 400 + (value.Month <= 2));
}

TBytes ResIDOnly(int resID) {
  return IntToBytes(static_cast<uint32_t>(resID), 2);
}

std::string CodePageText(const TByteReader& data, size_t offset, size_t width) {
  return FromCodePage(data.Text(offset, width));
}

}  // namespace

TDateTime ResTimeToDateTime(uint32_t seconds) {
  TDateTime value;
  // Unsigned division covers the whole 32-bit range, up to days in 2106.
  CivilFromDays(seconds / kSecondsPerDay, value);
  uint32_t secondOfDay = seconds % kSecondsPerDay;
  value.Hour = static_cast<int>(secondOfDay / 3600);
  value.Minute = static_cast<int>(secondOfDay / 60 % 60);
  value.Second = static_cast<int>(secondOfDay % 60);
  return value;
}

uint32_t DateTimeToResTime(const TDateTime& value) {
  int64_t seconds = DaysFromCivil(value.Year, value.Month, value.Day) * kSecondsPerDay + value.Hour * 3600 +
                    value.Minute * 60 + value.Second;
  // Results outside 0 to 2^32-1 seconds, such as dates before 1970, are reduced modulo 2^32 by the
  // cast.
  return static_cast<uint32_t>(seconds);
}

void TParse_FT_DOWNLOAD_REQ_S::DoPacking() {
  // 2 bytes of resource id, 4 of total length, 2 of packet length, the digest zero-padded to 16
  // bytes, and the name space-padded to 44 bytes: 70 bytes in all.
  FCmdData = TByteWriter()
                 .U16(FResID)
                 .U32(FTotalLen)
                 .U16(FPackLen)
                 .Fixed(FMD5Str, kDigestSize, '\0')
                 .Fixed(ToCodePage(FFileName), kFileNameWidth, ' ')
                 .Data();
}

void TParse_FT_DOWNLOAD_REQ_R::DoParse() {
  TByteReader data(FCmdData);
  FResID = data.U16(0);
  FAgree = ReturnCodeAt(data, 2, kMissingFileCode);
  // Byte 2 is the device's agree code; bytes 3-4 are the packet length in its reply.
  FPackLen = data.U16(3);
}

void TParse_FT_DOWNLOAD_TRANS_S::DoPacking() {
  // The packet number is cut to 16 bits, so packet 65536 goes out as 0; the packet data follows
  // the 6-byte header.
  FCmdData = TByteWriter().U16(FResID).U16(FPackNo & 0xFFFF).U16(FPackLen).Bytes(FPackData).Take();
}

void TParse_FT_DOWNLOAD_TRANS_R::DoParse() {
  TByteReader data(FCmdData);
  FResID = data.U16(0);
  FRetCode = ReturnCodeAt(data, 2, kMissingFileCode);
}

void TParse_FT_DOWNLOAD_END_S::DoPacking() {
  FCmdData = ResIDOnly(FResID);
}

void TParse_FT_DOWNLOAD_END_R::DoParse() {
  TByteReader data(FCmdData);
  FResID = data.U16(0);
  FRetCode = ReturnCodeAt(data, 2, kMissingFileCode);
}

void TParse_FT_DOWNLOAD_CANCEL_S::DoPacking() {
  FCmdData = ResIDOnly(FResID);
}

void TParse_FT_DOWNLOAD_CANCEL_R::DoParse() {
  TByteReader data(FCmdData);
  FResID = data.U16(0);
  FRetCode = ReturnCodeAt(data, 2, kMissingFileCode);
}

void TParse_FT_Upgrade_Reboot_S::DoPacking() {
  // Resource id, 32-bit firmware size, packet length, then the digest zero-padded to 16 bytes.
  FCmdData = TByteWriter().U16(FResID).U32(FFirmSize).U16(FPackLen).Fixed(FFirmMD5, kDigestSize, '\0').Data();
}

void TParse_FT_Upgrade_Reboot_R::DoParse() {
  TByteReader data(FCmdData);
  FResID = data.U16(0);
  FRetCode = ReturnCodeAt(data, 2, kMissingFileCode);
}

void TParse_FT_Upgrade_CheckVersion_S::DoPacking() {
  FCmdData = ResIDOnly(FResID);
}

void TParse_FT_Upgrade_CheckVersion_R::DoParse() {
  TByteReader data(FCmdData);
  FResID = data.U16(0);
  FRetCode = ReturnCodeAt(data, 2, kMissingFileCode);
  // Bytes 3-20 hold the version text, bytes 21-24 the length, and bytes 25-40 the digest.
  FVersion = CodePageText(data, 3, kVersionWidth);
  FLength = data.U32(21);
  FMD5Str = data.Bytes(25, kDigestSize);
}

void TParse_FT_Upgrade_Finished_R::DoParse() {
  TByteReader data(FCmdData);
  FResID = data.U16(0);
  FRetCode = ReturnCodeAt(data, 2, kMissingFileCode);
}

void TParse_FT_UPLOAD_REQ_S::DoPacking() {
  FCmdData = ResIDOnly(FResID);
}

void TParse_FT_UPLOAD_REQ_R::DoParse() {
  TByteReader data(FCmdData);
  FResID = data.U16(0);
  FRetCode = ReturnCodeAt(data, 2, kMissingFileCode);
  // A nonzero code, or a reply shorter than the 25 bytes that run through the digest, reports
  // kMissingFileCode and leaves the size, digest and name fields as they were.
  if (FRetCode != 0 || data.Size() < 25) {
    FRetCode = kMissingFileCode;
    return;
  }
  FTotalLen = data.U32(3);
  FPackLen = data.U16(7);
  FMD5Str = data.Bytes(9, kDigestSize);
  FFileName = CodePageText(data, 25, kFileNameWidth);
}

void TParse_FT_Upload_TRANS_S::DoPacking() {
  FCmdData = TByteWriter().U16(FResID).U16(FPackNo & 0xFFFF).U16(FPackLen).Data();
}

void TParse_FT_Upload_TRANS_R::DoParse() {
  TByteReader data(FCmdData);
  FResID = data.U16(0);
  FRetCode = ReturnCodeAt(data, 2, kMissingFileCode);
  FPackNo = data.U16(3);
  FPackLen = data.U16(5);
  FPackData.clear();
  // Accepted only when the reply is exactly the 7-byte header plus FPackLen bytes: FPackLen 512
  // needs 519 bytes. Anything else fails with empty data.
  if (FRetCode == 0 && data.Size() == static_cast<size_t>(FPackLen) + 7)
    FPackData = data.Rest(7);
  else
    FRetCode = kMissingFileCode;
}

void TParse_FT_Upload_END_S::DoPacking() {
  // The tool's result code travels as the single byte after the resource id.
  FCmdData = TByteWriter().U16(FResID).U8(FRetCode).Data();
}

void TParse_FT_Upload_END_R::DoParse() {
  // The reply carries only the resource id; Upload_End counts any parsed reply as success.
  FResID = TByteReader(FCmdData).U16(0);
}

void TParse_FT_Upload_CANCEL_S::DoPacking() {
  FCmdData = ResIDOnly(FResID);
}

void TParse_FT_Upload_CANCEL_R::DoParse() {
  TByteReader data(FCmdData);
  FResID = data.U16(0);
  FRetCode = ReturnCodeAt(data, 2, kMissingFileCode);
}

void TParse_FT_QUERY_S::DoPacking() {
  // The leading mark byte shifts the reply's fields by one: resource id at 1, state at 3, digest
  // at 4-19, time at 20-23.
  FCmdData = TByteWriter().U8(kQueryMark).U16(FResID).Data();
}

void TParse_FT_QUERY_R::DoParse() {
  TByteReader data(FCmdData);
  FResID = data.U16(1);
  FRetState = ReturnCodeAt(data, 3, kMissingFileCode);
  FMD5str = data.Bytes(4, kDigestSize);
  FResTime = ResTimeToDateTime(data.U32(20));
}

void TParse_FT_Relpy_Download_S::DoPacking() {
  FCmdData = TByteWriter().U16(FResID).U8(FAgree).U16(FPackLen).Data();
}

void TParse_FT_Relpy_TRANS_S::DoPacking() {
  FCmdData = TByteWriter().U16(FResID).U8(FRetCode).Data();
}

void TParse_FT_Relpy_END_S::DoPacking() {
  FCmdData = TByteWriter().U16(FResID).U8(FRetCode).Data();
}

void RegisterFileParse() {
  RegisterParse<TParse_FT_DOWNLOAD_REQ_S>("S", 0x30, 0x01);
  RegisterParse<TParse_FT_DOWNLOAD_TRANS_S>("S", 0x30, 0x02);
  RegisterParse<TParse_FT_DOWNLOAD_END_S>("S", 0x30, 0x03);
  RegisterParse<TParse_FT_DOWNLOAD_CANCEL_S>("S", 0x30, 0x04);
  RegisterParse<TParse_FT_Upgrade_Reboot_S>("S", 0x30, 0x11);
  RegisterParse<TParse_FT_Upgrade_CheckVersion_S>("S", 0x30, 0x12);
  RegisterParse<TParse_FT_UPLOAD_REQ_S>("S", 0x31, 0x01);
  RegisterParse<TParse_FT_Upload_TRANS_S>("S", 0x31, 0x02);
  RegisterParse<TParse_FT_Upload_END_S>("S", 0x31, 0x03);
  RegisterParse<TParse_FT_Upload_CANCEL_S>("S", 0x31, 0x04);
  RegisterParse<TParse_FT_QUERY_S>("S", 0x31, 0x05);
  RegisterParse<TParse_FT_DOWNLOAD_REQ_R>("R", 0x30, 0x81);
  RegisterParse<TParse_FT_DOWNLOAD_TRANS_R>("R", 0x30, 0x82);
  RegisterParse<TParse_FT_DOWNLOAD_END_R>("R", 0x30, 0x83);
  RegisterParse<TParse_FT_DOWNLOAD_CANCEL_R>("R", 0x30, 0x84);
  RegisterParse<TParse_FT_Upgrade_Reboot_R>("R", 0x30, 0x91);
  RegisterParse<TParse_FT_Upgrade_CheckVersion_R>("R", 0x30, 0x92);
  // The upgrade-finished notice 0x13 arrives unasked, so it has a reply parser but no request;
  // FileTransceiver keeps these notices queued.
  RegisterParse<TParse_FT_Upgrade_Finished_R>("R", 0x30, 0x13);
  RegisterParse<TParse_FT_UPLOAD_REQ_R>("R", 0x31, 0x81);
  RegisterParse<TParse_FT_Upload_TRANS_R>("R", 0x31, 0x82);
  RegisterParse<TParse_FT_Upload_END_R>("R", 0x31, 0x83);
  RegisterParse<TParse_FT_Upload_CANCEL_R>("R", 0x31, 0x84);
  RegisterParse<TParse_FT_QUERY_R>("R", 0x31, 0x85);
}

}  // namespace kvz::device
