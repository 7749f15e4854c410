// Hostile "SWITCH" datagrams against the tool's dispatcher (with a listener, so every answer is decoded
// and handed on) and against the simulated device that answers requests.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "discovery/IPNodeSearch.h"
#include "sim/DiscoveryResponder.h"

namespace {

using namespace kvz::discovery;

class TTouchingListener : public TIPNodeSearchListener {
 public:
  void OnIPNodeFind(TNetIPNode node) override { Touch(node); }
  void OnIPNodeSetup(TNetIPNode node) override { Touch(node); }
  void OnIPNodeSetID(TNetIPNode node, uint8_t result) override { Touch(node, result); }

 private:
  // Reads every field, so a decoder that left one half-made shows up under the sanitizers.
  void Touch(const TNetIPNode& node, uint8_t result = 0) {
    FSum += node.Fserialno.size() + node.Fmac.size() + node.FIP.size() + node.FMask.size() +
            node.FDevType.size() + node.FGateway.size() + node.FOldIP.size() + node.FNodeID + node.FReplyver +
            node.FCanmodifyip + result;
  }
  size_t FSum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TIPNodeSearchThread search;
  static TTouchingListener listener;
  static kvz::sim::TDiscoveryResponder device(
      {}, TNetIPNode{"SN1", "", "10.0.0.2", "255.0.0.0", "DEV", 1, 0, "10.0.0.1", true, ""});
  search.SetListener(&listener);
  std::string_view datagram(reinterpret_cast<const char*>(data), size);
  search.Dispatch(datagram, 0x0A000002);
  search.ClearSearchResult();  // keeps memory flat across runs
  device.Answer(datagram);
  return 0;
}
