// The guard every pane identifier and terminal device name passes before it
// is put on a command line or into a script: not empty, not starting with
// "-" (it would read as an option), at most 64 characters, and only ASCII
// letters and digits and "_:.%@-". Pure and total.
#pragma once

#include <string_view>

namespace vessamire {

struct SafeIdentifierLimits {
  static constexpr size_t maximumCharacters = 64;
  static constexpr std::string_view allowed =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_:.%@-";
};

[[nodiscard]] bool isSafeIdentifier(std::string_view identifier);

}  // namespace vessamire
