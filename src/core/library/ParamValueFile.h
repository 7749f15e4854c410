#pragma once

// The parameter value file: one device view and a value for each of its shown items, so that a tested set
// of values can be carried from one device to others of the same type.
//
//   Root PVFVer="PVF2016V1"
//     View ViewName Brief: PropertyViews, ParameterViews, Define
//     ParamValues: Item ID Value, one per value

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DeviceView.h"
#include "ParamValue.h"

namespace kvz {

inline constexpr const char* kParamValueFileVersion = "PVF2016V1";

// A value file as read: the view it carries and its values (ID and display form), in file order.
struct TParamValueFile {
  std::unique_ptr<TDeviceView> View;
  std::vector<std::pair<int, std::string>> Values;
};

// Reads a whole value file, so that nothing is applied from a damaged one. A Root without PVFVer raises
// ELibraryError "Invalid version!" (in the current language); a damaged file, view or value list raises its
// load error naming the file.
std::unique_ptr<TParamValueFile> ReadParamValueFile(const std::filesystem::path& fileName);
// Writes the view and the values atomically (ELibraryError when that fails); every value then counts as
// stored (its Modified is cleared).
void WriteParamValueFile(const std::filesystem::path& fileName, const TDeviceView& view,
                         TParamValueManager& values);

}  // namespace kvz
