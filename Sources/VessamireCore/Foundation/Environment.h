// The process environment as the programs hand it in. No rule in the
// library reads the real environment by itself.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace vessamire {

using Environment = std::map<std::string, std::string>;

// The value when present and not empty.
inline std::optional<std::string> nonEmptyValue(const Environment& environment, const std::string& name) {
  const auto found = environment.find(name);
  if (found == environment.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

}  // namespace vessamire
