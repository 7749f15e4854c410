#pragma once

// The device side of the UDP command protocol, served by a thread per endpoint, or by one thread per
// processor for large sites: every device listens on its own address on each port, acknowledges, answers
// through its model, retransmits its own notices until acknowledged, answers a retransmitted request as it
// answered the first time (for a few seconds, as retransmissions come within 1.5 s), and misbehaves as its
// faults say.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/Clock.h"
#include "net/UDPCmdTransfer.h"
#include "sim/Simulator.h"

namespace kvz::sim {

class TEndpointGroup;

class TCommandService : public TSimService {
 public:
  // `clock` times notices, delays and how long an answered request is remembered.
  explicit TCommandService(std::vector<uint16_t> ports = {net::kUtilityPort, net::kFilePort},
                           TClock& clock = SystemClock());
  ~TCommandService() override;
  bool Start(const std::vector<std::shared_ptr<TSimDevice>>& devices, std::string& error) override;
  void Stop() override;

 private:
  std::vector<uint16_t> FPorts;
  TClock& FClock;
  std::vector<std::unique_ptr<TEndpointGroup>> FGroups;
};

}  // namespace kvz::sim
