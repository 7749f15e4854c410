// Arbitrary datagrams through the engine's receive path: validation, acknowledgements, matching, queueing.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "device/DeviceParse.h"
#include "net/UDPCmdTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kvz::net;
  static TUDPCmdTransfer* engine = [] {
    kvz::device::RegisterDeviceParseClasses();
    // Not started: acknowledgements go out to a loopback port nobody listens on.
    auto* made = new TUDPCmdTransfer(9, *kvz::ParseIPv4("127.0.0.1"));
    made->SetMaxQueuedCmds(16);
    return made;
  }();
  engine->ProcessRecvData(std::string_view(reinterpret_cast<const char*>(data), size), 0x7F000001);
  while (engine->PickCmd()) {
  }
  return 0;
}
