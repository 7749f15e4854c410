/*
 * Wraps IPv4 UDP sockets in Linux calls: opening, binding, socket options, sending, and receiving
 * single datagrams or batches. It also provides an epoll poller with an eventfd wake handle, a
 * port probe and a list of interface addresses. A failing call stores errno in FLastError and
 * returns false or a result code instead of throwing. Every receive on a thread writes into that
 * thread's one buffer, so bytes are copied into the caller's string or TDatagram before the next
 * receive reuses it. Interrupt writes to the eventfd so that a Wait or WaitFor on another thread
 * returns early, and each wait drains the counter so the next one blocks again.
 */
#include "UdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace kvz::net {

namespace {

// One receive buffer per thread, grown on demand and never cleared: zero-filling 64 KiB for every
// datagram cost more than receiving it.
char* ReceiveBuffer(size_t size) {
  // ReceiveFrom and ReceiveWaiting share this buffer on a thread; the returned pointer stays valid
  // only until a later call on the same thread asks for a larger size.
  thread_local std::vector<char> buffer;
  if (buffer.size() < size) buffer.resize(size);
  return buffer.data();
}

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_addr.s_addr = htonl(address);
  socketAddress.sin_port = htons(port);
  return socketAddress;
}

}  // namespace

TUdpSocket::~TUdpSocket() {
  Close();
}

// The moved-from socket is left with handle -1, so its destructor's Close does nothing and only
// one object owns the descriptor.
TUdpSocket::TUdpSocket(TUdpSocket&& other) noexcept
    : FHandle(std::exchange(other.FHandle, -1)), FLastError(other.LastError()) {}

TUdpSocket& TUdpSocket::operator=(TUdpSocket&& other) noexcept {
  if (this != &other) {
    // The descriptor already held is closed first, so assignment does not leak it.
    Close();
    FHandle = std::exchange(other.FHandle, -1);
    FLastError = other.LastError();
  }
  return *this;
}

bool TUdpSocket::Open() {
  // Opening an open socket closes the old descriptor first.
  Close();
  FHandle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  FLastError = FHandle < 0 ? errno : 0;
  return FHandle >= 0;
}

bool TUdpSocket::Bind(uint32_t address, uint16_t port, bool reuseAddress) {
  // A failure to set the reuse option is not reported; only a failed bind returns false.
  if (reuseAddress) {
    int on = 1;
    ::setsockopt(FHandle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  }
  sockaddr_in local = MakeAddress(address, port);
  if (::bind(FHandle, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0) return true;
  FLastError = errno;
  return false;
}

void TUdpSocket::Close() {
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
}

// Unlike Close, the descriptor stays valid afterwards and still has to be released by Close or the
// destructor.
void TUdpSocket::Shutdown() {
  if (FHandle >= 0) ::shutdown(FHandle, SHUT_RDWR);
}

bool TUdpSocket::SetReceiveTimeout(int milliseconds) {
  // Milliseconds are split into seconds and microseconds, e.g. 1500 gives {1, 500000}.
  timeval timeout{milliseconds / 1000, (milliseconds % 1000) * 1000};
  if (::setsockopt(FHandle, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) == 0) return true;
  FLastError = errno;
  return false;
}

bool TUdpSocket::SetNonBlocking() {
  const int flags = ::fcntl(FHandle, F_GETFL);
  // The current flags are read first so that setting O_NONBLOCK keeps the others.
  if (flags >= 0 && ::fcntl(FHandle, F_SETFL, flags | O_NONBLOCK) == 0) return true;
  FLastError = errno;
  return false;
}

// The system may grant a different size than asked; ReceiveBufferSize reports what it holds.
bool TUdpSocket::SetReceiveBufferSize(int bytes) {
  if (::setsockopt(FHandle, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)) == 0) return true;
  FLastError = errno;
  return false;
}

int TUdpSocket::ReceiveBufferSize() const {
  int bytes = 0;
  socklen_t size = sizeof(bytes);
  // A failed query gives 0, not an error code.
  if (::getsockopt(FHandle, SOL_SOCKET, SO_RCVBUF, &bytes, &size) != 0) return 0;
  return bytes;
}

bool TUdpSocket::SetBroadcast(bool enabled) {
  int on = enabled ? 1 : 0;
  if (::setsockopt(FHandle, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0) return true;
  FLastError = errno;
  return false;
}

bool TUdpSocket::JoinMulticastGroup(uint32_t group, uint32_t localInterface) {
  ip_mreq request{};
  request.imr_multiaddr.s_addr = htonl(group);
  request.imr_interface.s_addr = htonl(localInterface);
  if (::setsockopt(FHandle, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof(request)) == 0) return true;
  FLastError = errno;
  return false;
}

bool TUdpSocket::SetMulticastInterface(uint32_t localInterface) {
  in_addr local{};
  local.s_addr = htonl(localInterface);
  if (::setsockopt(FHandle, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof(local)) == 0) return true;
  FLastError = errno;
  return false;
}

bool TUdpSocket::SetMulticastLoop(bool enabled) {
  unsigned char loop = enabled ? 1 : 0;
  if (::setsockopt(FHandle, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof(loop)) == 0) return true;
  FLastError = errno;
  return false;
}

bool TUdpSocket::SetMulticastTTL(int ttl) {
  // The option takes one byte, so only 0 to 255 keep their value; 300 becomes 44.
  unsigned char value = static_cast<unsigned char>(ttl);
  if (::setsockopt(FHandle, IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof(value)) == 0) return true;
  FLastError = errno;
  return false;
}

bool TUdpSocket::SendTo(std::string_view data, uint32_t address, uint16_t port) {
  sockaddr_in remote = MakeAddress(address, port);
  ssize_t sent;
  do {
    // A send cut short by a signal is retried rather than reported.
    sent = ::sendto(FHandle, data.data(), data.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&remote),
                    sizeof(remote));
  } while (sent < 0 && errno == EINTR);
  // A partial send counts as failure and is reported as EMSGSIZE.
  if (sent == static_cast<ssize_t>(data.size())) return true;
  FLastError = sent < 0 ? errno : EMSGSIZE;
  return false;
}

TReceiveResult TUdpSocket::ReceiveFrom(std::string& data, uint32_t& fromAddress, uint16_t& fromPort,
                                       size_t maxSize) {
  char* buffer = ReceiveBuffer(maxSize);
  sockaddr_in remote{};
  socklen_t remoteSize = sizeof(remote);
  ssize_t received;
  do {
    // MSG_TRUNC makes the call report the datagram's real length, so an oversized one is recognised.
    received =
        ::recvfrom(FHandle, buffer, maxSize, MSG_TRUNC, reinterpret_cast<sockaddr*>(&remote), &remoteSize);
  } while (received < 0 && errno == EINTR);
  // Cleared before the result is checked, so on timeout, error or TooLong the caller gets an empty
  // string.
  data.clear();
  if (received < 0) {
    FLastError = errno;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? TReceiveResult::Timeout : TReceiveResult::Error;
  }
  // The sender is filled in even for an oversized datagram, so the caller can tell where it came
  // from.
  fromAddress = ntohl(remote.sin_addr.s_addr);
  fromPort = ntohs(remote.sin_port);
  // With maxSize 1500, a 2000-byte datagram gives received 2000, is reported as TooLong and its
  // bytes are dropped.
  if (static_cast<size_t>(received) > maxSize) {
    FLastError = EMSGSIZE;
    return TReceiveResult::TooLong;
  }
  data.assign(buffer, static_cast<size_t>(received));
  return TReceiveResult::Data;
}

// Takes up to batch.size() waiting datagrams in one call without blocking. It gives their count, 0
// when none wait and -1 on error. Only the first `received` entries of the batch are rewritten;
// the rest keep older contents.
int TUdpSocket::ReceiveWaiting(std::vector<TDatagram>& batch, size_t maxSize) {
  const size_t count = batch.size();
  // The buffer is cut into one slot of maxSize per datagram, e.g. 16 × 65536 bytes is 1 MiB.
  char* buffer = ReceiveBuffer(count * maxSize);
  // Kept per thread, like the buffer: this runs once for every wake-up of a receiving thread.
  thread_local std::vector<mmsghdr> headers;
  thread_local std::vector<iovec> parts;
  thread_local std::vector<sockaddr_in> senders;
  // Headers are zeroed on every call because recvmmsg writes msg_len and the sender length into
  // them.
  headers.assign(count, mmsghdr{});
  parts.resize(count);
  senders.resize(count);
  for (size_t i = 0; i < count; ++i) {
    parts[i] = {buffer + i * maxSize, maxSize};
    headers[i].msg_hdr.msg_iov = &parts[i];
    headers[i].msg_hdr.msg_iovlen = 1;
    headers[i].msg_hdr.msg_name = &senders[i];
    headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
  }
  int received;
  do {
    // MSG_TRUNC makes each length the datagram's real one, so an oversized one is recognised.
    received =
        ::recvmmsg(FHandle, headers.data(), static_cast<unsigned>(count), MSG_DONTWAIT | MSG_TRUNC, nullptr);
  } while (received < 0 && errno == EINTR);
  if (received < 0) {
    FLastError = errno;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  }
  for (size_t i = 0; i < static_cast<size_t>(received); ++i) {
    TDatagram& datagram = batch[i];
    datagram.From = ntohl(senders[i].sin_addr.s_addr);
    datagram.FromPort = ntohs(senders[i].sin_port);
    const size_t length = headers[i].msg_len;
    // An oversized datagram keeps its entry, with its sender and an empty Data, so the batch count
    // still matches.
    datagram.Result = length > maxSize ? TReceiveResult::TooLong : TReceiveResult::Data;
    if (length > maxSize)
      datagram.Data.clear();
    else
      datagram.Data.assign(buffer + i * maxSize, length);
  }
  return received;
}

uint16_t TUdpSocket::LocalPort() const {
  sockaddr_in local{};
  socklen_t size = sizeof(local);
  // 0 when the query fails; after binding port 0 this gives the port the system chose.
  if (::getsockname(FHandle, reinterpret_cast<sockaddr*>(&local), &size) != 0) return 0;
  return ntohs(local.sin_port);
}

std::string TUdpSocket::LastErrorText() const {
  return std::strerror(LastError());
}

namespace {

// The key of the poller's own wake-up handle; socket keys are small indexes.
constexpr uint64_t kInterruptKey = UINT64_MAX;

}  // namespace

TSocketPoller::TSocketPoller()
    : FHandle(::epoll_create1(EPOLL_CLOEXEC)), FWakeHandle(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = kInterruptKey;
  // The wake handle is registered under kInterruptKey so that Wait can tell an interrupt from a
  // socket's readiness.
  if (IsOpen()) ::epoll_ctl(FHandle, EPOLL_CTL_ADD, FWakeHandle, &event);
}

TSocketPoller::~TSocketPoller() {
  if (FHandle >= 0) ::close(FHandle);
  if (FWakeHandle >= 0) ::close(FWakeHandle);
}

bool TSocketPoller::Add(const TUdpSocket& socket, size_t key) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = key;
  return ::epoll_ctl(FHandle, EPOLL_CTL_ADD, socket.FHandle, &event) == 0;
}

void TSocketPoller::Watch(const TUdpSocket& socket, size_t key, bool watched) {
  epoll_event event{};
  // An empty event mask keeps the socket registered but silent, so watching can resume with
  // another MOD and no second Add.
  event.events = watched ? static_cast<uint32_t>(EPOLLIN) : 0;
  event.data.u64 = key;
  ::epoll_ctl(FHandle, EPOLL_CTL_MOD, socket.FHandle, &event);
}

// Reports at most 64 ready keys per call. Interrupts are drained but never reported, so an
// interrupted or failed wait may return an empty `ready`.
void TSocketPoller::Wait(int milliseconds, std::vector<size_t>& ready) {
  ready.clear();
  epoll_event events[64];
  const int count = ::epoll_wait(FHandle, events, 64, milliseconds);
  for (int i = 0; i < count; ++i) {
    if (events[i].data.u64 != kInterruptKey) {
      ready.push_back(static_cast<size_t>(events[i].data.u64));
      continue;
    }
    uint64_t interrupts = 0;  // taken, so that the next Wait waits again
    [[maybe_unused]] ssize_t taken = ::read(FWakeHandle, &interrupts, sizeof(interrupts));
  }
}

// Polls the one socket and the wake handle directly. When both are ready, Interrupted wins, and
// the queued datagram shows up again on the next wait.
TSocketPoller::TWaitEnd TSocketPoller::WaitFor(const TUdpSocket& socket, int milliseconds) {
  pollfd watched[2] = {{socket.FHandle, POLLIN, 0}, {FWakeHandle, POLLIN, 0}};
  if (::poll(watched, 2, milliseconds) <= 0) return TWaitEnd::TimedOut;
  if (watched[1].revents == 0) return TWaitEnd::Readable;
  uint64_t interrupts = 0;
  [[maybe_unused]] ssize_t taken = ::read(FWakeHandle, &interrupts, sizeof(interrupts));
  return TWaitEnd::Interrupted;
}

// Several interrupts before a wait add up in the eventfd counter and end only one wait, because
// the reader takes the whole counter.
void TSocketPoller::Interrupt() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(FWakeHandle, &one, sizeof(one));
}

bool CanBindUdpPort(uint32_t address, uint16_t port) {
  // The probe is closed by its destructor on return, so a port that could be bound is free again
  // afterwards; no reuse option is set.
  TUdpSocket probe;
  return probe.Open() && probe.Bind(address, port);
}

// Gives the IPv4 addresses of up, non-loopback interfaces in host byte order, one entry per
// address; the list is empty when getifaddrs fails.
std::vector<uint32_t> LocalInterfaceAddresses() {
  std::vector<uint32_t> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return addresses;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    addresses.push_back(ntohl(reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr));
  }
  ::freeifaddrs(list);
  return addresses;
}

}  // namespace kvz::net
