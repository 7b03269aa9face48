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
  // Checks and passes over the next value, however nested.
  [[nodiscard]] bool skip();
  // Only white space remains after the top-level value.
  [[nodiscard]] bool finish();

 private:
  bool scanString(std::string_view* out);
  bool scanNumber();
  bool literal(std::string_view word);
  bool open(char bracket, bool& more);
  void skipSpace();

  const char* at_;
  const char* end_;
  std::string& unescaped_;
  std::string closers_;  // the closing bracket of every open object and array, innermost last
};

// The plain-string searches the reader picks between by processor, named so
// a test can hold each one that this processor runs to the portable search.
enum class JsonStringSearch { portable, avx2, avx512 };
[[nodiscard]] bool isAvailable(JsonStringSearch search);
// The first quote, backslash or control byte at or after `at`; may read up
// to 63 bytes past `end` and return a position at or past it.
[[nodiscard]] const char* stringStop(JsonStringSearch search, const char* at, const char* end);

}  // namespace vessamire
