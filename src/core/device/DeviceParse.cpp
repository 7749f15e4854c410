/*
 * Runs the three registrations once per process; call_once makes concurrent first callers wait
 * until that single run finishes.
 */
#include "DeviceParse.h"

#include <mutex>

#include "device/DeviceParamParse.h"
#include "device/DeviceUtilityParse.h"
#include "device/FileParse.h"

namespace kvz::device {

void RegisterDeviceParseClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterDeviceUtilityParse();
    RegisterFileParse();
    RegisterDeviceParamParse();
  });
}

}  // namespace kvz::device
