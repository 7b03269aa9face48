// The bytes a terminal sends lumbra-watch, as keys: any bytes read without
// crashing, and a typed character is always one valid UTF-8 scalar.
#include <cstddef>
#include <cstdint>

#include "../FuzzSupport.h"
#include "Foundation/Text.h"
#include "Keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  for (const watch::Key& key : watch::keys(fuzz::text(data, size))) {
    if (key.kind != watch::Key::Kind::character) {
      fuzz::check(key.text.empty(), "a key other than a character carries no text");
      continue;
    }
    fuzz::check(text::isValidUTF8(key.text), "a character is valid UTF-8");
    fuzz::check(!key.text.empty() && static_cast<unsigned char>(key.text[0]) >= 0x20, "a character is no control");
  }
  return 0;
}
