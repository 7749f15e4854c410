#include "LogUnit.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "common/CodePage.h"
#include "common/MyUtilityUnit.h"

namespace kvz::net {

namespace {

std::mutex gLogLock;
std::FILE* gLogFile = nullptr;
// Read without the lock by every datagram, so that a closed log costs no lock and no text.
std::atomic<bool> gLogOpen{false};

void CloseLocked() {
  gLogOpen.store(false, std::memory_order_release);
  if (gLogFile != nullptr) std::fclose(gLogFile);
  gLogFile = nullptr;
}

std::string TimeStamp() {
  TDateTime now = TDateTime::Now();
  return ZeroPad(now.Hour, 2) + ':' + ZeroPad(now.Minute, 2) + ':' + ZeroPad(now.Second, 2) + ':' +
         ZeroPad(now.MilliSecond, 3);
}

}  // namespace

bool OpenLog(const std::string& fileName) {
  std::lock_guard guard(gLogLock);
  CloseLocked();
  gLogFile = std::fopen(fileName.c_str(), "wb");
  gLogOpen.store(gLogFile != nullptr, std::memory_order_release);
  return gLogFile != nullptr;
}

void CloseLog() {
  std::lock_guard guard(gLogLock);
  CloseLocked();
}

bool IsLogOpen() {
  return gLogOpen.load(std::memory_order_acquire);
}

void WriteLog(const std::string& text) {
  if (!IsLogOpen()) return;
  std::lock_guard guard(gLogLock);
  if (gLogFile == nullptr) return;
  std::string line = TimeStamp() + "  " + ToCodePage(text) + "\r\n";
  std::fwrite(line.data(), 1, line.size(), gLogFile);
  // Flushed per line so that the log shows what happened up to a crash or a pulled plug.
  std::fflush(gLogFile);
}

}  // namespace kvz::net
