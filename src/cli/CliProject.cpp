#include "CliProject.h"

#include "CliContext.h"
#include "common/ConvertError.h"

namespace kvz::cli {

std::unique_ptr<TProject> LoadProjectFile(const std::string& file) {
  auto project = std::make_unique<TProject>();
  std::string reason;
  try {
    if (!project->LoadFromFile(file, &reason)) throw TBadInput(reason);
  } catch (const EConvertError& error) {
    throw TBadInput(error.what());
  }
  return project;
}

}  // namespace kvz::cli
