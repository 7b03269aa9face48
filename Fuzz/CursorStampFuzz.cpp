// The linear search for a Cursor prompt time against the regular expression
// it replaces: the same first match with the same groups.
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "Foundation/Text.h"
#include "Listeners/CursorStamp.h"
#include "Listeners/CursorTranscriptParser.h"

// Repairs the input to valid UTF-8, runs both searches on that same text and aborts on the first
// difference: whether there is a match, then whether each numbered group took part, then the
// group's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  if (size > 4096) return 0;  // the regular expression is quadratic in runs of letters
  static const std::unique_ptr<icu::RegexPattern> pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    return std::unique_ptr<icu::RegexPattern>(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(std::string(CursorTranscriptParser::stampPattern)), 0, where, status));
  }();
  // ICU turns ill-formed bytes into U+FFFD, so without the repair its groups could differ from the
  // raw input's bytes.
  const std::string text = text::repairUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto found = cursorStamp::firstMatch(text);

  UErrorCode status = U_ZERO_ERROR;
  const auto subject = icu::UnicodeString::fromUTF8(text);
  // The matcher refers to subject without copying it, so subject must outlive it.
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(subject, status));
  const bool matched = matcher->find(status);
  if (matched != found.has_value()) std::abort();
  if (!matched) return 0;
  for (int32_t index = 1; index <= 9; ++index) {
    // start gives -1 for a group that took no part, which must be nullopt in found; an empty group
    // has a start of 0 or more and must be present.
    const bool took = matcher->start(index, status) >= 0;
    if (took != (*found)[static_cast<std::size_t>(index)].has_value()) std::abort();
    if (!took) continue;
    std::string bytes;
    matcher->group(index, status).toUTF8String(bytes);
    if (bytes != *(*found)[static_cast<std::size_t>(index)]) std::abort();
  }
  return 0;
}
