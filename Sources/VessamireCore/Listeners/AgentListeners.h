// Where the listeners find the agents' files: an environment value taken as
// a directory, else a default below the home directory. The namespace is
// the listening loop's; this header holds only the location rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vessamire::AgentListeners {

// `value` as a directory path exactly as given (no tilde expansion, no
// trimming; a relative path stays relative) when present and not empty;
// otherwise `home` with `defaultPath` (one or more "/"-separated
// components) appended.
std::string directory(const std::optional<std::string>& value, std::string_view defaultPath,
                      const std::string& home);

}  // namespace vessamire::AgentListeners
