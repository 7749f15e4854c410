#pragma once

#include <memory>
#include <string>
#include <vector>

#include "project/ProjectData.h"

namespace kvz::cli {

// The project in FILE, or TBadInput naming the file and what is wrong with it.
std::unique_ptr<TProject> LoadProjectFile(const std::string& file);

// The address as the engine compares it: plain dotted decimal. TBadInput naming `owner` for another text.
std::string EngineAddress(const std::string& text, const std::string& owner);
// The items of a comma-separated list, trimmed.
std::vector<std::string> SplitList(const std::string& list);
inline constexpr const char* kNodesHelp =
    "Comma-separated node IDs, or all (every IP node with an IP address)";
// The IP nodes named by node ID (--nodes), or with "all" every node that has an IP address, in the
// project's order. TBadInput for an empty list, an unknown node ID, or a named node without an address.
std::vector<const TIPNode*> SelectNodes(const TProject& project, const std::string& list);

}  // namespace kvz::cli
