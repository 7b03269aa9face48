// Ghostty's terminal listing on any bytes: it must not fail, and every
// terminal it keeps must have an id a script may name and no line break.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Terminal/GhosttyTyper.h"
#include "Terminal/SafeIdentifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view listing(reinterpret_cast<const char*>(data), size);
  const auto terminals = vessamire::GhosttyTyper::terminals(listing);
  if (!terminals) return 0;
  for (const auto& terminal : *terminals) {
    if (!vessamire::isSafeIdentifier(terminal.id)) std::abort();
    if (terminal.workingDirectory.find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
