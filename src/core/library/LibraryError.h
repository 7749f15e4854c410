#pragma once

#include <stdexcept>
#include <string>

namespace kvz {

// A library file that cannot be used: unreadable, not XML, a required element missing, or a file name
// that points outside the library folder. The message names the file and what is wrong with it.
class ELibraryError : public std::runtime_error {
 public:
  explicit ELibraryError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace kvz
