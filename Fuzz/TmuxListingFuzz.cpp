// The tmux listing parser on any bytes: it must not fail, and every pane it
// keeps must be one a command line may name (a guarded "%" identifier) with
// the fields the listing gave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Terminal/SafeIdentifier.h"
#include "Terminal/TmuxMultiplexer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view listing(reinterpret_cast<const char*>(data), size);
  for (const auto& pane : vessamire::TmuxMultiplexer::panes(listing, "tmux -L fuzz")) {
    if (!vessamire::isSafeIdentifier(pane.paneID) || pane.paneID.front() != '%') std::abort();
    if (pane.stableID != pane.paneID || !pane.rootPID || pane.host != "tmux -L fuzz") std::abort();
    if (pane.foregroundCommand && pane.foregroundCommand->empty()) std::abort();
    if (pane.workingDirectory && pane.workingDirectory->empty()) std::abort();
  }
  return 0;
}
