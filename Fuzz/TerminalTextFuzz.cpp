// Terminal text on any bytes: the sanitized text is valid UTF-8 holding no
// C0 or C1 control and no DEL, sanitizing it again changes nothing, and a
// fitted text never takes more columns than asked, padded exactly as many.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Foundation/TerminalText.h"
#include "Foundation/Text.h"
#include "FuzzSupport.h"

namespace {
namespace terminalTextFuzz {

using namespace vessamire;

bool holdsNoControl(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const char32_t c = text::decodeScalar(text, at);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return true;
}

}  // namespace terminalTextFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace terminalTextFuzz;
  const std::string_view input = fuzz::text(data, size);
  const std::string clean = TerminalText::sanitized(input);
  fuzz::check(text::isValidUTF8(clean), "the sanitized text is not valid UTF-8");
  fuzz::check(holdsNoControl(clean), "the sanitized text holds a control character");
  fuzz::check(TerminalText::sanitized(clean) == clean, "sanitizing twice changes the text");
  fuzz::check(TerminalText::columns(input) == TerminalText::columns(clean),
              "the columns of a text differ from those of its sanitized form");
  for (const int columns : {0, 1, 2, 3, 7, 40}) {
    const std::string fitted = TerminalText::fitted(input, columns);
    fuzz::check(TerminalText::columns(fitted) <= columns, "a fitted text is wider than asked");
    fuzz::check(holdsNoControl(fitted), "a fitted text holds a control character");
    fuzz::check(TerminalText::columns(TerminalText::padded(input, columns)) == columns,
                "a padded text is not exactly as wide as asked");
  }
  return 0;
}
