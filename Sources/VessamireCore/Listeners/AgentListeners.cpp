#include "Listeners/AgentListeners.h"

#include "Platform/Files.h"

namespace vessamire::AgentListeners {

std::string directory(const std::optional<std::string>& value, std::string_view defaultPath,
                      const std::string& home) {
  if (value && !value->empty()) return *value;
  return platform::joinPath(home.empty() ? std::string("/") : home, defaultPath);
}

}  // namespace vessamire::AgentListeners
