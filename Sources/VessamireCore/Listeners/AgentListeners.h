// Where the listeners find the agents' files: an environment value taken as
// a directory, else a default below the home directory, and the one agent
// setting that moves a transcript tree. The namespace is the listening
// loop's; this header holds only the location rules.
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

// The "sessionDir" of pi's settings.json, given the file's text: a string
// that is not empty, with a leading "~" taken as `home`. None for text that
// is not a JSON object and for a missing, empty or non-string value.
std::optional<std::string> piSessionDirectory(std::string_view settings, const std::string& home);

}  // namespace vessamire::AgentListeners
