// kvz: the command-line front end over the same core as the desktop program.

#include <iostream>

#include "CliContext.h"
#include "common/AppPath.h"
#include "lang/AppSettings.h"
#include "transfer/FirmDownloader.h"

namespace {

using namespace kvz::cli;

void AddGlobalOptions(CLI::App& app, TGlobalOptions& options) {
  app.add_option("--bind", options.Bind, "Local IPv4 address for the UDP engines and discovery sockets")
      ->type_name("ADDR");
  app.add_option("--log", options.LogFile, "Write the transfer log to FILE, created anew")->type_name("FILE");
  app.add_option("--lib", options.LibDir, "Device library folder")->type_name("DIR");
  app.add_flag("--json", options.Json, "One JSON object per line instead of plain lines");
}

// The deepest subcommand the user named, or nullptr.
const CLI::App* ChosenCommand(const CLI::App& app) {
  for (const CLI::App* sub : app.get_subcommands()) {
    const CLI::App* deeper = ChosenCommand(*sub);
    return deeper != nullptr ? deeper : sub;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  TCliContext context;
  CLI::App app{"KV-Zerevur command line: projects, device tables, devices, discovery and the device library",
               "kvz"};
  app.set_version_flag("--version", std::string("kvz ") + KVZ_VERSION);
  app.fallthrough();  // global options may follow the command word
  app.require_subcommand(0, 1);
  AddGlobalOptions(app, context.Options);
  AddAllCommandFamilies(app, context);

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& success) {
    return app.exit(success);
  } catch (const CLI::ParseError& error) {
    std::cerr << "kvz: " << error.what() << '\n';
    return ecBadInput;
  }

  const CLI::App* command = ChosenCommand(app);
  auto action = context.Actions.find(command);
  if (action == context.Actions.end()) {
    std::cerr << app.help();
    return ecBadInput;
  }
  // Device texts and files use the code page the desktop program is set to (kv-zerevur.ini beside kvz).
  kvz::ApplyCodePageSetting(
      kvz::TAppSettings::Load(kvz::SettingsFilePath(kvz::ProgramFolders().Settings, "kv-zerevur")));
  int exitCode = ecBadInput;
  try {
    exitCode = action->second();
  } catch (const TBadInput& error) {
    std::cerr << "kvz: " << error.what() << '\n';
  }
  // Workers still running (an upgrade waiting for its device) stop and cancel before the engines go.
  kvz::transfer::ShutdownTransfers();
  return exitCode;
}
