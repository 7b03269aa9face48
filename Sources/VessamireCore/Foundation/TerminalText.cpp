#include "Foundation/TerminalText.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "Foundation/Text.h"

namespace vessamire::TerminalText {

namespace {

constexpr char32_t bell = 0x07;
constexpr char32_t escape = 0x1B;
constexpr char32_t stringTerminator = 0x9C;  // the 8-bit ST

// Reads the scalars of valid UTF-8 one by one, with a look ahead.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  bool atEnd() const { return at_ >= text_.size(); }
  size_t position() const { return at_; }
  char32_t peek() const {
    size_t probe = at_;
    return text::decodeScalar(text_, probe);
  }
  char32_t next() { return text::decodeScalar(text_, at_); }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

bool within(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }

// Parameters and intermediates, then the final byte: what a terminal reads
// after CSI. A scalar of none of these ranges ends the sequence unread, so
// the main loop still removes it when it is a control.
void skipControlSequence(Scanner& scanner) {
  while (!scanner.atEnd() && within(scanner.peek(), 0x20, 0x3F)) scanner.next();
  if (!scanner.atEnd() && within(scanner.peek(), 0x40, 0x7E)) scanner.next();
}

// The body of OSC, DCS, SOS, PM or APC, up to and with its terminator (ST,
// or BEL for OSC). An ESC not starting ST ends the string unread, as it does
// on a terminal, and begins a sequence of its own; that keeps the scan flat
// however many introducers are nested.
void skipString(Scanner& scanner, bool bellEnds) {
  while (!scanner.atEnd()) {
    const char32_t c = scanner.peek();
    if (c == escape) {
      Scanner ahead = scanner;
      ahead.next();
      if (ahead.atEnd() || ahead.peek() != U'\\') return;
      scanner = ahead;
      scanner.next();
      return;
    }
    scanner.next();
    if (c == stringTerminator || (bellEnds && c == bell)) return;
  }
}

// After ESC: a control sequence, a string, or intermediates and a final
// byte (ESC ( B, ESC 7, ESC c ...).
void skipEscape(Scanner& scanner) {
  if (scanner.atEnd()) return;
  switch (scanner.peek()) {
    case U'[': scanner.next(); skipControlSequence(scanner); return;
    case U']': scanner.next(); skipString(scanner, true); return;
    case U'P': case U'X': case U'^': case U'_': scanner.next(); skipString(scanner, false); return;
    default: break;
  }
  while (!scanner.atEnd() && within(scanner.peek(), 0x20, 0x2F)) scanner.next();
  if (!scanner.atEnd() && within(scanner.peek(), 0x30, 0x7E)) scanner.next();
}

bool breaksLine(char32_t c) {
  return within(c, 0x09, 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isBidirectionalControl(char32_t c) { return within(c, 0x202A, 0x202E) || within(c, 0x2066, 0x2069); }

bool isPrintableASCII(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

bool takesNoColumn(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_FORMAT_CHAR:
      return true;
    default:
      return false;
  }
}

bool isWide(char32_t c) {
  const auto width = static_cast<UEastAsianWidth>(
      u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH));
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH ||
         u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION);
}

// One grapheme cluster of sanitized text. Its first scalar that takes a
// column decides; an emoji asked for emoji presentation (U+FE0F) is wide.
int clusterColumns(std::string_view cluster) {
  if (cluster.size() == 1) return 1;  // printable ASCII, the text being sanitized
  char32_t base = 0;
  bool emojiPresentation = false;
  size_t at = 0;
  while (at < cluster.size()) {
    const char32_t c = text::decodeScalar(cluster, at);
    if (c == 0xFE0F) emojiPresentation = true;
    if (base == 0 && !takesNoColumn(c)) base = c;
  }
  if (base == 0) return 0;
  if (isWide(base)) return 2;
  if (emojiPresentation && u_hasBinaryProperty(static_cast<UChar32>(base), UCHAR_EMOJI)) return 2;
  return 1;
}

int cleanColumns(std::string_view clean) {
  if (isPrintableASCII(clean)) return static_cast<int>(std::min<size_t>(clean.size(), INT_MAX));
  int64_t total = 0;
  text::forEachCharacter(clean, [&](std::string_view cluster) {
    total += clusterColumns(cluster);
    return total < INT_MAX;
  });
  return static_cast<int>(std::min<int64_t>(total, INT_MAX));
}

}  // namespace

std::string sanitized(std::string_view text) {
  if (isPrintableASCII(text)) return std::string(text);
  const std::string repaired = text::repairUTF8(text);
  std::string out;
  out.reserve(repaired.size());
  Scanner scanner(repaired);
  while (!scanner.atEnd()) {
    const size_t start = scanner.position();
    const char32_t c = scanner.next();
    switch (c) {
      case escape: skipEscape(scanner); continue;
      case 0x9B: skipControlSequence(scanner); continue;
      case 0x9D: skipString(scanner, true); continue;
      case 0x90: case 0x98: case 0x9E: case 0x9F: skipString(scanner, false); continue;
      default: break;
    }
    if (breaksLine(c)) {
      out += ' ';
    } else if (c >= 0x20 && !within(c, 0x7F, 0x9F) && !isBidirectionalControl(c)) {
      out.append(repaired, start, scanner.position() - start);
    }
  }
  return out;
}

int columns(std::string_view text) { return cleanColumns(sanitized(text)); }

std::string fitted(std::string_view text, int columns) {
  if (columns <= 0) return "";
  std::string clean = sanitized(text);
  // Walk only until the limit is passed; remember where the text must be
  // cut to leave one column for the ellipsis.
  const int64_t limit = columns;
  int64_t used = 0;
  size_t cutAt = 0;
  bool tooWide = false;
  text::forEachCharacter(clean, [&](std::string_view cluster) {
    used += clusterColumns(cluster);
    if (used > limit) {
      tooWide = true;
      return false;
    }
    if (used <= limit - 1) cutAt = static_cast<size_t>(cluster.data() - clean.data()) + cluster.size();
    return true;
  });
  if (!tooWide) return clean;
  clean.resize(cutAt);
  clean += text::ellipsis;
  return clean;
}

std::string padded(std::string_view text, int columns) {
  std::string out = fitted(text, columns);
  const int used = cleanColumns(out);
  if (used < columns) out.append(static_cast<size_t>(columns - used), ' ');
  return out;
}

}  // namespace vessamire::TerminalText
