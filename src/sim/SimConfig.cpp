/*
 * Turns device descriptions "IP word word ..." into simulated-device configurations.
 * ParseDeviceDescription reads the address and hands each following word to ApplyWord, which tries
 * the general words, then the discovery words, then the fault table, and throws TSimConfigError on
 * anything else. All words are applied to one configuration before it is copied once per address
 * of count. ReadConfigFile does this for each line that is neither blank nor a comment and
 * prefixes any error with the file and line number.
 */
#include "SimConfig.h"

#include <charconv>
#include <sstream>

#include "common/CodePage.h"
#include "common/FileUtil.h"
#include "discovery/SwitchDatagram.h"

namespace kvz::sim {

namespace {

// NeedsValue says whether the word must be written NAME=N or bare NAME; AddFault throws when the
// use does not match.
struct TFaultWord {
  const char* Name;
  TSimFault::TKind Kind;
  bool NeedsValue;
};

constexpr TFaultWord kFaultWords[] = {
    {"no-ack", TSimFault::fkNoAck, false},
    {"ack-only", TSimFault::fkAckOnly, false},
    {"error-ack", TSimFault::fkErrorAck, false},
    {"refuse", TSimFault::fkRefuse, true},
    {"wrong-class", TSimFault::fkWrongClass, false},
    {"bad-checksum", TSimFault::fkBadChecksum, false},
    {"dup", TSimFault::fkDuplicate, false},
    {"reply-first", TSimFault::fkReplyFirst, false},
    {"delay", TSimFault::fkDelay, true},
    {"drop-in", TSimFault::fkDropIn, true},
    {"drop-ack", TSimFault::fkDropAck, true},
    {"drop-reply", TSimFault::fkDropReply, true},
    {"mute-after", TSimFault::fkMuteAfter, true},
};

// Accepts only the whole text as one number in `base`: empty text, trailing characters or a value
// outside int64 all throw with the word named.
int64_t Number(std::string_view text, std::string_view word, int base = 10) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    throw TSimConfigError("not a number in \"" + std::string(word) + "\"");
  return value;
}

// Keeps empty parts: "1::2" gives "1", "" and "2", and empty text gives one empty part, so a
// missing field reaches Number and throws.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// "prop=65535:2:0A0B" stores the bytes 0A 0B for address 65535, ID 2; a later prop with the same
// address and ID replaces the earlier one.
void AddProperty(TSimDeviceConfig& config, std::string_view value, std::string_view word) {
  std::vector<std::string_view> parts = Split(value, ':');
  if (parts.size() != 3) throw TSimConfigError("prop needs ADDR:ID:HEX in \"" + std::string(word) + "\"");
  std::optional<TBytes> bytes = HexToBytes(parts[2]);
  if (!bytes) throw TSimConfigError("not hexadecimal bytes in \"" + std::string(word) + "\"");
  config.Properties[{static_cast<int>(Number(parts[0], word)), static_cast<int>(Number(parts[1], word))}] =
      *bytes;
}

// Both ends are inclusive, so NumberInRange(text, word, 255) takes 0 to 255.
int64_t NumberInRange(std::string_view text, std::string_view word, int64_t last) {
  int64_t value = Number(text, word);
  if (value < 0 || value > last)
    throw TSimConfigError("out of range 0 to " + std::to_string(last) + " in \"" + std::string(word) + "\"");
  return value;
}

// The address is parsed and printed again, so the stored text is always in IPv4ToText's form.
std::string Address(std::string_view text, std::string_view word) {
  std::optional<uint32_t> address = IsIPv4Text(text) ? ParseIPv4(text) : std::nullopt;
  if (!address) throw TSimConfigError("not an IPv4 address in \"" + std::string(word) + "\"");
  return IPv4ToText(*address);
}

// The discovery words; false when `name` is none of them.
bool ApplyDiscoveryWord(TSimDiscoveryConfig& settings, std::string_view name, std::string_view value,
                        std::string_view word) {
  if (name == "serial") {
    // The length is counted in code-page bytes, the form the serial number is sent in, and must be
    // at most kSerialWidth.
    if (value.empty() || ToCodePage(value).size() > discovery::kSerialWidth)
      throw TSimConfigError("serial number must be 1 to 12 characters in \"" + std::string(word) + "\"");
    settings.Serial = value;
  } else if (name == "mac") {
    std::optional<TBytes> mac = HexToBytes(value);
    if (!mac || mac->size() != 6)
      throw TSimConfigError("MAC needs 12 hex digits in \"" + std::string(word) + "\"");
    // Printed again from the parsed bytes, so the stored MAC is in BytesToHex's form whatever case
    // or layout was given.
    settings.Mac = BytesToHex(*mac);
  } else if (name == "node-id") {
    settings.NodeID = static_cast<uint16_t>(NumberInRange(value, word, 65535));
  } else if (name == "mask") {
    settings.Mask = Address(value, word);
  } else if (name == "gateway") {
    settings.Gateway = Address(value, word);
  } else if (name == "node-id-result") {
    settings.NodeIDResult = static_cast<uint8_t>(NumberInRange(value, word, 255));
  } else if (word == "fixed-ip") {
    settings.CanChangeIP = false;
  } else {
    return false;
  }
  return true;
}

bool AddFault(TSimDeviceConfig& config, std::string_view name, std::string_view value, bool hasValue,
              std::string_view word) {
  std::optional<uint16_t> code;
  // The request code after '@' is cut from the value when there is one, else from the name:
  // "refuse=3@3001" gives value 3 and code 0x3001, and "no-ack@3003" gives name no-ack and code
  // 0x3003. A bad code throws even when the name is unknown.
  if (size_t at = (hasValue ? value : name).find('@'); at != std::string_view::npos) {
    std::string_view& text = hasValue ? value : name;
    code = static_cast<uint16_t>(Number(text.substr(at + 1), word, 16));
    text = text.substr(0, at);
  }
  for (const TFaultWord& fault : kFaultWords) {
    if (name != fault.Name) continue;
    if (fault.NeedsValue != hasValue) throw TSimConfigError("wrong use of \"" + std::string(word) + "\"");
    // Faults accumulate in the order given; without a value the number is 0.
    config.Faults.push_back({fault.Kind, hasValue ? static_cast<int>(Number(value, word)) : 0, code});
    return true;
  }
  return false;
}

// The word splits at its first '=', and a word without one has an empty value, so number() throws
// for a bare numeric word such as "count". Scalar words overwrite earlier ones, so the last one
// wins.
void ApplyWord(TSimDeviceConfig& config, int& count, std::string_view word) {
  size_t equals = word.find('=');
  std::string_view name = word.substr(0, equals);
  std::string_view value = equals == std::string_view::npos ? std::string_view() : word.substr(equals + 1);
  const bool hasValue = equals != std::string_view::npos;
  auto number = [&] { return static_cast<int>(Number(value, word)); };
  if (name == "count")
    count = number();
  else if (name == "type")
    config.DevType = ToCodePage(value);
  else if (name == "version")
    config.Version = ToCodePage(value);
  else if (name == "upgrade-version")
    config.UpgradeVersion = ToCodePage(value);
  else if (name == "restart")
    config.RestartTime = number();
  else if (name == "reboot-ms")
    config.RebootMs = number();
  else if (name == "busy-ms")
    config.BusyMs = number();
  else if (name == "upgrade-result")
    config.UpgradeResult = number();
  else if (name == "loss")
    config.LossPercent = number();
  else if (name == "seed")
    config.Seed = static_cast<uint32_t>(number());
  else if (name == "prop")
    AddProperty(config, value, word);
  else if (name == "online") {
    // "online=1,2" marks addresses 1 and 2 online; an empty entry throws through Number.
    for (std::string_view address : Split(value, ','))
      config.Online.insert(static_cast<int>(Number(address, word)));
  } else if (!ApplyDiscoveryWord(config.Discovery, name, value, word) &&
             !AddFault(config, name, value, hasValue, word)) {
    throw TSimConfigError("unknown word \"" + std::string(word) + "\"");
  }
}

}  // namespace

std::vector<TSimDeviceConfig> ParseDeviceDescription(std::string_view description) {
  std::istringstream words{std::string(description)};
  std::string ip;
  if (!(words >> ip)) throw TSimConfigError("empty device description");
  // Only the first word is the address; every later word is a setting, whatever its order.
  std::optional<uint32_t> first = IsIPv4Text(ip) ? ParseIPv4(ip) : std::nullopt;
  if (!first) throw TSimConfigError("not an IPv4 address: \"" + ip + "\"");
  TSimDeviceConfig config;
  int count = 1;
  for (std::string word; words >> word;) ApplyWord(config, count, word);
  // Checked after all words, so count may appear anywhere in the description.
  if (count < 1 || count > 65536) throw TSimConfigError("count must be 1 to 65536");
  std::vector<TSimDeviceConfig> devices;
  for (int i = 0; i < count; ++i) {
    config.IP = IPv4ToText(*first + static_cast<uint32_t>(i));
    devices.push_back(config);
  }
  return devices;
}

std::vector<TSimDeviceConfig> ReadConfigFile(const std::string& path) {
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) throw TSimConfigError(path + ": cannot be read");
  std::vector<TSimDeviceConfig> devices;
  int lineNumber = 0;
  // Every line is counted, blank and comment lines included, so the reported number matches the
  // file.
  for (const std::string& line : SplitLines(DecodeTextFile(*bytes))) {
    ++lineNumber;
    std::string text = Trim(line);
    if (text.empty() || text[0] == '#') continue;
    try {
      for (auto& device : ParseDeviceDescription(text)) devices.push_back(std::move(device));
    } catch (const TSimConfigError& error) {
      // Only TSimConfigError is caught and rethrown with the file and line prefixed; any other
      // exception passes through unchanged.
      throw TSimConfigError(path + " line " + std::to_string(lineNumber) + ": " + error.what());
    }
  }
  return devices;
}

// Every word listed here is one that ApplyWord, ApplyDiscoveryWord or kFaultWords accepts.
std::string DeviceDescriptionHelp() {
  return R"(A device is described as "IP word word ...":
  count=N             N devices at consecutive addresses from IP
  type=T              device type, property 2 of the node (default SIM-DEVICE)
  version=V           firmware version (default V1.0.0)
  upgrade-version=V   version reported after a successful upgrade (default: unchanged)
  online=A,B,...      device addresses behind the node that are online (0, the node, always is)
  prop=ADDR:ID:HEX    a stored property (ADDR 65535 is the node itself); repeatable
  restart=S           restart time in the reboot reply, seconds (default 30)
  reboot-ms=MS        upgrade reboot to upgrade-finished notice (default 2000)
  busy-ms=MS          version checks answer "busy" this long after the notice (default 1000)
  upgrade-result=N    return code of the upgrade-finished notice (default 0)
  loss=PCT seed=N     lose PCT percent of the datagrams in both directions, at random
Discovery (kvz-devsim --discovery), the same for every device of the description when given:
  serial=S            serial number, up to 12 characters (default SIM and 9 digits of the address)
  mac=HEX             MAC address, 12 hex digits (default 02, the address, 00)
  node-id=N           node ID (default: the last two bytes of the address as a number)
  mask=M gateway=G    subnet mask (default 255.255.255.0) and gateway (default: .1 of the subnet)
  fixed-ip            the device refuses new IP settings (stays silent on setup requests)
  node-id-result=N    result of set-node-ID requests (default 0, done; others refuse)
Faults, each for every request or only for one request code with @CODE (4 hex digits, e.g. @3003):
  no-ack              ignore the request          ack-only         acknowledge, never reply
  error-ack           answer an error ack         refuse=N         reply with return code N
  wrong-class         reply of another class      bad-checksum     reply with a corrupt checksum
  dup                 every reply twice           reply-first      reply before the acknowledgement
  delay=MS            reply MS late               drop-in=N        lose the first N requests
  drop-ack=N          lose the first N acks       drop-reply=N     lose the first N replies
  mute-after=N        take N requests, then ignore every later one
Example: --device "127.0.0.2 count=3 type=IM-A online=1,2 refuse=3@3001"
)";
}

}  // namespace kvz::sim
