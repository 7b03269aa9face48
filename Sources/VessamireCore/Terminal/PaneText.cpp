#include "Terminal/PaneText.h"

#include <algorithm>
#include <vector>

#include "Foundation/Text.h"

namespace vessamire::PaneText {

const Limits Limits::standard{};

namespace {

constexpr char32_t escape = 0x1B;
constexpr char32_t bell = 0x07;
constexpr char32_t singleCSI = 0x9B;

bool isCharacterSetIntroducer(char32_t c) {
  return c == '#' || c == '%' || c == '(' || c == ')' || c == '*' || c == '+';
}

bool isStringIntroducer(char32_t c) { return c == 'P' || c == 'X' || c == ']' || c == '^' || c == '_'; }

bool isFinalByte(char32_t c) { return c >= 0x40 && c <= 0x7E; }

// The scalar index after a control sequence's final byte, or the end.
size_t skipControlSequence(std::string_view text, size_t at) {
  while (at < text.size()) {
    if (isFinalByte(text::decodeScalar(text, at))) break;
  }
  return at;
}

// The index after a string sequence's BEL or ESC "\", or the end.
size_t skipString(std::string_view text, size_t at) {
  bool afterEscape = false;
  while (at < text.size()) {
    const char32_t c = text::decodeScalar(text, at);
    if (c == bell || (c == '\\' && afterEscape)) break;
    afterEscape = c == escape;
  }
  return at;
}

bool isLineBreak(char32_t c) { return text::isNewline(c); }

bool isASCII(std::string_view line) {
  for (const char byte : line) {
    if (static_cast<unsigned char>(byte) >= 0x80) return false;
  }
  return true;
}

bool isASCIIWhiteSpace(char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

// The line without trailing white-space characters (a character is white
// space when its first scalar is). In ASCII text every byte is a character
// (CR LF, both white space, aside), which spares the grapheme walk.
std::string_view trimmedEnd(std::string_view line, bool ascii) {
  if (ascii) {
    while (!line.empty() && isASCIIWhiteSpace(line.back())) line.remove_suffix(1);
    return line;
  }
  size_t end = 0;
  text::forEachCharacter(line, [&](std::string_view character) {
    if (!text::isWhiteSpaceCharacter(character)) end = static_cast<size_t>(character.data() - line.data()) + character.size();
    return true;
  });
  return line.substr(0, end);
}

// At least eight scalars other than white space, all box drawing.
bool isRule(std::string_view line, bool ascii) {
  if (ascii) return false;  // no ASCII character draws a box
  size_t drawn = 0;
  for (size_t at = 0; at < line.size();) {
    const char32_t c = text::decodeScalar(line, at);
    if (text::isWhiteSpace(c)) continue;
    if (c < 0x2500 || c > 0x257F) return false;
    ++drawn;
  }
  return drawn >= 8;
}

// Lines at LF, U+2028, U+2029 and the other newline scalars, CR LF as one.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80 && (byte < 0x0A || byte > 0x0D)) {  // the common case, spared decoding
      ++at;
      continue;
    }
    const size_t scalarStart = at;
    const char32_t c = text::decodeScalar(text, at);
    if (!isLineBreak(c)) continue;
    lines.push_back(text.substr(start, scalarStart - start));
    if (c == '\r' && at < text.size() && text[at] == '\n') ++at;
    start = at;
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

std::string strippingEscapes(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {  // printable ASCII, the common case
      result.push_back(static_cast<char>(byte));
      ++at;
      continue;
    }
    const size_t scalarStart = at;
    const char32_t c = text::decodeScalar(text, at);
    if (c == '\t') {
      result.push_back(' ');
    } else if (c == '\n') {
      result.push_back('\n');
    } else if (c == escape) {
      if (at >= text.size()) break;
      const char32_t kind = text::decodeScalar(text, at);
      if (isCharacterSetIntroducer(kind)) {
        if (at < text.size()) (void)text::decodeScalar(text, at);
      } else if (isStringIntroducer(kind)) {
        at = skipString(text, at);
      } else if (kind == '[') {
        at = skipControlSequence(text, at);
      }
    } else if (c == singleCSI) {
      at = skipControlSequence(text, at);
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      // other control characters, carriage return included
    } else if (c == 0xFFFD) {
      text::appendScalar(result, c);  // an invalid sequence, repaired
    } else {
      result.append(text.substr(scalarStart, at - scalarStart));
    }
  }
  return result;
}

std::string excerpt(std::string_view text, int maximumLines, int maximumLineLength, int maximumBytes) {
  const size_t examined = Limits::standard.examinedBytes;
  if (text.size() > examined) text.remove_prefix(text.size() - examined);
  const std::string clean = strippingEscapes(text::repairUTF8(text));
  const long lineLength = std::max(maximumLineLength, 1);

  std::vector<std::string> kept;
  for (const std::string_view raw : splitLines(clean)) {
    const bool ascii = isASCII(raw);
    const std::string_view line = trimmedEnd(raw, ascii);
    if (isRule(line, ascii)) continue;
    if (line.empty()) {
      if (kept.empty() || kept.back().empty()) continue;
      kept.emplace_back();
      continue;
    }
    if (ascii && line.size() <= static_cast<size_t>(lineLength)) {
      kept.emplace_back(line);
    } else {
      kept.push_back(text::truncated(line, lineLength));
    }
  }
  while (!kept.empty() && kept.back().empty()) kept.pop_back();

  const size_t lineLimit = static_cast<size_t>(std::max(maximumLines, 0));
  size_t first = kept.size() > lineLimit ? kept.size() - lineLimit : 0;
  // Bytes of the lines from `first` on, joined with "\n".
  size_t joined = 0;
  for (size_t i = first; i < kept.size(); ++i) joined += kept[i].size() + (i > first ? 1 : 0);
  const size_t byteLimit = static_cast<size_t>(std::max(maximumBytes, 0));
  while (first < kept.size() && joined > byteLimit) {
    joined -= kept[first].size() + (first + 1 < kept.size() ? 1 : 0);
    ++first;
  }
  while (first < kept.size() && kept[first].empty()) ++first;

  std::string result;
  for (size_t i = first; i < kept.size(); ++i) {
    if (i > first) result.push_back('\n');
    result += kept[i];
  }
  return result;
}

}  // namespace vessamire::PaneText
