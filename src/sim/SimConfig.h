#pragma once

// Devices described as text, on the command line (--device "DEVICE") or one per line in a config file:
//   IP [count=N] [type=T] [version=V] [upgrade-version=V] [online=A,B,...] [prop=ADDR:ID:HEX]...
//      [restart=S] [reboot-ms=MS] [busy-ms=MS] [upgrade-result=N] [loss=PCT] [seed=N] [FAULT[@CODE]]...
//      [serial=S] [mac=HEX] [node-id=N] [mask=M] [gateway=G] [fixed-ip] [node-id-result=N]

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/SimDevice.h"

namespace kvz::sim {

class TSimConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One description; count=N gives N devices at consecutive addresses. Throws TSimConfigError naming the word.
std::vector<TSimDeviceConfig> ParseDeviceDescription(std::string_view description);
// Every non-empty line that is not a # comment is a description. Throws TSimConfigError naming file and line.
std::vector<TSimDeviceConfig> ReadConfigFile(const std::string& path);
// The description of the description words, for --help.
std::string DeviceDescriptionHelp();

}  // namespace kvz::sim
