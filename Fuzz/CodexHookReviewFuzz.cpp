// Codex's config.toml as read for the review marks of hooks. The input is
// the file's text. Broken promises abort: a hook counted as reviewed whose
// mark has no hash or is turned off (or the other way round), two reads of
// one text that differ, an event label with an upper-case letter left, or a
// key that does not end in the label and the position.
#include <cstdint>
#include <string>

#include "Agents/CodexHookReview.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vessamire::CodexHookReview;
  using vessamire::fuzz::check;
  const auto text = vessamire::fuzz::text(data, size);
  const auto review = CodexHookReview::parse(text);
  check(CodexHookReview::parse(text).marks() == review.marks(), "two reads of one text differ");
  for (const auto& [key, mark] : review.marks()) {
    const bool trusted = mark.trustedHash && !mark.trustedHash->empty() && mark.enabled != false;
    check(review.isReviewed(key) == trusted, "a mark read as reviewed against its hash or its switch");
  }
  const std::string label = CodexHookReview::eventLabel(text);
  for (const char character : label) check(character < 'A' || character > 'Z', "an upper-case letter in a label");
  const std::string key = CodexHookReview::key("/h/hooks.json", text, 3, 14);
  check(key == "/h/hooks.json:" + label + ":3:14", "a key that does not name the label and the position");
  return 0;
}
