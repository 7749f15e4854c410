/*
 * Returns the addresses from net::LocalInterfaceAddresses in the order listed, keeping only the
 * first 21.
 */
#include "LocalIPUnit.h"

#include "net/UdpSocket.h"

namespace kvz::discovery {

std::vector<uint32_t> GetLocalIPList() {
  std::vector<uint32_t> addresses = net::LocalInterfaceAddresses();
  if (addresses.size() > kMaxLocalInterfaces) addresses.resize(kMaxLocalInterfaces);
  return addresses;
}

}  // namespace kvz::discovery
