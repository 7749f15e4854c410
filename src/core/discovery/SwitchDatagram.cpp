/*
 * Builds and decodes the fixed-layout "SWITCH" discovery datagrams. Each message's layout is one
 * generic lambda that calls IPv4, Mac, Text, Int and Flag on a codec. Build runs the lambda over a
 * zero-filled TSwitchWriter, and Decode runs it over a TSwitchReader bound to the received bytes,
 * so one offset table serves both directions. The decoders check neither the mark nor the code;
 * SwitchCodeOf does that.
 */
#include "SwitchDatagram.h"

#include "common/CodePage.h"

namespace kvz::discovery {

namespace {

constexpr std::string_view kMark = "SWITCH";
constexpr size_t kMacWidth = 6;

// Writes fields into a zero-filled datagram of fixed length; a field that would not fit is cut at the end
// (the layouts below all fit).
class TSwitchWriter {
 public:
  // The mark fills bytes 0 to 5 and the code bytes 6 and 7, so layouts place fields from offset 8
  // on; any byte no field covers stays zero.
  TSwitchWriter(TSwitchCode code, size_t length) : FBytes(length, '\0') {
    Put(0, kMark);
    Put(kMark.size(), IntToBytes(static_cast<uint16_t>(code), 2));
  }

  void IPv4(size_t offset, const std::string& ip) { Put(offset, IPv4TextToBytes(ip)); }
  void Mac(size_t offset, const std::string& mac) {
    // Only a 12-character text that HexToBytes accepts is written; any other MAC, including an
    // empty one, becomes six zero bytes.
    std::optional<TBytes> bytes = mac.size() == 2 * kMacWidth ? HexToBytes(mac) : std::nullopt;
    Put(offset, bytes.value_or(TBytes(kMacWidth, '\0')));
  }
  // The text is converted first and cut afterwards, so `width` counts encoded bytes; a shorter
  // text leaves the rest of the field zero.
  void Text(size_t offset, size_t width, const std::string& text) {
    Put(offset, std::string_view(ToCodePage(text)).substr(0, width));
  }
  // The width is the size of the field's own type: a uint16_t node ID takes 2 bytes, the uint32_t
  // time 4 and the uint8_t result 1, so changing a field's type changes the layout.
  template <class TInt>
  void Int(size_t offset, TInt value) {
    Put(offset, IntToBytes(value, sizeof(TInt)));
  }
  void Flag(size_t offset, bool value) { Put(offset, TBytes(1, value ? '\1' : '\0')); }

  TBytes Take() { return std::move(FBytes); }

 private:
  // Clips rather than grows: in a 60-byte datagram a 4-byte field at 58 writes only 2 bytes, and
  // one at 60 writes nothing.
  void Put(size_t offset, std::string_view bytes) {
    if (offset >= FBytes.size()) return;
    FBytes.replace(offset, std::min(bytes.size(), FBytes.size() - offset),
                   bytes.substr(0, FBytes.size() - offset));
  }

  TBytes FBytes;
};

// Reads fields from a received datagram. A field that reaches past the end reads as empty or zero and
// marks the datagram incomplete; nothing outside the datagram is ever touched.
class TSwitchReader {
 public:
  explicit TSwitchReader(std::string_view datagram) : FBytes(datagram) {}

  void IPv4(size_t offset, std::string& ip) { ip = IPv4BytesToText(Get(offset, 4)); }
  void Mac(size_t offset, std::string& mac) { mac = BytesToHex(Get(offset, kMacWidth)); }
  void Text(size_t offset, size_t width, std::string& text) {
    text = FromCodePage(TrimControls(Get(offset, width)));
  }
  template <class TInt>
  void Int(size_t offset, TInt& value) {
    value = static_cast<TInt>(BytesToInt(Get(offset, sizeof(TInt))));
  }
  void Flag(size_t offset, bool& value) { value = BytesToInt(Get(offset, 1)) != 0; }

  bool Complete() const { return !FShort; }

 private:
  // Written as width > size - offset so that offset + width cannot overflow; in a 40-byte datagram
  // a 2-byte field at 40 fails (2 > 0) and one at 38 succeeds.
  std::string_view Get(size_t offset, size_t width) {
    if (offset > FBytes.size() || width > FBytes.size() - offset) {
      FShort = true;
      return {};
    }
    return FBytes.substr(offset, width);
  }

  // Devices pad with zero bytes or blanks: drop every character with a code of 32 or less at both ends.
  static std::string_view TrimControls(std::string_view text) {
    // Comparing as unsigned char keeps bytes of 128 and above, which are negative as char, from
    // counting as padding.
    auto isPad = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && isPad(text.front())) text.remove_prefix(1);
    while (!text.empty() && isPad(text.back())) text.remove_suffix(1);
    return text;
  }

  std::string_view FBytes;
  bool FShort = false;
};

// One description per message: offsets and widths, used by both the writer and the reader.
constexpr auto kSearchLayout = [](auto& codec, auto& search) {
  // The auto parameters let one lambda take a const message with the writer and a mutable one with
  // the reader; bytes the layout skips stay zero when built and are ignored when decoded.
  codec.IPv4(14, search.LocalIP);
  codec.IPv4(24, search.LocalIP2);
  codec.Int(40, search.NodeID);
};

// The flag at 75 is the last field, so 76 bytes is the shortest answer that decodes.
constexpr auto kSearchAnswerLayout = [](auto& codec, auto& node) {
  codec.IPv4(24, node.FIP);
  codec.IPv4(28, node.FMask);
  codec.IPv4(32, node.FGateway);
  codec.Mac(36, node.Fmac);
  codec.Text(42, kSerialWidth, node.Fserialno);
  codec.Int(54, node.FNodeID);
  codec.Text(56, kDevTypeWidth, node.FDevType);
  codec.Int(74, node.FReplyver);
  codec.Flag(75, node.FCanmodifyip);
};

// The device type ends at byte 61, which is why BuildSetup uses 62 bytes; the same layout serves
// request and answer.
constexpr auto kSetupLayout = [](auto& codec, auto& node) {
  codec.IPv4(8, node.FOldIP);
  codec.IPv4(12, node.FIP);
  codec.IPv4(16, node.FMask);
  codec.IPv4(20, node.FGateway);
  codec.Mac(24, node.Fmac);
  codec.Text(30, kSerialWidth, node.Fserialno);
  codec.Int(42, node.FNodeID);
  codec.Text(44, kDevTypeWidth, node.FDevType);
};

constexpr auto kSetNodeIDLayout = [](auto& codec, auto& request) {
  codec.Text(16, kSerialWidth, request.Serialno);
  codec.Int(28, request.NewNodeID);
  codec.Text(30, kDevTypeWidth, request.DevType);
  codec.Int(54, request.Time);
};

constexpr auto kSetNodeIDAnswerLayout = [](auto& codec, auto& answer) {
  codec.Text(16, kSerialWidth, answer.Node.Fserialno);
  codec.Int(28, answer.Node.FNodeID);
  codec.Text(30, kDevTypeWidth, answer.Node.FDevType);
  codec.Mac(48, answer.Node.Fmac);
  codec.Int(58, answer.Result);
};

constexpr auto kRingLayout = [](auto& codec, auto& node) {
  codec.Text(28, kSerialWidth, node.Fserialno);
  codec.Int(40, node.FNodeID);
  codec.IPv4(42, node.FIP);
};

constexpr auto kNoticeLayout = [](auto& codec, auto& node) {
  codec.IPv4(8, node.FIP);
  codec.IPv4(12, node.FMask);
  codec.IPv4(16, node.FGateway);
  codec.Mac(20, node.Fmac);
  codec.Text(26, kSerialWidth, node.Fserialno);
  codec.Int(38, node.FNodeID);
  codec.Text(40, kDevTypeWidth, node.FDevType);
};

template <class TMessage, class TLayout>
TBytes Build(TSwitchCode code, size_t length, const TMessage& message, TLayout layout) {
  TSwitchWriter writer(code, length);
  layout(writer, message);
  return writer.Take();
}

// The whole layout runs even after a field falls short; Complete is checked only at the end, so a
// partly read message is never returned.
template <class TMessage, class TLayout>
std::optional<TMessage> Decode(std::string_view datagram, TLayout layout) {
  TSwitchReader reader(datagram);
  TMessage message;
  layout(reader, message);
  if (!reader.Complete()) return std::nullopt;
  return message;
}

}  // namespace

// Needs the six-byte mark plus two code bytes; SameText ignores letter case, and the code is
// returned whether or not TSwitchCode names it.
std::optional<uint16_t> SwitchCodeOf(std::string_view datagram) {
  if (datagram.size() < kMark.size() + 2 || !SameText(datagram.substr(0, kMark.size()), kMark))
    return std::nullopt;
  return static_cast<uint16_t>(BytesToInt(datagram.substr(kMark.size(), 2)));
}

TBytes BuildSearch(const std::string& localIP, uint16_t nodeID) {
  return Build(TSwitchCode::Search, 60, TSearchRequest{localIP, localIP, nodeID}, kSearchLayout);
}

std::optional<TSearchRequest> DecodeSearch(std::string_view datagram) {
  return Decode<TSearchRequest>(datagram, kSearchLayout);
}

TBytes BuildSearchAnswer(const TNetIPNode& node) {
  return Build(TSwitchCode::SearchAnswer, 76, node, kSearchAnswerLayout);
}

std::optional<TNetIPNode> DecodeSearchAnswer(std::string_view datagram) {
  return Decode<TNetIPNode>(datagram, kSearchAnswerLayout);
}

TBytes BuildSetup(const TNetIPNode& node, TSwitchCode code) {
  return Build(code, 62, node, kSetupLayout);
}

std::optional<TNetIPNode> DecodeSetup(std::string_view datagram) {
  return Decode<TNetIPNode>(datagram, kSetupLayout);
}

// Only the serial number and device type come from the node; its present node ID and IP are not
// sent.
TBytes BuildSetNodeID(const TNetIPNode& node, uint16_t newNodeID, uint32_t time) {
  return Build(TSwitchCode::SetNodeID, 58, TSetNodeIDRequest{node.Fserialno, node.FDevType, newNodeID, time},
               kSetNodeIDLayout);
}

std::optional<TSetNodeIDRequest> DecodeSetNodeID(std::string_view datagram) {
  return Decode<TSetNodeIDRequest>(datagram, kSetNodeIDLayout);
}

TBytes BuildSetNodeIDAnswer(const TNetIPNode& node, uint8_t result) {
  return Build(TSwitchCode::SetNodeIDAnswer, 59, TSetNodeIDAnswer{node, result}, kSetNodeIDAnswerLayout);
}

std::optional<TSetNodeIDAnswer> DecodeSetNodeIDAnswer(std::string_view datagram) {
  return Decode<TSetNodeIDAnswer>(datagram, kSetNodeIDAnswerLayout);
}

TBytes BuildRing(const TNetIPNode& node) {
  return Build(TSwitchCode::Ring, 46, node, kRingLayout);
}

std::optional<TNetIPNode> DecodeRing(std::string_view datagram) {
  return Decode<TNetIPNode>(datagram, kRingLayout);
}

TBytes BuildNotice(const TNetIPNode& node) {
  return Build(TSwitchCode::Notice, 58, node, kNoticeLayout);
}

std::optional<TNetIPNode> DecodeNotice(std::string_view datagram) {
  return Decode<TNetIPNode>(datagram, kNoticeLayout);
}

uint32_t SecondsSince1970(const TDateTime& value) {
  // Days from the civil calendar (proleptic Gregorian), counted from 1970-01-01.
  int year = value.Year - (value.Month <= 2 ? 1 : 0);
  // January and February count as the previous year's last months, so a leap day ends a counted
  // year; the era is floored for negative years, e.g. year -1 gives (-1 - 399) / 400 = -1.
  int era = (year >= 0 ? year : year - 399) / 400;
  int yearOfEra = year - era * 400;
  // Days are counted from 1 March: March gives (0 + 2) / 5 = 0, January (1530 + 2) / 5 = 306, then
  // Day - 1 is added.
  int dayOfYear = (153 * (value.Month + (value.Month > 2 ? -3 : 9)) + 2) / 5 + value.Day - 1;
  int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // Traced for 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, days =
  // 584388 + 135080 - 719468 = 0.
  int64_t days = static_cast<int64_t>(era) * 146097 + dayOfEra - 719468;
  int64_t seconds = days * 86400 + value.Hour * 3600 + value.Minute * 60 + value.Second;
  return static_cast<uint32_t>(seconds);
}

}  // namespace kvz::discovery
