#pragma once

// The devices of a project, as the simulator plays them: one device per IP node with an address, which
// answers for itself and for the devices behind it. Each device takes the device type, properties and
// parameters of its library view: the view the project names for it, or else the library's first view of
// its class, so that a project without chosen views still meets devices the program can describe.

#include <string>
#include <vector>

#include "project/ProjectData.h"
#include "sim/SimDevice.h"

namespace kvz {
class TViewManager;
}

namespace kvz::sim {

// A firmware package the simulated devices of its device type install: after an upgrade they report the
// package's version.
struct TSiteFirmware {
  std::string DevType;
  std::string Version;
};

// Reads a firmware package's device type and version; TSimConfigError when it is not a valid package.
TSiteFirmware ReadSiteFirmware(const std::string& packageFile);

// The devices of a project file with the library of `libFolder` (catalogues and DevList.xml), loaded
// into the program's catalogues. TSimConfigError names the file that cannot be used.
std::vector<TSimDeviceConfig> ReadProjectSite(const std::string& projectFile, const std::string& libFolder,
                                              const std::vector<TSiteFirmware>& firmware);

// One simulated device per IP node whose IP is an IPv4 address; nodes without one are left out. The
// library's catalogues (Catalogues()) must be loaded, as the views' data types resolve through them.
std::vector<TSimDeviceConfig> ProjectSiteDevices(const TProject& project, TViewManager& library,
                                                 const std::vector<TSiteFirmware>& firmware = {});

}  // namespace kvz::sim
