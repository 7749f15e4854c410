#pragma once

#include <stdexcept>
#include <string>

namespace kvz {

// Raised when a text that must be a number, date or enumeration code is not one. The message names the
// field so that the user sees what to fix (for example "IPNode 3 (ID ...): attribute NodeID is not a
// number").
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace kvz
