// The validating pull reader against the full JSON parse: a text is
// accepted by walking it with skip() exactly when json::parse accepts it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Foundation/JsonCoding.h"
#include "Foundation/Text.h"
#include "Listeners/JsonCursor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  // The reader takes valid UTF-8 only; the full parse repairs first.
  const std::string text = text::repairUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string padded = text;
  padded.reserve(text.size() + JsonCursor::padding);
  std::string unescaped;
  JsonCursor cursor(std::string_view(padded.data(), text.size()), unescaped);
  const bool walked = cursor.skip() && cursor.finish();
  const bool parsed = json::parse(text).has_value();
  if (walked != parsed) std::abort();
  return 0;
}
