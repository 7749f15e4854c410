/*
 * Helpers for commands that work on a project file: loading it, normalising IPv4 addresses,
 * splitting comma lists and turning --nodes into IP nodes. Every failure is raised as TBadInput,
 * so main reports it on stderr with the bad-input exit code.
 */
#include "CliProject.h"

#include <algorithm>
#include <sstream>

#include "CliContext.h"
#include "common/ConvertError.h"
#include "common/MyUtilityUnit.h"
#include "project/IPNode.h"

namespace kvz::cli {

std::unique_ptr<TProject> LoadProjectFile(const std::string& file) {
  auto project = std::make_unique<TProject>();
  std::string reason;
  try {
    // Both the loader's own failure reason and a conversion exception raised while reading become
    // TBadInput.
    if (!project->LoadFromFile(file, &reason)) throw TBadInput(reason);
  } catch (const EConvertError& error) {
    throw TBadInput(error.what());
  }
  return project;
}

std::string EngineAddress(const std::string& text, const std::string& owner) {
  if (!IsIPv4Text(text)) throw TBadInput(owner + ": not an IPv4 address: \"" + text + "\"");
  // Printing the parsed value again gives the one dotted-decimal form the engine compares.
  return IPv4ToText(*ParseIPv4(text));
}

std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  std::stringstream stream(list);
  // Empty items are kept, so "1,,2" gives "1", "" and "2", and SelectNodes then rejects the empty
  // one as an unknown node ID. An empty string gives no items at all.
  for (std::string item; std::getline(stream, item, ',');) items.push_back(Trim(item));
  return items;
}

std::vector<const TIPNode*> SelectNodes(const TProject& project, const std::string& list) {
  std::vector<const TIPNode*> nodes;
  if (list == "all") {
    for (const TIPNode& node : project.IPNodes)
      if (!Trim(node.IP).empty()) nodes.push_back(&node);
    return nodes;
  }
  const std::vector<std::string> items = SplitList(list);
  // An empty list asks for nothing; reporting success for it would hide a mistyped command.
  if (items.empty()) throw TBadInput("--nodes: no node IDs given");
  for (const std::string& item : items) {
    // std::stoi is called only when all three checks pass, and fewer than 10 characters keeps it
    // within int range (at most 999999999). For example, "0012" looks up node 12.
    const TIPNode* node = IsDigits(item) && !item.empty() && item.size() < 10
                              ? project.IPNodes.GetNodeByNodeID(std::stoi(item))
                              : nullptr;
    if (node == nullptr) throw TBadInput("--nodes: no IP node with node ID \"" + item + "\"");
    if (Trim(node->IP).empty()) throw TBadInput("IP node " + item + " has no IP address");
    // A node named twice is selected once, at its first position.
    if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
  }
  return nodes;
}

}  // namespace kvz::cli
