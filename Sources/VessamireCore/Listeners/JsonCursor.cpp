#include "Listeners/JsonCursor.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Foundation/Json.h"

namespace vessamire {

namespace {

bool jsonCursorIsDigit(char c) { return c >= '0' && c <= '9'; }

// The first byte at or after `at` that ends a run of plain string bytes: a
// quote, a backslash or a control character. May look up to 63 bytes past
// `end` (the padding) and return a position at or past it.
const char* stringStopPortable(const char* at, const char* end) {
#if defined(__SSE2__)
  const auto stops = [](const char* p) { return jsonCursorDetail::stops16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); };
  while (at < end) {
    const __m128i a = stops(at);
    const __m128i b = stops(at + 16);
    const __m128i c = stops(at + 32);
    const __m128i d = stops(at + 48);
    const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
    if (_mm_movemask_epi8(any) != 0) {
      const std::uint64_t mask = static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(a))) |
                                 static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(b))) << 16 |
                                 static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(c))) << 32 |
                                 static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(d))) << 48;
      return at + __builtin_ctzll(mask);
    }
    at += 64;
  }
  return at;
#else
  while (at < end) {
    const unsigned char c = static_cast<unsigned char>(*at);
    if (c == '"' || c == '\\' || c < 0x20) return at;
    ++at;
  }
  return at;
#endif
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) inline __m256i stops32(const char* at) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i top = _mm256_set1_epi8(jsonCursorDetail::quoteOrControlFlipped);
  const __m256i flipped = _mm256_xor_si256(bytes, _mm256_set1_epi8(jsonCursorDetail::quoteFlip));
  return _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(flipped, top), top),
                         _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\\')));
}

// The same search 32 bytes at a time, for processors that have AVX2.
__attribute__((target("avx2"))) const char* stringStopWide(const char* at, const char* end) {
  while (at < end) {
    const __m256i a = stops32(at);
    const __m256i b = stops32(at + 32);
    if (!_mm256_testz_si256(_mm256_or_si256(a, b), _mm256_or_si256(a, b))) {
      const std::uint64_t mask = static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(a))) |
                                 static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(b))) << 32;
      return at + __builtin_ctzll(mask);
    }
    at += 64;
  }
  return at;
}

// The same search 64 bytes at a time into mask registers, for processors
// that have AVX-512BW: fewer instructions a block than with AVX2.
__attribute__((target("avx512f,avx512bw"))) const char* stringStopWidest(const char* at, const char* end) {
  const __m512i flip = _mm512_set1_epi8(jsonCursorDetail::quoteFlip);
  const __m512i top = _mm512_set1_epi8(jsonCursorDetail::quoteOrControlFlipped);
  const __m512i backslash = _mm512_set1_epi8('\\');
  while (at < end) {
    const __m512i bytes = _mm512_loadu_si512(at);
    const __mmask64 stops =
        _mm512_cmple_epu8_mask(_mm512_xor_si512(bytes, flip), top) | _mm512_cmpeq_epi8_mask(bytes, backslash);
    if (stops != 0) return at + __builtin_ctzll(stops);
    at += 64;
  }
  return at;
}

enum class Width { portable, avx2, avx512 };

Width widest() {
  static const Width width = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512f") != 0) return Width::avx512;
    return __builtin_cpu_supports("avx2") != 0 ? Width::avx2 : Width::portable;
  }();
  return width;
}

inline const char* stringStop(const char* at, const char* end) {
  // Runs between escapes are often short.
  if (const std::uint32_t mask = jsonCursorDetail::stopMask(at)) return at + __builtin_ctz(mask);
  if (at + 16 >= end) return at + 16;
  switch (widest()) {
    case Width::avx512: return stringStopWidest(at + 16, end);
    case Width::avx2: return stringStopWide(at + 16, end);
    case Width::portable: break;
  }
  return stringStopPortable(at + 16, end);
}
#else
const char* stringStop(const char* at, const char* end) { return stringStopPortable(at, end); }
#endif

int jsonCursorHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at `at` (which has at least four bytes before `end`).
int hex4(const char* at, const char* end) {
  if (end - at < 4) return -1;
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = jsonCursorHexValue(at[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

void appendUTF8(std::string& out, std::uint32_t scalar) {
  if (scalar < 0x80) {
    out += static_cast<char>(scalar);
  } else if (scalar < 0x800) {
    out += static_cast<char>(0xC0 | (scalar >> 6));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  } else if (scalar < 0x10000) {
    out += static_cast<char>(0xE0 | (scalar >> 12));
    out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (scalar >> 18));
    out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  }
}

// Whether a number's text, read as a double, stays finite (the full parser
// refuses one that overflows; one that underflows reads as zero).
bool isFiniteNumber(const char* begin, const char* end) {
  static const locale_t plain = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (!plain) return false;
  const std::string text(begin, end);
  return std::isfinite(strtod_l(text.c_str(), nullptr, plain));
}

}  // namespace

JsonCursor::JsonCursor(std::string_view text, std::string& unescaped)
    : at_(text.data()), end_(text.data() + text.size()), unescaped_(unescaped) {
  unescaped_.clear();
  if (unescaped_.capacity() < text.size()) unescaped_.reserve(text.size());
  // A byte-order mark may open the text, as the full parser allows.
  if (text.size() >= 3 && std::memcmp(at_, "\xEF\xBB\xBF", 3) == 0) at_ += 3;
}

bool JsonCursor::open(char bracket, bool& more) {
  skipSpace();
  if (at_ >= end_ || *at_ != bracket) return false;
  if (depth_ >= json::Limits::standard.nesting || depth_ >= deepest) return false;
  ++at_;
  const char closer = bracket == '{' ? '}' : ']';
  skipSpace();
  if (at_ < end_ && *at_ == closer) {
    ++at_;
    more = false;
  } else {
    closers_[depth_++] = closer;
    more = true;
  }
  return true;
}

bool JsonCursor::enterObject(bool& more) { return open('{', more); }
bool JsonCursor::enterArray(bool& more) { return open('[', more); }

bool JsonCursor::string(std::string_view& out) {
  skipSpace();
  return at_ < end_ && *at_ == '"' && scanString(&out);
}

bool JsonCursor::skip() {
  // Most values passed over are short strings: read them without the
  // general loop's bookkeeping.
  skipSpace();
  if (at_ < end_ && *at_ == '"') return scanString(nullptr);
  return skipAny();
}

bool JsonCursor::stringOrSkip(std::optional<std::string_view>& out) {
  out.reset();
  skipSpace();
  if (at_ >= end_ || *at_ != '"') return skip();
  std::string_view text;
  if (!scanString(&text)) return false;
  out = text;
  return true;
}

bool JsonCursor::boolean(bool& out) {
  skipSpace();
  if (at_ < end_ && *at_ == 't' && literal("true")) {
    out = true;
    return true;
  }
  if (at_ < end_ && *at_ == 'f' && literal("false")) {
    out = false;
    return true;
  }
  return false;
}

bool JsonCursor::literal(std::string_view word) {
  if (static_cast<std::size_t>(end_ - at_) < word.size() || std::memcmp(at_, word.data(), word.size()) != 0) {
    return false;
  }
  at_ += word.size();
  return true;
}

bool JsonCursor::skipAny() {
  const std::size_t base = depth_;
  for (;;) {
    // One value; a container's opening leaves its members to the loop.
    skipSpace();
    if (at_ >= end_) return false;
    switch (*at_) {
      case '"':
        if (!scanString(nullptr)) return false;
        break;
      case '{':
      case '[': {
        const char bracket = *at_;
        bool more = false;
        if (!open(bracket, more)) return false;
        if (!more) break;
        if (bracket == '{') {
          std::string_view ignored;
          if (!key(ignored)) return false;
        }
        continue;  // the first member's value
      }
      case 't':
        if (!literal("true")) return false;
        break;
      case 'f':
        if (!literal("false")) return false;
        break;
      case 'n':
        if (!literal("null")) return false;
        break;
      default:
        if (!scanNumber()) return false;
        break;
    }
    // Close what the value ended, until a container has more to read.
    for (;;) {
      if (depth_ == base) return true;
      bool more = false;
      if (!next(more)) return false;
      if (!more) continue;
      if (closers_[depth_ - 1] == '}') {
        std::string_view ignored;
        if (!key(ignored)) return false;
      }
      break;
    }
  }
}

bool JsonCursor::finish() {
  skipSpace();
  return depth_ == 0 && at_ == end_;
}

bool JsonCursor::scanNumber() {
  const char* begin = at_;
  const char* p = at_;
  if (p < end_ && *p == '-') ++p;
  if (p >= end_ || !jsonCursorIsDigit(*p)) return false;
  const char* integer = p;
  if (*p == '0') {
    ++p;
  } else {
    while (p < end_ && jsonCursorIsDigit(*p)) ++p;
  }
  // The number is below ten to the power of its integer digits plus its
  // exponent (capped: beyond a few digits only the sign of it matters).
  std::int64_t magnitude = p - integer;
  if (p < end_ && *p == '.') {
    ++p;
    if (p >= end_ || !jsonCursorIsDigit(*p)) return false;
    while (p < end_ && jsonCursorIsDigit(*p)) ++p;
  }
  if (p < end_ && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative = false;
    if (p < end_ && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p >= end_ || !jsonCursorIsDigit(*p)) return false;
    std::int64_t exponent = 0;
    for (; p < end_ && jsonCursorIsDigit(*p); ++p) {
      if (exponent < 1'000'000) exponent = exponent * 10 + (*p - '0');
    }
    magnitude += negative ? -exponent : exponent;
  }
  at_ = p;
  // Below 1e308 a number always reads as a finite double (the largest is
  // about 1.8e308); only the rare ones above need the exact reading.
  if (magnitude <= 308) return true;
  return isFiniteNumber(begin, p);
}

bool JsonCursor::scanEscaped(const char* start, const char* from, std::string_view* out) {
  // No stop byte lies between `start` and `from`.
  at_ = from;
  bool copying = false;  // escapes seen: the text is being built in `unescaped_`
  std::size_t copyStart = 0;
  for (;;) {
    const char* stop = stringStop(at_, end_);
    if (stop >= end_) return false;
    if (copying) unescaped_.append(at_, stop);
    at_ = stop;
    const char c = *at_;
    if (c == '"') {
      ++at_;
      if (out) {
        *out = copying ? std::string_view(unescaped_).substr(copyStart)
                       : std::string_view(start, static_cast<std::size_t>(at_ - 1 - start));
      }
      return true;
    }
    if (c != '\\') return false;  // a control character
    if (out && !copying) {
      copying = true;
      copyStart = unescaped_.size();
      unescaped_.append(start, at_);
    }
    if (end_ - at_ < 2) return false;
    const char escape = at_[1];
    at_ += 2;
    char plain = 0;
    switch (escape) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': {
        int unit = hex4(at_, end_);
        if (unit < 0) return false;
        at_ += 4;
        std::uint32_t scalar = static_cast<std::uint32_t>(unit);
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low surrogate alone
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          // A high surrogate must be followed by an escaped low one.
          if (end_ - at_ < 6 || at_[0] != '\\' || at_[1] != 'u') return false;
          const int low = hex4(at_ + 2, end_);
          if (low < 0xDC00 || low > 0xDFFF) return false;
          at_ += 6;
          scalar = 0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) +
                   (static_cast<std::uint32_t>(low) - 0xDC00);
        }
        if (copying) appendUTF8(unescaped_, scalar);
        continue;
      }
      default: return false;
    }
    if (copying) unescaped_ += plain;
  }
}

bool isAvailable(JsonStringSearch search) {
  switch (search) {
    case JsonStringSearch::portable: return true;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    case JsonStringSearch::avx2: return widest() != Width::portable;
    case JsonStringSearch::avx512: return widest() == Width::avx512;
#else
    case JsonStringSearch::avx2:
    case JsonStringSearch::avx512: return false;
#endif
  }
  return false;
}

const char* stringStop(JsonStringSearch search, const char* at, const char* end) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (isAvailable(search)) {
    switch (search) {
      case JsonStringSearch::avx512: return stringStopWidest(at, end);
      case JsonStringSearch::avx2: return stringStopWide(at, end);
      case JsonStringSearch::portable: break;
    }
  }
#endif
  (void)search;
  return stringStopPortable(at, end);
}

}  // namespace vessamire
