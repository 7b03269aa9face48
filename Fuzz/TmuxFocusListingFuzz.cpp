// The tmux focus listing reader on any bytes: the input is the pane listing,
// then after the first NUL byte (if any) the client listing. Every pane kept
// is a "%" identifier; client pids are present exactly when a client
// listing was given, and a pane no client shows is hidden.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "Terminal/PaneFocusQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view panes = input.substr(0, split);
  std::optional<std::string_view> clients;
  if (split != std::string_view::npos) clients = input.substr(split + 1);

  for (const auto& withClients : {clients, std::optional<std::string_view>()}) {
    const auto listing = PaneFocusQuery::tmuxListing(panes, withClients);
    for (const auto& [id, entry] : listing.panes) {
      if (id.empty() || id.front() != '%') std::abort();
      if (entry.clientPIDs.has_value() != withClients.has_value()) std::abort();
      if (entry.clientPIDs && entry.clientPIDs->empty() && entry.focus != PaneFocus::hidden) std::abort();
    }
  }
  return 0;
}
