// kvz-devsim: simulated devices on loopback (or any local) addresses, until SIGINT or SIGTERM.

#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>

#include "common/AppPath.h"
#include "net/LogUnit.h"
#include "sim/CommandService.h"
#include "sim/DiscoveryService.h"
#include "sim/ProjectSite.h"
#include "sim/SimConfig.h"

int main(int argc, char** argv) {
  using namespace kvz::sim;
  CLI::App app{"kvz-devsim: simulated devices for kvz and the desktop program", "kvz-devsim"};
  std::vector<std::string> descriptions, configFiles, projectFiles, firmwareFiles;
  std::string libFolder = kvz::LibraryFolder().string();
  // Defaults to the utility and file ports; --port replaces both.
  std::vector<uint16_t> ports{kvz::net::kUtilityPort, kvz::net::kFilePort};
  std::string logFile;
  bool discovery = false;
  app.add_option("--device", descriptions, "A device: \"IP word ...\" (see below); repeatable")
      ->type_name("DEVICE");
  app.add_option("--config", configFiles, "A file with one device description per line")->type_name("FILE");
  app.add_option("--project", projectFiles,
                 "The devices of a project file: one per IP node, answering for the devices behind it")
      ->type_name("FILE.pf");
  app.add_option("--lib", libFolder, "Device library for --project (default: the programs' library)")
      ->type_name("DIR");
  app.add_option("--firmware", firmwareFiles,
                 "A firmware package that devices of its type install (--project); repeatable")
      ->type_name("PACKAGE.zip");
  app.add_option("--port", ports, "Ports of the command protocol (default 25000 25008)")->type_name("PORT");
  // Opt-in: with discovery every running simulator answers every search on the host, so simulators run
  // side by side (as tests do) would see each other's devices.
  app.add_flag("--discovery", discovery, "Also answer discovery (multicast 236.6.6.1, port 25007)");
  app.add_option("--log", logFile, "Write the simulator's own log to FILE")->type_name("FILE");
  app.footer(DeviceDescriptionHelp());
  // Returns from main on --help or a parse error.
  CLI11_PARSE(app, argc, argv);

  TSimulator simulator;
  try {
    // Firmware packages are read first because project devices are built with them. Devices are
    // then added from projects, config files and --device descriptions, in that order.
    std::vector<TSiteFirmware> firmware;
    for (const std::string& file : firmwareFiles) firmware.push_back(ReadSiteFirmware(file));
    for (const std::string& file : projectFiles)
      for (auto& device : ReadProjectSite(file, libFolder, firmware)) simulator.AddDevice(std::move(device));
    for (const std::string& file : configFiles)
      for (auto& device : ReadConfigFile(file)) simulator.AddDevice(std::move(device));
    for (const std::string& description : descriptions)
      for (auto& device : ParseDeviceDescription(description)) simulator.AddDevice(std::move(device));
  } catch (const TSimConfigError& error) {
    std::cerr << "kvz-devsim: " << error.what() << '\n';
    // Exit code 2 for a configuration problem, 1 for a service that could not start.
    return 2;
  }
  if (simulator.Devices().empty()) {
    std::cerr << "kvz-devsim: no devices; give --device, --config or --project\n";
    return 2;
  }
  if (!logFile.empty()) kvz::net::OpenLog(logFile);

  // The signals are taken by sigwait below; blocked before any thread starts, so no thread is interrupted.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Threads inherit this mask, so every service thread started afterwards also has the signals
  // blocked, and only sigwait receives them.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  simulator.AddService(std::make_unique<TCommandService>(ports));
  if (discovery) simulator.AddService(std::make_unique<TDiscoveryService>());
  std::string error;
  if (!simulator.Start(error)) {
    std::cerr << "kvz-devsim: " << error << '\n';
    return 1;
  }
  std::cout << "kvz-devsim: " << simulator.Devices().size() << " devices ready" << std::endl;

  int signal = 0;
  // Blocks until SIGINT or SIGTERM arrives; which one does not matter.
  sigwait(&stopSignals, &signal);
  // Stopped before the log is closed, so the services can still log while they shut down.
  simulator.Stop();
  kvz::net::CloseLog();
  std::cout << "kvz-devsim: stopped" << std::endl;
  return 0;
}
