// Warp focus links and the URL reader beneath them on any bytes: whatever
// the reader accepts it writes back byte for byte, and an accepted focus
// link is the input itself, at most 128 bytes, of the exact session shape.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Foundation/URLComponents.h"
#include "Jump/TerminalFocusLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const std::string input(reinterpret_cast<const char*>(data), size);

  if (const auto url = URLComponents::parse(input)) {
    if (url->string() != input) std::abort();
    if (url->password && !url->user) std::abort();
    if ((url->user || url->port) && !url->host) std::abort();
    if (!percentDecoded(url->path)) std::abort();
  }

  const auto link = TerminalFocusLink::url(input, std::string("dev.warp.Warp-Stable"));
  if (link) {
    if (*link != input || link->size() > 128 || !link->starts_with("warp")) std::abort();
    const std::string_view tail = std::string_view(*link).substr(link->find("://session/") + 11);
    if (tail.size() != 32 || !std::all_of(tail.begin(), tail.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
      std::abort();
    }
  }
  if (TerminalFocusLink::url(input, std::string("com.apple.Terminal"))) std::abort();
  return 0;
}
