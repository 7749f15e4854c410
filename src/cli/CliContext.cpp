/*
 * Provides what every command family relies on: a JSON object builder that appends escaped fields
 * to one string, a context that maps each subcommand to its action and prints either a plain line
 * or that object, and a start-up registry of command families. Families register through static
 * TRegisterFamily objects before main runs. AddAllCommandFamilies later sorts a copy of that
 * registry by order and calls each family so it can add its subcommands. Commands call
 * StartNetwork before they first use the network, so that --bind and --log take effect.
 */
#include "CliContext.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "common/AppPath.h"
#include "common/MyUtilityUnit.h"
#include "net/LogUnit.h"
#include "net/UDPCmdTransfer.h"

namespace kvz::cli {

std::string JsonQuote(const std::string& text) {
  std::string quoted = "\"";
  // Reading each byte as unsigned char keeps bytes 0x80 and above from comparing below 0x20 as
  // negative values.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escape[8];
          // The six-character escape plus its terminator fits the 8-byte buffer.
          std::snprintf(escape, sizeof(escape), "\\u%04X", c);
          quoted += escape;
        } else {
          quoted.push_back(static_cast<char>(c));
        }
    }
  }
  return quoted + "\"";
}

TJsonObject& TJsonObject::AddRaw(const std::string& name, const std::string& jsonValue) {
  // A comma goes before every field but the first, so Text() wraps a valid member list. Adding the
  // same name twice gives a duplicate key; it does not replace the first.
  if (!FBody.empty()) FBody += ",";
  FBody += JsonQuote(name) + ":" + jsonValue;
  return *this;
}

TJsonObject& TJsonObject::Add(const std::string& name, const std::string& value) {
  return AddRaw(name, JsonQuote(value));
}

TJsonObject& TJsonObject::Add(const std::string& name, long long value) {
  return AddRaw(name, std::to_string(value));
}

TJsonObject& TJsonObject::Add(const std::string& name, bool value) {
  return AddRaw(name, value ? "true" : "false");
}

CLI::App* TCliContext::AddCommand(CLI::App& parent, const std::string& name, const std::string& description,
                                  std::function<int()> action) {
  CLI::App* command = parent.add_subcommand(name, description);
  // Keyed by the subcommand pointer, so main can find the action of whichever subcommand parsing
  // selected.
  Actions[command] = std::move(action);
  return command;
}

void TCliContext::Print(const std::string& plainLine, const TJsonObject& json) const {
  std::cout << (Options.Json ? json.Text() : plainLine) << '\n';
}

std::string TCliContext::LibraryFolder() const {
  return Options.LibDir.empty() ? kvz::LibraryFolder().string() : Options.LibDir;
}

void TCliContext::StartNetwork() const {
  if (!Options.Bind.empty()) {
    // The IPv4 text test runs before ParseIPv4, and a failure of either throws TBadInput naming
    // the option.
    std::optional<uint32_t> address = IsIPv4Text(Options.Bind) ? ParseIPv4(Options.Bind) : std::nullopt;
    if (!address) throw TBadInput("--bind: not an IPv4 address: " + Options.Bind);
    net::TransferManager().SetBindAddress(*address);
  }
  // The log is opened only when --log was given, and an open that fails stops the command as bad
  // input instead of running without a log.
  if (!Options.LogFile.empty() && !net::OpenLog(Options.LogFile))
    throw TBadInput("--log: cannot create " + Options.LogFile);
}

namespace {
std::vector<std::pair<int, TCommandFamily>>& Families() {
  // A function-local static is built on its first call, so static TRegisterFamily objects in other
  // source files can register whatever their initialisation order.
  static std::vector<std::pair<int, TCommandFamily>> families;
  return families;
}
}  // namespace

TRegisterFamily::TRegisterFamily(int order, TCommandFamily family) {
  Families().emplace_back(order, family);
}

void AddAllCommandFamilies(CLI::App& app, TCliContext& context) {
  // Sorts a copy, leaving the registry in registration order. Because stable_sort is used,
  // families with equal order keep the order in which they registered.
  auto families = Families();
  std::stable_sort(families.begin(), families.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& family : families) family.second(app, context);
}

}  // namespace kvz::cli
