/*
 * Turns the bytes of one terminal read into keys in a single pass, choosing by the byte at hand.
 * Control sequences go to a helper that returns where to carry on. Nothing is kept between calls.
 */
#include "Keys.h"

#include "Foundation/Text.h"

namespace vessamire::watch {

namespace {

// Where the control sequence that starts at `at` (an Esc followed by "[" or
// "O") ends, and which key it is.
size_t sequence(std::string_view bytes, size_t at, std::vector<Key>& into) {
  size_t end = at + 2;
  if (bytes[at + 1] == '[') {
    // Skips parameters up to the final byte. For Esc "[1;5A" the end stops at index 5, not 2, so
    // no arrow is reported and reading resumes at 6.
    while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x20 &&
           static_cast<unsigned char>(bytes[end]) <= 0x3F) {
      ++end;
    }
  }
  // A sequence cut off by the end of the bytes gives no key.
  if (end >= bytes.size()) return bytes.size();
  const char final = bytes[end];
  if (end == at + 2 && final == 'A') into.push_back({Key::Kind::up, ""});
  if (end == at + 2 && final == 'B') into.push_back({Key::Kind::down, ""});
  return end + 1;
}

}  // namespace

std::vector<Key> keys(std::string_view bytes) {
  std::vector<Key> found;
  size_t at = 0;
  while (at < bytes.size()) {
    const unsigned char byte = static_cast<unsigned char>(bytes[at]);
    if (byte == 0x1B) {
      if (at + 1 < bytes.size() && (bytes[at + 1] == '[' || bytes[at + 1] == 'O')) {
        at = sequence(bytes, at, found);
      } else {
        found.push_back({Key::Kind::escape, ""});
        ++at;
      }
      continue;
    }
    if (byte == '\r' || byte == '\n') {
      found.push_back({Key::Kind::enter, ""});
      ++at;
      continue;
    }
    if (byte == 0x7F || byte == 0x08) {
      found.push_back({Key::Kind::backspace, ""});
      ++at;
      continue;
    }
    // Other control bytes, such as Tab, give no key.
    if (byte < 0x20) {
      ++at;
      continue;
    }
    size_t next = at;
    const char32_t scalar = text::decodeScalar(bytes, next);
    // Guarantees progress, so the loop ends.
    if (next <= at) next = at + 1;
    std::string character;
    text::appendScalar(character, scalar);
    found.push_back({Key::Kind::character, std::move(character)});
    at = next;
  }
  return found;
}

}  // namespace vessamire::watch
