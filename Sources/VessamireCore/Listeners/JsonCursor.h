// A validating pull reader of one JSON text held in memory. The caller walks
// the values it wants (objects, arrays, strings, booleans) and skips the
// rest; everything, skipped values included, is checked against the same
// grammar the full parser (json::parse) applies: the reader refuses exactly
// what it refuses (malformed text, a NUL byte anywhere, bad escapes and lone
// surrogates, numbers that overflow a double, nesting deeper than
// json::Limits::standard).
// Text must be valid UTF-8 (the full parser repairs first; callers do too).
//
// Strings are views into the text, or into `unescaped` when they hold
// escapes; both stay valid while the text and `unescaped` are untouched.
// `unescaped` is reserved to the text's size once, so views never move.
// The text must be followed by at least `padding` readable bytes (their
// values do not matter): strings are searched a block at a time.
//
//   JsonCursor cursor(text, unescaped);
//   bool more = false;
//   if (!cursor.enterObject(more)) return refused;
//   while (more) { std::string_view key; if (!cursor.key(key) || !cursor.skip() || !cursor.next(more)) ... }
//   if (!cursor.finish()) return refused;
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vessamire {

class JsonCursor {
 public:
  static constexpr std::size_t padding = 64;
  enum class Kind { object, array, string, number, boolean, null };

  JsonCursor(std::string_view text, std::string& unescaped);

  // The kind of the next value, by its first byte. False at the end of the
  // text or on a byte that opens no value.
  [[nodiscard]] bool peek(Kind& kind);
  // Opens an object or array; `more` tells whether it has a first member.
  [[nodiscard]] bool enterObject(bool& more);
  [[nodiscard]] bool enterArray(bool& more);
  // A member's key and its colon, inside an object.
  [[nodiscard]] bool key(std::string_view& key);
  // After a member or element: its comma (`more` true) or the closing
  // bracket of the innermost open object or array (`more` false).
  [[nodiscard]] bool next(bool& more);
  [[nodiscard]] bool string(std::string_view& out);
  [[nodiscard]] bool boolean(bool& out);
  // The next value's text when it is a string; any other value is checked
  // and passed over, leaving `out` empty.
  [[nodiscard]] bool stringOrSkip(std::optional<std::string_view>& out);
  // Checks and passes over the next value, however nested.
  [[nodiscard]] bool skip();
  // Only white space remains after the top-level value.
  [[nodiscard]] bool finish();

 private:
  // Room for the closers of the deepest nesting the full parser allows
  // (json::Limits::standard.nesting); a test holds the two together.
  static constexpr std::size_t deepest = 512;

  bool scanString(std::string_view* out);
  bool scanEscaped(const char* start, const char* from, std::string_view* out);
  bool scanNumber();
  bool skipAny();
  bool literal(std::string_view word);
  bool open(char bracket, bool& more);
  void skipSpace();

  const char* at_;
  const char* end_;
  std::string& unescaped_;
  std::size_t depth_ = 0;
  char closers_[deepest];  // the closing bracket of every open object and array, innermost last
};

// The hot steps are defined here so the readers built on the cursor can
// inline them; the rest lives in JsonCursor.cpp.
namespace jsonCursorDetail {
// The string searches find a quote and a control byte with one comparison:
// flipping bit 1 maps the quote (0x22) to 0x20 and the control bytes
// (0x00-0x1F) onto themselves, and no other byte to 0x20 or below.
constexpr char quoteFlip = 0x02;
constexpr char quoteOrControlFlipped = 0x20;
#if defined(__SSE2__)
// Bytes that end a run of plain string bytes: a quote, a backslash or a
// control character, as 0xFF lanes.
inline __m128i stops16(__m128i bytes) {
  const __m128i top = _mm_set1_epi8(quoteOrControlFlipped);
  const __m128i flipped = _mm_xor_si128(bytes, _mm_set1_epi8(quoteFlip));
  const __m128i quoteOrControl = _mm_cmpeq_epi8(_mm_max_epu8(flipped, top), top);  // flipped <= 0x20
  return _mm_or_si128(quoteOrControl, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
}

// One bit for each of the 16 bytes at `at` that ends a run of plain string bytes.
inline std::uint32_t stopMask(const char* at) {
  return static_cast<std::uint16_t>(_mm_movemask_epi8(stops16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)))));
}
#endif
}  // namespace jsonCursorDetail

// Compact text has no white space between tokens, so one test of the next
// byte usually settles it. The byte at `end_` is padding: always readable.
inline void JsonCursor::skipSpace() {
  while (static_cast<unsigned char>(*at_) <= ' ' && at_ < end_ &&
         (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) {
    ++at_;
  }
}

inline bool JsonCursor::peek(Kind& kind) {
  skipSpace();
  if (at_ >= end_) return false;
  switch (*at_) {
    case '{': kind = Kind::object; return true;
    case '[': kind = Kind::array; return true;
    case '"': kind = Kind::string; return true;
    case 't':
    case 'f': kind = Kind::boolean; return true;
    case 'n': kind = Kind::null; return true;
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': kind = Kind::number; return true;
    default: return false;
  }
}

inline bool JsonCursor::next(bool& more) {
  skipSpace();
  if (at_ >= end_ || depth_ == 0) return false;
  const char closer = closers_[depth_ - 1];
  if (*at_ == ',') {
    ++at_;
    more = true;
    // A comma must be followed by another member or element.
    skipSpace();
    return at_ < end_ && *at_ != closer;
  }
  if (*at_ != closer) return false;
  ++at_;
  --depth_;
  more = false;
  return true;
}

// The reader's most frequent step.
inline bool JsonCursor::scanString(std::string_view* out) {
  const char* start = at_ + 1;  // past the opening quote
#if defined(__SSE2__)
  // Most strings (keys, identifiers, small values) hold no escape and end
  // within their first 32 bytes: find the closing quote without the loop.
  // `start` is at most `end_`, so the 32 bytes read lie within the padding.
  std::uint32_t mask = jsonCursorDetail::stopMask(start);
  if (mask == 0) mask = jsonCursorDetail::stopMask(start + 16) << 16;
  if (mask == 0) return scanEscaped(start, start + 32, out);
  const char* stop = start + __builtin_ctz(mask);
  if (*stop != '"' || stop >= end_) return scanEscaped(start, stop, out);
  at_ = stop + 1;
  if (out) *out = std::string_view(start, static_cast<std::size_t>(stop - start));
  return true;
#else
  return scanEscaped(start, start, out);
#endif
}

inline bool JsonCursor::key(std::string_view& key) {
  skipSpace();
  if (at_ >= end_ || *at_ != '"' || !scanString(&key)) return false;
  if (at_ < end_ && *at_ == ':') {
    ++at_;
    return true;
  }
  skipSpace();
  if (at_ >= end_ || *at_ != ':') return false;
  ++at_;
  return true;
}

// The plain-string searches the reader picks between by processor, named so
// a test can hold each one that this processor runs to the portable search.
enum class JsonStringSearch { portable, avx2, avx512 };
[[nodiscard]] bool isAvailable(JsonStringSearch search);
// The first quote, backslash or control byte at or after `at`; may read up
// to 63 bytes past `end` and return a position at or past it.
[[nodiscard]] const char* stringStop(JsonStringSearch search, const char* at, const char* end);

}  // namespace vessamire
