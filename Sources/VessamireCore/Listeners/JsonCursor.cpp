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

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The first byte at or after `at` that ends a run of plain string bytes: a
// quote, a backslash or a control character. May look up to 63 bytes past
// `end` (the padding) and return a position at or past it.
const char* stringStopPortable(const char* at, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control = _mm_set1_epi8(0x1F);
  const auto stops = [&](const char* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(bytes, control), control);  // bytes <= 0x1F
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), low);
  };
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
// The same search 32 bytes at a time, for processors that have AVX2.
__attribute__((target("avx2"))) const char* stringStopWide(const char* at, const char* end) {
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i control = _mm256_set1_epi8(0x1F);
  while (at < end) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    const __m256i a = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(first, quote), _mm256_cmpeq_epi8(first, backslash)),
        _mm256_cmpeq_epi8(_mm256_max_epu8(first, control), control));  // bytes <= 0x1F
    const __m256i b = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(second, quote), _mm256_cmpeq_epi8(second, backslash)),
        _mm256_cmpeq_epi8(_mm256_max_epu8(second, control), control));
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
  const __m512i quote = _mm512_set1_epi8('"');
  const __m512i backslash = _mm512_set1_epi8('\\');
  const __m512i control = _mm512_set1_epi8(0x1F);
  while (at < end) {
    const __m512i bytes = _mm512_loadu_si512(at);
    const __mmask64 stops = _mm512_cmpeq_epi8_mask(bytes, quote) | _mm512_cmpeq_epi8_mask(bytes, backslash) |
                            _mm512_cmple_epu8_mask(bytes, control);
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
  // Most strings (keys, identifiers) end within their first 16 bytes.
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i control = _mm_set1_epi8(0x1F);
  const __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(bytes, control), control);
  const __m128i stops = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))), low);
  if (const int mask = _mm_movemask_epi8(stops)) return at + __builtin_ctz(static_cast<unsigned>(mask));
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

int hexValue(char c) {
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
    const int digit = hexValue(at[i]);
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

void JsonCursor::skipSpace() {
  while (at_ < end_ && isSpace(*at_)) ++at_;
}

bool JsonCursor::peek(Kind& kind) {
  skipSpace();
  if (at_ >= end_) return false;
  switch (*at_) {
    case '{': kind = Kind::object; return true;
    case '[': kind = Kind::array; return true;
    case '"': kind = Kind::string; return true;
    case 't':
    case 'f': kind = Kind::boolean; return true;
    case 'n': kind = Kind::null; return true;
    default:
      if (*at_ == '-' || isDigit(*at_)) {
        kind = Kind::number;
        return true;
      }
      return false;
  }
}

bool JsonCursor::open(char bracket, bool& more) {
  skipSpace();
  if (at_ >= end_ || *at_ != bracket) return false;
  if (closers_.size() >= json::Limits::standard.nesting) return false;
  ++at_;
  closers_ += bracket == '{' ? '}' : ']';
  skipSpace();
  if (at_ < end_ && *at_ == closers_.back()) {
    ++at_;
    closers_.pop_back();
    more = false;
  } else {
    more = true;
  }
  return true;
}

bool JsonCursor::enterObject(bool& more) { return open('{', more); }
bool JsonCursor::enterArray(bool& more) { return open('[', more); }

bool JsonCursor::key(std::string_view& key) {
  skipSpace();
  if (at_ >= end_ || *at_ != '"' || !scanString(&key)) return false;
  skipSpace();
  if (at_ >= end_ || *at_ != ':') return false;
  ++at_;
  return true;
}

bool JsonCursor::next(bool& more) {
  skipSpace();
  if (at_ >= end_ || closers_.empty()) return false;
  if (*at_ == ',') {
    ++at_;
    more = true;
    // A comma must be followed by another member or element.
    skipSpace();
    return at_ < end_ && *at_ != closers_.back();
  }
  if (*at_ != closers_.back()) return false;
  ++at_;
  closers_.pop_back();
  more = false;
  return true;
}

bool JsonCursor::string(std::string_view& out) {
  skipSpace();
  return at_ < end_ && *at_ == '"' && scanString(&out);
}

bool JsonCursor::boolean(bool& out) {
  skipSpace();
  if (literal("true")) {
    out = true;
    return true;
  }
  if (literal("false")) {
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

bool JsonCursor::skip() {
  const std::size_t base = closers_.size();
  do {
    // One value; a container's opening leaves its members to the loop.
    Kind kind{};
    if (!peek(kind)) return false;
    bool more = false;
    switch (kind) {
      case Kind::object:
        if (!enterObject(more)) return false;
        if (more) {
          std::string_view ignored;
          if (!key(ignored)) return false;
          continue;  // the member's value
        }
        break;
      case Kind::array:
        if (!enterArray(more)) return false;
        if (more) continue;
        break;
      case Kind::string:
        if (!scanString(nullptr)) return false;
        break;
      case Kind::number:
        if (!scanNumber()) return false;
        break;
      case Kind::boolean:
        if (!literal("true") && !literal("false")) return false;
        break;
      case Kind::null:
        if (!literal("null")) return false;
        break;
    }
    // Close what the value ended, until a container has more to read.
    while (closers_.size() > base) {
      if (!next(more)) return false;
      if (!more) continue;
      if (closers_.back() == '}') {
        std::string_view ignored;
        if (!key(ignored)) return false;
      }
      break;
    }
  } while (closers_.size() > base);
  return true;
}

bool JsonCursor::finish() {
  skipSpace();
  if (!closers_.empty()) return false;
  if (at_ == end_) return true;
  // The full parser takes a NUL byte outside strings for the end of the
  // text, but counts the nesting of the whole text first, bytes behind the
  // NUL included: brackets there can still make it refuse.
  return *at_ == '\0' && !json::nestsDeeperThan(std::string_view(at_, static_cast<size_t>(end_ - at_)), json::Limits::standard.nesting);
}

bool JsonCursor::scanNumber() {
  const char* begin = at_;
  const char* p = at_;
  if (p < end_ && *p == '-') ++p;
  if (p >= end_ || !isDigit(*p)) return false;
  if (*p == '0') {
    ++p;
  } else {
    while (p < end_ && isDigit(*p)) ++p;
  }
  bool plainInteger = true;
  if (p < end_ && *p == '.') {
    ++p;
    if (p >= end_ || !isDigit(*p)) return false;
    while (p < end_ && isDigit(*p)) ++p;
    plainInteger = false;
  }
  if (p < end_ && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end_ && (*p == '+' || *p == '-')) ++p;
    if (p >= end_ || !isDigit(*p)) return false;
    while (p < end_ && isDigit(*p)) ++p;
    plainInteger = false;
  }
  at_ = p;
  // Integers of fewer than 300 digits always fit a double.
  if (plainInteger && p - begin < 300) return true;
  return isFiniteNumber(begin, p);
}

bool JsonCursor::scanString(std::string_view* out) {
  const char* start = ++at_;  // past the opening quote
  bool copying = false;       // escapes seen: the text is being built in `unescaped_`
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
