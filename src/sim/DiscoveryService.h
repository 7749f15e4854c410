#pragma once

// Discovery as a service of the simulator: every simulated device answers "SWITCH" requests on the
// discovery group with the discovery settings of its configuration.

#include <memory>
#include <string>
#include <vector>

#include "discovery/NetIPNode.h"
#include "sim/DiscoveryResponder.h"
#include "sim/Simulator.h"

namespace kvz::sim {

// What a device reports to discovery when it starts: the fields of its configuration, the empty ones
// derived from its address.
discovery::TNetIPNode DiscoverySettingsOf(const TSimDeviceConfig& config);

class TDiscoveryService : public TSimService {
 public:
  bool Start(const std::vector<std::shared_ptr<TSimDevice>>& devices, std::string& error) override;
  void Stop() override;

 private:
  std::vector<std::unique_ptr<TDiscoveryResponder>> FResponders;
};

}  // namespace kvz::sim
