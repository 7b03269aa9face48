// Pane text cleaning on any bytes: the excerpt is valid UTF-8 within its
// line and byte bounds and holds no control character but LF; stripping
// leaves no ESC, CR or other control character but LF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Foundation/Text.h"
#include "Terminal/PaneText.h"

namespace {
namespace paneTextFuzz {

bool holdsOnlyPrintable(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const char32_t c = vessamire::text::decodeScalar(text, at);
    if (c == '\n') continue;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return true;
}

}  // namespace paneTextFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  using namespace paneTextFuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string stripped = PaneText::strippingEscapes(text);
  if (!text::isValidUTF8(stripped) || !holdsOnlyPrintable(stripped)) std::abort();

  const std::string excerpt = PaneText::excerpt(text);
  if (!text::isValidUTF8(excerpt) || !holdsOnlyPrintable(excerpt)) std::abort();
  if (excerpt.size() > static_cast<size_t>(PaneText::maximumBytes)) std::abort();
  size_t lines = excerpt.empty() ? 0 : 1;
  for (const char byte : excerpt) lines += byte == '\n' ? 1 : 0;
  if (lines > static_cast<size_t>(PaneText::maximumLines)) std::abort();
  if (!excerpt.empty() && (excerpt.front() == '\n' || excerpt.back() == '\n')) std::abort();
  return 0;
}
