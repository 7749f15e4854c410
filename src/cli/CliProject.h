#pragma once

#include <memory>
#include <string>

#include "project/ProjectData.h"

namespace kvz::cli {

// The project in FILE, or TBadInput naming the file and what is wrong with it.
std::unique_ptr<TProject> LoadProjectFile(const std::string& file);

}  // namespace kvz::cli
