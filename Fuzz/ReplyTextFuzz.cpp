// A reply typed by the user, on any bytes: cleaning must not fail, a
// cleaned reply is valid UTF-8 within the limit, and neither it nor the
// characters of any text step ever hold a control character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Foundation/Text.h"
#include "Terminal/QuestionAnswer.h"

namespace {
namespace replyTextFuzz {

bool hasControlCharacter(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const char32_t scalar = vessamire::text::decodeScalar(text, at);
    if (scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F) || scalar == 0x2028 || scalar == 0x2029) return true;
  }
  return false;
}

}  // namespace replyTextFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace replyTextFuzz;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string typed = vessamire::characters(vessamire::ReplyStep::text(text));
  if (hasControlCharacter(typed) || !vessamire::text::isValidUTF8(typed)) std::abort();
  const auto prepared = vessamire::ReplyText::prepared(text);
  if (prepared) {
    if (prepared->empty() || prepared->size() > vessamire::ReplyText::maximumLength) std::abort();
    if (hasControlCharacter(*prepared) || !vessamire::text::isValidUTF8(*prepared)) std::abort();
  }
  return 0;
}
