/*
 * Steps a 64-bit generator, maps its draws onto integer ranges, and stores its state as decimal
 * text. Every draw advances the state, so saving and restoring that one number continues the
 * sequence where it stopped.
 */
#include "Offerings/SeededRandom.h"

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/JsonCoding.h"
#include "Scene/RoomLights.h"

namespace vessamire {

namespace {

// Takes an optional sign and then digits only: "+5" is 5, while an empty text or a lone sign is no
// seed.
std::optional<uint64_t> parseSeed(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Both steps are checked, so 18446744073709551616, one above the largest value, is refused
    // rather than wrapped to 0.
    if (__builtin_mul_overflow(value, uint64_t{10}, &value) || __builtin_add_overflow(value, digit, &value)) {
      return std::nullopt;
    }
  }
  // "-0" is zero; any other negative number is no seed.
  if (negative && value != 0) return std::nullopt;
  return value;
}

}  // namespace

uint64_t SeededRandom::next() {
  SplitMix64 step{state};
  const uint64_t output = step.next();
  // Without storing the state back, every call would return the same value.
  state = step.state;
  return output;
}

int64_t SeededRandom::intIn(int64_t lower, int64_t upper) {
  // Drawn before the range is checked, so each call uses exactly one value even when the range is
  // empty.
  const uint64_t draw = next();
  if (upper < lower) return lower;
  // From -2 to 3 the width is 6, so a draw of 10 gives offset 4 and result 2. The full 64-bit
  // range wraps the width to 0, and the draw is then used whole.
  const uint64_t width = static_cast<uint64_t>(upper) - static_cast<uint64_t>(lower) + 1;
  const uint64_t offset = width == 0 ? draw : draw % width;
  // Unsigned arithmetic wraps, and the result lies in lower … upper.
  return static_cast<int64_t>(static_cast<uint64_t>(lower) + offset);
}

Json JsonCoding<SeededRandom>::encode(const SeededRandom& value) { return std::to_string(value.state); }

SeededRandom JsonCoding<SeededRandom>::decode(const Json& value) {
  if (!value.is_string()) json::typeMismatch("String", value);
  const auto& text = value.get_ref<const std::string&>();
  const auto seed = parseSeed(text);
  if (!seed) json::fail(DecodeError::Kind::dataCorrupted, "Not a seed: " + text);
  return SeededRandom(*seed);
}

}  // namespace vessamire
