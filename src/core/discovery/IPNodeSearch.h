#pragma once

// The discovery search thread: one per process. It owns the discovery sockets, receives every "SWITCH"
// answer, keeps the devices found and hands them to the one listener of the moment. Requests are built
// and sent on the caller's thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "discovery/NetIPNode.h"
#include "net/UdpSocket.h"

namespace kvz::discovery {

inline constexpr uint16_t kDiscoveryPort = 25007;
inline constexpr uint32_t kDiscoveryGroup = 0xEC060601;  // 236.6.6.1
inline constexpr const char* kBindSearchPortError = "Bind Search Port Error!";

struct TSearchConfig {
  uint16_t LocalPort = kDiscoveryPort;   // where answers arrive (0: any free port, for tests)
  uint16_t RemotePort = kDiscoveryPort;  // where devices listen
  uint32_t Group = kDiscoveryGroup;      // where requests go
  // With a bind address the sockets use that one address: answers are received on it, requests leave
  // through it and the search carries it. Without one, the search goes out once per local address.
  std::optional<uint32_t> BindAddress;
  // The addresses a search of all devices carries; empty = the bind address, or else GetLocalIPList().
  std::vector<uint32_t> SearchAddresses;
};

// Receives what the search thread hands out, on the search thread. Every node is a copy the listener
// owns. A listener must not wait for the thread that clears it.
class TIPNodeSearchListener {
 public:
  virtual ~TIPNodeSearchListener() = default;
  // A device answered a search; listed once per device and address until the next ClearSearchResult.
  virtual void OnIPNodeFind(TNetIPNode node) = 0;
  // A device answered a setup request: FOldIP is the present address, FIP the new one.
  virtual void OnIPNodeSetup(TNetIPNode node) = 0;
  // A device answered a set-node-ID request; FIP and FOldIP are the address it answered from.
  virtual void OnIPNodeSetID(TNetIPNode node, uint8_t result) = 0;
};

class TIPNodeSearchThread {
 public:
  explicit TIPNodeSearchThread(TSearchConfig config = {});
  ~TIPNodeSearchThread();
  TIPNodeSearchThread(const TIPNodeSearchThread&) = delete;
  TIPNodeSearchThread& operator=(const TIPNodeSearchThread&) = delete;

  // Binds the receiving socket and sets its 10 ms receive time-out; false when either fails.
  bool Open();
  void Close();
  // Starts the receiving loop on its own thread.
  void Start();
  // Asks the loop to end and waits until it has.
  void Stop();
  bool Running() const { return FRunning.load(std::memory_order_acquire); }
  // The port answers arrive on (useful when the configuration asked for any free port).
  uint16_t ListenPort() const { return FLisnSock.LocalPort(); }

  // 6 rounds, 50 ms apart: one search of all devices per search address. Blocks about 300 ms. False when
  // not one search could be sent (no local address, or the network refused every datagram).
  bool BigSearch();
  // The sends below return false when the datagram could not be sent (it is logged either way).
  bool SmallSearch(const TNetIPNode& node);
  bool SetupNode(const TNetIPNode& node);
  bool ModifyNodeID(const TNetIPNode& node, uint16_t newNodeID);
  bool DevRing(const TNetIPNode& node);

  void ClearSearchResult();
  std::vector<TNetIPNode> FoundNodes() const;

  // One listener at a time: the last one set receives everything. ClearListener(listener) ends that
  // listener's registration (and only its own); when it returns, the listener is not being called and
  // never will be again.
  void SetListener(TIPNodeSearchListener* listener);
  void ClearListener(TIPNodeSearchListener* listener);

  // Handles one received datagram from `sender` (host order): logs it, decodes it and tells the listener.
  void Dispatch(std::string_view datagram, uint32_t sender);

 private:
  void Execute();
  bool SendRequest(net::TUdpSocket& socket, std::string_view datagram);
  void OnSearchAnswer(std::string_view datagram);
  void OnSetupAnswer(std::string_view datagram);
  void OnSetNodeIDAnswer(std::string_view datagram, uint32_t sender);
  // Appends the node unless an equal one was found before; true when it is new.
  bool AddFoundNode(const TNetIPNode& node);

  TSearchConfig FConfig;
  net::TUdpSocket FSendSock;   // searches of all devices
  net::TUdpSocket FSendSock2;  // one-node requests: small search, setup, set node ID, ring
  net::TUdpSocket FLisnSock;   // receives every answer
  std::vector<uint32_t> FSelfIPList;
  uint16_t FSearchNodeID = 0;  // node ID of a search of all devices

  mutable std::mutex FFindLock;
  std::vector<TNetIPNode> FFindNodes;

  // Held while the listener is called, so that clearing it waits for a delivery under way. Recursive so
  // that a listener may clear itself from its own callback.
  std::recursive_mutex FListenerLock;
  TIPNodeSearchListener* FListener = nullptr;

  std::atomic<bool> FRunning{false};
  std::atomic<bool> FTerminated{false};
  std::thread FThread;
};

// The process-wide search thread. StartNodeSearch creates, opens and starts it (doing nothing while it
// exists); when the port cannot be bound it leaves no thread and returns false, and the caller tells the
// user kBindSearchPortError. StopNodeSearch ends and frees it.
bool StartNodeSearch(const TSearchConfig& config = {});
void StopNodeSearch();
// The running search thread, or nullptr.
TIPNodeSearchThread* NodeSearchThread();

}  // namespace kvz::discovery
