/*
 * Starts one TDiscoveryResponder per simulated device with the settings DiscoverySettingsOf
 * derives from its configuration; the first device that cannot start stops all the others and
 * reports its address.
 */
#include "DiscoveryService.h"

#include "common/CodePage.h"

namespace kvz::sim {

discovery::TNetIPNode DiscoverySettingsOf(const TSimDeviceConfig& config) {
  const TSimDiscoveryConfig& wanted = config.Discovery;
  // An IP that does not parse counts as address 0 for every derived field.
  const uint32_t address = ParseIPv4(config.IP).value_or(0);
  const uint32_t mask = ParseIPv4(wanted.Mask).value_or(0);
  discovery::TNetIPNode node;
  node.Fserialno = wanted.Serial.empty() ? "SIM" + ZeroPad(address & 0xFFFFFF, 9) : wanted.Serial;
  // 02: a locally administered MAC, which no real interface carries.
  node.Fmac = wanted.Mac.empty() ? "02" + BytesToHex(IntToBytes(address, 4)) + "00" : wanted.Mac;
  node.FIP = IPv4ToText(address);
  node.FMask = IPv4ToText(mask);
  node.FGateway = wanted.Gateway.empty() ? IPv4ToText((address & mask) | 1) : wanted.Gateway;
  node.FDevType = FromCodePage(config.DevType);
  node.FNodeID = wanted.NodeID.value_or(static_cast<uint16_t>(address & 0xFFFF));
  node.FReplyver = 1;
  node.FCanmodifyip = wanted.CanChangeIP;
  return node;
}

bool TDiscoveryService::Start(const std::vector<std::shared_ptr<TSimDevice>>& devices, std::string& error) {
  for (const std::shared_ptr<TSimDevice>& device : devices) {
    const TSimDeviceConfig& config = device->Config();
    TDiscoveryResponderConfig responder;
    responder.Address = ParseIPv4(config.IP).value_or(0);
    responder.SetNodeIDResult = config.Discovery.NodeIDResult;
    FResponders.push_back(std::make_unique<TDiscoveryResponder>(responder, DiscoverySettingsOf(config)));
    if (!FResponders.back()->Start()) {
      error = "cannot answer discovery on " + config.IP + " (port 25007 of 236.6.6.1 taken, or no multicast)";
      // Stop clears every responder, the failed one included, so none keeps a thread or socket.
      Stop();
      return false;
    }
  }
  return true;
}

void TDiscoveryService::Stop() {
  // Destroying each responder runs its destructor, which stops its thread and closes its sockets.
  FResponders.clear();
}

}  // namespace kvz::sim
