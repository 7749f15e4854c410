#pragma once

// A network namespace of the test's own for discovery over real multicast: loopback up, multicast on and,
// unless told otherwise, a route for 224.0.0.0/4. It has a name of its own and is deleted again whatever
// happens. Creating one needs root; without it Created() is false and the test says so and is skipped.

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

namespace kvz {

class TNetNamespace {
 public:
  explicit TNetNamespace(bool multicastRoute = true) {
    std::random_device random;
    FName = "kvzdisc-" + std::to_string(::getpid()) + "-" + std::to_string(random() % 100000);
    FCreated = Run("ip netns add " + FName + " 2>/dev/null");
    FReady =
        FCreated && Run("ip -n " + FName + " link set lo up && ip -n " + FName + " link set lo multicast on" +
                        (multicastRoute ? " && ip -n " + FName + " route add 224.0.0.0/4 dev lo" : ""));
  }
  ~TNetNamespace() {
    if (FCreated) Run("ip netns del " + FName);
  }
  TNetNamespace(const TNetNamespace&) = delete;
  TNetNamespace& operator=(const TNetNamespace&) = delete;

  bool Created() const { return FCreated; }
  bool Ready() const { return FReady; }
  const std::string& Name() const { return FName; }
  // The prefix that runs a command inside the namespace.
  std::string Exec() const { return "ip netns exec " + FName + " "; }

  // Moves the calling thread into the namespace; threads it starts afterwards are in it too, so a test
  // process calls it first thing, before any thread exists.
  bool Enter() const {
    const int fd = ::open(("/run/netns/" + FName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool entered = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return entered;
  }

 private:
  static bool Run(const std::string& command) {
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string FName;
  bool FCreated = false;
  bool FReady = false;
};

}  // namespace kvz
