#pragma once

// The device side of discovery for the simulator: one simulated device that listens on the discovery
// group, answers searches, takes new address settings and node IDs, and answers to the discovery port of
// the requester.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "common/MyUtilityUnit.h"
#include "discovery/IPNodeSearch.h"
#include "discovery/NetIPNode.h"
#include "net/UdpSocket.h"

namespace kvz::sim {

struct TDiscoveryResponderConfig {
  uint32_t Address = 0;                             // the device's own address (host order)
  uint32_t Group = discovery::kDiscoveryGroup;      // joined on Address when it is a multicast group
  uint16_t Port = discovery::kDiscoveryPort;        // where requests arrive (0: any free port)
  uint16_t AnswerPort = discovery::kDiscoveryPort;  // port of the requester that answers go to
  uint8_t SetNodeIDResult = 0;                      // result of set-node-ID requests; 0 = done
};

class TDiscoveryResponder {
 public:
  // `settings` is what the device reports: IP, mask, gateway, MAC, serial number, node ID, device type,
  // reply version and whether it allows IP changes.
  TDiscoveryResponder(TDiscoveryResponderConfig config, discovery::TNetIPNode settings);
  ~TDiscoveryResponder();
  TDiscoveryResponder(const TDiscoveryResponder&) = delete;
  TDiscoveryResponder& operator=(const TDiscoveryResponder&) = delete;

  // Binds, joins the group and starts answering; false when the sockets cannot be set up.
  bool Start();
  void Stop();
  // The port requests arrive on.
  uint16_t ListenPort() const { return FListenSocket.LocalPort(); }

  discovery::TNetIPNode Settings() const;

  // What the device answers to one request, after applying it; nothing when it stays silent.
  std::optional<TBytes> Answer(std::string_view request);

 private:
  void Run();
  std::optional<TBytes> AnswerSearch(std::string_view request);
  std::optional<TBytes> AnswerSetup(std::string_view request);
  std::optional<TBytes> AnswerSetNodeID(std::string_view request);

  TDiscoveryResponderConfig FConfig;
  mutable std::mutex FSettingsLock;
  discovery::TNetIPNode FSettings;
  net::TUdpSocket FListenSocket;
  net::TUdpSocket FAnswerSocket;
  std::atomic<bool> FStopping{false};
  std::thread FThread;
};

}  // namespace kvz::sim
