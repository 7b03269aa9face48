// A validating pull reader of one JSON text held in memory. The caller walks
// the values it wants (objects, arrays, strings, booleans) and skips the
// rest; everything, skipped values included, is checked against the same
// grammar the full parser (json::parse) applies: the reader refuses exactly
// what it refuses (malformed text, bad escapes and lone surrogates, numbers
// that overflow a double, nesting deeper than json::Limits::standard).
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
#include <optional>
#include <string>
#include <string_view>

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

// The plain-string searches the reader picks between by processor, named so
// a test can hold each one that this processor runs to the portable search.
enum class JsonStringSearch { portable, avx2, avx512 };
[[nodiscard]] bool isAvailable(JsonStringSearch search);
// The first quote, backslash or control byte at or after `at`; may read up
// to 63 bytes past `end` and return a position at or past it.
[[nodiscard]] const char* stringStop(JsonStringSearch search, const char* at, const char* end);

}  // namespace vessamire
