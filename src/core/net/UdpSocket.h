#pragma once

// The socket module: the only place that includes the operating system's socket headers, so that a port
// to another socket API touches this file alone. Addresses are IPv4 in host byte order.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvz::net {

inline constexpr uint32_t kAnyAddress = 0;

enum class TReceiveResult {
  Data,     // a datagram was received
  Timeout,  // nothing arrived within the receive time-out
  TooLong,  // a datagram longer than the buffer arrived; its bytes were dropped
  Error,    // any other receive error (for example one caused by an ICMP message); see LastError
};

// One datagram of those ReceiveWaiting takes at once.
struct TDatagram {
  TReceiveResult Result = TReceiveResult::Timeout;  // Data, or TooLong with Data empty
  std::string Data;
  uint32_t From = 0;
  uint16_t FromPort = 0;
};

class TUdpSocket {
 public:
  TUdpSocket() = default;
  ~TUdpSocket();
  TUdpSocket(const TUdpSocket&) = delete;
  TUdpSocket& operator=(const TUdpSocket&) = delete;
  TUdpSocket(TUdpSocket&& other) noexcept;
  TUdpSocket& operator=(TUdpSocket&& other) noexcept;

  // Creates the socket. Binding with `reuseAddress` lets several sockets share a multicast port.
  bool Open();
  bool Bind(uint32_t address, uint16_t port, bool reuseAddress = false);
  bool IsOpen() const { return FHandle >= 0; }
  void Close();
  // Wakes a thread blocked in ReceiveFrom on this socket (it then returns Error or Timeout).
  void Shutdown();

  bool SetReceiveTimeout(int milliseconds);
  // ReceiveFrom then returns Timeout at once when nothing is waiting.
  bool SetNonBlocking();
  // Asks the kernel for a receive buffer of this many bytes (it may grant less).
  bool SetReceiveBufferSize(int bytes);
  // The receive buffer the system granted, in bytes (0 when unknown).
  int ReceiveBufferSize() const;
  bool SetBroadcast(bool enabled);
  bool JoinMulticastGroup(uint32_t group, uint32_t localInterface);
  bool SetMulticastInterface(uint32_t localInterface);
  bool SetMulticastLoop(bool enabled);
  bool SetMulticastTTL(int ttl);

  // Sends one datagram; returns false when it could not be handed to the network.
  bool SendTo(std::string_view data, uint32_t address, uint16_t port);
  // Receives one datagram of at most `maxSize` bytes into `data`.
  TReceiveResult ReceiveFrom(std::string& data, uint32_t& fromAddress, uint16_t& fromPort, size_t maxSize);
  // Takes up to `batch.size()` datagrams of at most `maxSize` bytes that are already waiting, in one system
  // call and without blocking: gives how many it took (fewer than asked means none is left), or -1 on a
  // receive error (see LastError).
  int ReceiveWaiting(std::vector<TDatagram>& batch, size_t maxSize);

  uint16_t LocalPort() const;
  int LastError() const { return FLastError.load(std::memory_order_relaxed); }
  std::string LastErrorText() const;

 private:
  friend class TSocketPoller;
  int FHandle = -1;
  // Several threads send on one engine socket; the error of a failed send is a word of its own.
  std::atomic<int> FLastError{0};
};

// Waits for any of many sockets to become readable, so that one thread serves them all.
class TSocketPoller {
 public:
  TSocketPoller();
  ~TSocketPoller();
  TSocketPoller(const TSocketPoller&) = delete;
  TSocketPoller& operator=(const TSocketPoller&) = delete;

  bool IsOpen() const { return FHandle >= 0 && FWakeHandle >= 0; }
  // Watches `socket`, which stays open while it is watched; Wait reports it by `key`.
  bool Add(const TUdpSocket& socket, size_t key);
  // Stops or resumes watching a socket that was added, for a while in which another thread receives on it.
  void Watch(const TUdpSocket& socket, size_t key, bool watched);
  // Waits up to `milliseconds` and gives the keys of the readable sockets (none after a time-out or
  // Interrupt).
  void Wait(int milliseconds, std::vector<size_t>& ready);
  // Ends the current or next Wait at once; from any thread.
  void Interrupt();
  // Waits up to `milliseconds` for `socket` alone, outside the watched set, while another thread may wait in
  // Wait; an Interrupt ends this wait too, and is then taken from Wait.
  enum class TWaitEnd { TimedOut, Readable, Interrupted };
  TWaitEnd WaitFor(const TUdpSocket& socket, int milliseconds);

 private:
  int FHandle = -1;
  int FWakeHandle = -1;
};

// Whether a UDP port can be bound on `address` right now (the socket is closed again at once).
bool CanBindUdpPort(uint32_t address, uint16_t port);

// IPv4 addresses of the network interfaces that are up and not loopback, in the system's order.
std::vector<uint32_t> LocalInterfaceAddresses();

}  // namespace kvz::net
