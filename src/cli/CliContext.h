#pragma once

// What every kvz command shares: the global options, the exit codes and the one place that prints
// results as plain lines or JSON objects.

#include <CLI/CLI.hpp>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kvz::cli {

enum TExitCode : int {
  ecSuccess = 0,       // everything asked for succeeded
  ecDeviceFailed = 1,  // the command ran, but a device failed, was offline or unsynchronized
  ecBadInput = 2,      // bad usage or bad input: nothing was written or sent
};

// Bad usage or bad input found while running a command: main prints the one-line message on stderr
// and exits with ecBadInput.
class TBadInput : public std::runtime_error {
 public:
  explicit TBadInput(const std::string& message) : std::runtime_error(message) {}
};

struct TGlobalOptions {
  std::string Bind;     // local IPv4 address for the UDP engines and discovery; empty = all addresses
  std::string LogFile;  // transfer log file; empty = no log
  std::string LibDir;   // device library folder; empty = the folder the desktop program uses
  bool Json = false;
};

// One JSON object on one line, fields in the order they were added.
class TJsonObject {
 public:
  TJsonObject& Add(const std::string& name, const std::string& value);
  TJsonObject& Add(const std::string& name, const char* value) { return Add(name, std::string(value)); }
  TJsonObject& Add(const std::string& name, long long value);
  TJsonObject& Add(const std::string& name, int value) { return Add(name, static_cast<long long>(value)); }
  TJsonObject& Add(const std::string& name, unsigned value) {
    return Add(name, static_cast<long long>(value));
  }
  TJsonObject& Add(const std::string& name, bool value);
  std::string Text() const { return "{" + FBody + "}"; }

 private:
  TJsonObject& AddRaw(const std::string& name, const std::string& jsonValue);
  std::string FBody;
};

std::string JsonQuote(const std::string& text);

struct TCliContext {
  TGlobalOptions Options;
  // The action of each subcommand; main runs the one the user named after parsing.
  std::map<const CLI::App*, std::function<int()>> Actions;

  // Adds a subcommand to `parent` whose action runs after all options are parsed.
  CLI::App* AddCommand(CLI::App& parent, const std::string& name, const std::string& description,
                       std::function<int()> action);
  // Prints one result: the plain line, or with --json the object.
  void Print(const std::string& plainLine, const TJsonObject& json) const;
  // The library folder to use: --lib, or the folder the desktop program would use.
  std::string LibraryFolder() const;
  // Applies --bind and --log before a command first uses the network; a bad address or a log file that
  // cannot be created is bad input.
  void StartNetwork() const;
};

// A family of commands (one source file each) adds its subcommands through a function registered at
// start-up; `order` sets where the family stands in the help text.
using TCommandFamily = void (*)(CLI::App& app, TCliContext& context);
struct TRegisterFamily {
  TRegisterFamily(int order, TCommandFamily family);
};
void AddAllCommandFamilies(CLI::App& app, TCliContext& context);

}  // namespace kvz::cli
