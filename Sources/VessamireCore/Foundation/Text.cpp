/*
 * Decodes, validates, repairs, walks, trims and shortens UTF-8 text. decodeScalar is the base: it
 * reads any bytes, giving U+FFFD for a malformed piece, and validation, repair and trimming rest
 * on it. forEachCharacter walks grapheme clusters with an ICU break iterator kept per thread, and
 * counting, prefixes and truncation are visitors that stop it once they have enough. Functions
 * that return views into the caller's text cannot repair it, so they handle invalid input
 * separately.
 */
#include "Foundation/Text.h"

#include <cstdint>
#include <cstring>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace vessamire::text {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::unique_ptr<icu::BreakIterator> makeCharacterIterator() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> made(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  return U_SUCCESS(status) ? std::move(made) : nullptr;
}

// One ICU character break iterator per thread, building one being costly. A
// walk started while another is under way on the thread (a visitor that
// walks characters itself) borrows none: it builds its own, so the outer
// walk keeps its place.
class CharacterIterator {
 public:
  CharacterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> shared = makeCharacterIterator();
    thread_local bool sharedInUse = false;
    if (shared && !sharedInUse) {
      iterator_ = shared.get();
      // Set only for the walk that borrowed the shared iterator, so a nested walk's destructor
      // leaves the flag alone.
      inUse_ = &sharedInUse;
      sharedInUse = true;
    } else {
      own_ = makeCharacterIterator();
      iterator_ = own_.get();
    }
  }
  ~CharacterIterator() {
    if (inUse_) *inUse_ = false;
  }
  // A copy would clear the flag while the first holder is still walking.
  CharacterIterator(const CharacterIterator&) = delete;
  CharacterIterator& operator=(const CharacterIterator&) = delete;

  icu::BreakIterator* get() const { return iterator_; }

 private:
  icu::BreakIterator* iterator_ = nullptr;
  std::unique_ptr<icu::BreakIterator> own_;
  bool* inUse_ = nullptr;
};

// CR is excluded because CR LF is one grapheme cluster; every other ASCII byte is a character by
// itself, so the walk can skip ICU.
bool isPlainASCII(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80 || c == '\r') return false;
  }
  return true;
}

}  // namespace

// Reads the scalar at `at` and moves `at` past it, by at least one byte, so loops over any bytes
// end. `at` must be less than the text's size.
char32_t decodeScalar(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) { ++at; return lead; }
  size_t length;
  char32_t scalar;
  // Bounds of the second byte, narrowed for four leads: E0 and F0 would otherwise allow overlong
  // forms, ED surrogates, and F4 values above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) { length = 2; scalar = lead & 0x1F; }
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3; scalar = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4; scalar = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else { ++at; return replacement; }
  size_t i = 1;
  for (; i < length; ++i) {
    if (at + i >= text.size()) break;
    const unsigned char next = byte(at + i);
    if (i == 1 ? (next < low || next > high) : !isContinuation(next)) break;
    // Each byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    scalar = (scalar << 6) | (next & 0x3F);
  }
  // Only the bytes that fitted are consumed: E2 82 41 gives one U+FFFD for the first two, and the
  // 41 is then read as "A".
  if (i < length) { at += i; return replacement; }
  at += length;
  return scalar;
}

// Encodes without checking, so `c` must be a Unicode scalar value, as decodeScalar's results are.
void appendScalar(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t firstScalar(std::string_view text) {
  if (text.empty()) return 0;
  size_t at = 0;
  return decodeScalar(text, at);
}

bool isValidUTF8(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    // ASCII, eight bytes at a time, up to the next byte that is not: most
    // texts are ASCII with a few other scalars in it.
    while (at + 8 <= text.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + at, 8);
      // A set high bit in any of the eight bytes means a byte that is not ASCII; the decoder below
      // then takes one scalar before words are tried again.
      if (word & 0x8080808080808080ULL) break;
      at += 8;
    }
    if (at == text.size()) break;
    const size_t before = at;
    if (decodeScalar(text, at) == replacement) {
      // A literal U+FFFD is three valid bytes; anything else was a repair.
      if (at - before != 3 || text.substr(before, 3) != "\xEF\xBF\xBD") return false;
    }
  }
  return true;
}

std::string repairUTF8(std::string_view text) {
  if (isValidUTF8(text)) return std::string(text);
  std::string out;
  // Only a first guess: a single bad byte becomes three, so the string may still grow.
  out.reserve(text.size() + 8);
  size_t at = 0;
  while (at < text.size()) appendScalar(out, decodeScalar(text, at));
  return out;
}

bool isWhiteSpace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool isNewline(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhiteSpaceOrNewline(char32_t c) {
  return c == '\t' || isNewline(c) || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// Visits the clusters in order until `visit` returns false. For invalid text the views point into
// a repaired copy that dies with this call, so a visitor must neither keep them nor measure
// offsets against `text`.
void forEachCharacter(std::string_view text, const std::function<bool(std::string_view)>& visit) {
  if (text.empty()) return;
  if (isPlainASCII(text)) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (!visit(text.substr(i, 1))) return;
    }
    return;
  }
  const std::string repaired = isValidUTF8(text) ? std::string() : repairUTF8(text);
  // Invalid text never repairs to an empty string, so an empty `repaired` means the text was
  // valid.
  const std::string_view source = repaired.empty() ? text : std::string_view(repaired);
  // Declared before `detach`, so it is destroyed after it: the shared iterator has let go of this
  // text before another walk can borrow it.
  const CharacterIterator borrowed;
  icu::BreakIterator* iterator = borrowed.get();
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, source.data(), static_cast<int64_t>(source.size()), &status);
  if (!iterator || U_FAILURE(status)) {
    utext_close(utext);
    // Without ICU's iterator the walk goes scalar by scalar, so a letter and its combining mark
    // are visited apart.
    size_t at = 0;
    while (at < source.size()) {
      const size_t start = at;
      decodeScalar(source, at);
      if (!visit(source.substr(start, at - start))) return;
    }
    return;
  }
  iterator->setText(utext, status);
  // Detach the iterator before closing the text it points into, also when
  // a visitor throws.
  struct Detach {
    icu::BreakIterator* iterator;
    UText* utext;
    ~Detach() {
      UErrorCode status = U_ZERO_ERROR;
      UText* empty = utext_openUTF8(nullptr, "", 0, &status);
      iterator->setText(empty, status);
      utext_close(utext);
      utext_close(empty);
    }
  } detach{iterator, utext};
  // The iterator reads a UTF-8 UText, so its boundaries are byte offsets into `source` and can cut
  // it directly.
  int32_t start = iterator->first();
  for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
    if (!visit(source.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)))) break;
  }
}

std::vector<std::string_view> characters(std::string_view text) {
  // Views into a repaired copy would dangle, so repair first at the caller's level.
  std::vector<std::string_view> result;
  // Invalid text gives an empty list, the same as empty text does.
  if (!isValidUTF8(text)) return result;
  forEachCharacter(text, [&](std::string_view c) { result.push_back(c); return true; });
  return result;
}

size_t characterCount(std::string_view text) {
  size_t count = 0;
  forEachCharacter(text, [&](std::string_view) { ++count; return true; });
  return count;
}

std::string_view prefixCharacters(std::string_view text, size_t count) {
  if (count == 0) return text.substr(0, 0);
  if (!isValidUTF8(text)) return text;  // callers repair first; keep total behaviour
  size_t seen = 0;
  size_t end = 0;
  forEachCharacter(text, [&](std::string_view c) {
    // The offset is meaningful because valid text is walked in place, not in a copy.
    end = static_cast<size_t>(c.data() - text.data()) + c.size();
    // Stops with the last wanted character already included: for "abc" and 2, `end` goes 1, 2 and
    // the walk ends.
    return ++seen < count;
  });
  return text.substr(0, end);
}

// The first scalar decides, so a space carrying a combining mark still counts as white space.
bool isWhiteSpaceCharacter(std::string_view character) {
  return !character.empty() && isWhiteSpace(firstScalar(character));
}

bool isNewlineCharacter(std::string_view character) {
  return !character.empty() && isNewline(firstScalar(character));
}

namespace {

// `text` without the scalars `trimmed` picks at either end.
template <typename Predicate>
std::string_view trimScalars(std::string_view text, Predicate trimmed) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t next = begin;
    if (!trimmed(decodeScalar(text, next))) break;
    begin = next;
  }
  size_t end = text.size();
  while (end > begin) {
    // Backs up over continuation bytes to the lead byte: a trailing C2 A0 (no-break space) is
    // decoded from C2 and removed whole.
    size_t start = end - 1;
    while (start > begin && isContinuation(static_cast<unsigned char>(text[start]))) --start;
    size_t probe = start;
    const char32_t c = decodeScalar(text, probe);
    // When decoding does not end exactly at `end`, the tail is malformed, and trimming stops
    // rather than cut into it.
    if (probe != end || !trimmed(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

std::string_view trimWhiteSpaceAndNewlines(std::string_view text) {
  return trimScalars(text, [](char32_t c) { return isWhiteSpaceOrNewline(c); });
}

// A newline stops the trimming: " \n a " becomes "\n a".
std::string_view trimWhiteSpace(std::string_view text) {
  return trimScalars(text, [](char32_t c) { return isWhiteSpaceOrNewline(c) && !isNewline(c); });
}

std::string_view trimSpacesAndTabs(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return text.substr(0, 0);
  const size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// The limit counts characters with the ellipsis included; zero or less means no limit.
std::string truncated(std::string_view text, long limit) {
  std::string repaired = repairUTF8(text);
  if (limit <= 0) return repaired;
  const auto limitCount = static_cast<size_t>(limit);
  // Walk only as far as needed: a long text stops after limit + 1 characters.
  size_t seen = 0;
  size_t keepEnd = 0;
  forEachCharacter(repaired, [&](std::string_view c) {
    ++seen;
    // Remembers the end of character limit - 1, leaving room for the ellipsis: "abcde" with limit
    // 3 keeps 2 bytes, stops at the fourth character and gives "ab…".
    if (seen < limitCount) keepEnd = static_cast<size_t>(c.data() - repaired.data()) + c.size();
    return seen <= limitCount;
  });
  if (seen <= limitCount) return repaired;
  repaired.resize(keepEnd);
  repaired += ellipsis;
  return repaired;
}

std::string lowercased(std::string_view text) {
  // ASCII text, most program names and paths, maps byte by byte: the root
  // mapping of an ASCII letter is its ASCII lower case.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result the same whatever the user's language; under Turkish rules
  // "I" would become a dotless i.
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

}  // namespace vessamire::text
