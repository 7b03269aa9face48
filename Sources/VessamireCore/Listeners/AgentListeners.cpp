/*
 * Works out where agents keep their files, from an override, a default below the home directory or
 * a setting in JSON text.
 */
#include "Listeners/AgentListeners.h"

#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "Platform/Files.h"
#include "Platform/Home.h"

namespace vessamire::AgentListeners {

std::string directory(const std::optional<std::string>& value, std::string_view defaultPath,
                      const std::string& home) {
  if (value && !value->empty()) return *value;
  // An unknown home falls back to the root, so the default does not turn into a relative path.
  return platform::joinPath(home.empty() ? std::string("/") : home, defaultPath);
}

std::optional<std::string> piSessionDirectory(std::string_view settings, const std::string& home) {
  const auto parsed = json::parse(settings);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto value = parsed->find("sessionDir");
  // The type check has to come before get_ref, which throws when the value is not a string.
  if (value == parsed->end() || !value->is_string()) return std::nullopt;
  const auto& text = value->get_ref<const std::string&>();
  if (text.empty()) return std::nullopt;
  return platform::expandingTilde(text, home);
}

}  // namespace vessamire::AgentListeners
