/*
 * Breaks prose into terminal lines by placing pieces one after another until the next would pass
 * the width. The text overload of `lines` gets its pieces from `pieces`, while `whole` goes
 * through the text line by line and has `brokenToFit` split long words first. Both then use the
 * same packing loop, which pads every line it emits. Widths are counted in terminal columns rather
 * than bytes, and text is sanitized before it is measured.
 */
#include "WrappedText.h"

#include <algorithm>
#include <utility>

#include "Foundation/TerminalText.h"
#include "Foundation/Text.h"

namespace vessamire::watch::WrappedText {

std::vector<std::string> pieces(std::string_view text) {
  std::vector<std::string> out;
  std::string piece;
  bool quoted = false;
  for (const char c : text) {
    // An unpaired backtick leaves the rest of the text quoted, so it all becomes one piece.
    if (c == '`') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      // Empty pieces are dropped, so runs of spaces count as one separator; the exchange also
      // leaves `piece` empty for the next word.
      if (!piece.empty()) out.push_back(std::exchange(piece, {}));
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) out.push_back(std::move(piece));
  return out;
}

std::vector<std::string> lines(std::string_view lead, const std::vector<std::string>& pieces, int width,
                               std::optional<int> indent) {
  if (width <= 0) return {};
  const std::string first = TerminalText::sanitized(lead);
  // A negative indent is raised to 0 first, because cast to size_t it would ask for an enormous
  // string.
  const std::string continued(static_cast<size_t>(std::max(0, indent.value_or(TerminalText::columns(first)))), ' ');
  std::vector<std::string> out;
  std::string line = first;
  int used = TerminalText::columns(first);
  bool bare = true;  // no piece on the line yet
  for (const std::string& raw : pieces) {
    const std::string piece = TerminalText::sanitized(raw);
    const int columns = TerminalText::columns(piece);
    // With width 10 and a lead of 2 columns, a 4-column piece brings `used` to 6; another would
    // need 6 + 1 + 4 = 11, so it starts a new line. A bare line takes its piece whatever the
    // width, which leaves an oversized one to `padded`.
    if (!bare && used + 1 + columns > width) {
      out.push_back(TerminalText::padded(line, width));
      line = continued;
      used = static_cast<int>(continued.size());
      bare = true;
    }
    if (!bare) {
      line += ' ';
      ++used;
    }
    line += piece;
    used += columns;
    bare = false;
  }
  // Runs even without pieces, so an empty list still gives one line holding the lead.
  out.push_back(TerminalText::padded(line, width));
  return out;
}

std::vector<std::string> lines(std::string_view lead, std::string_view text, int width, std::optional<int> indent) {
  return lines(lead, pieces(text), width, indent);
}

namespace {

// The word in pieces of at most `room` columns, broken between characters.
std::vector<std::string> brokenToFit(const std::string& word, int room) {
  if (TerminalText::columns(word) <= room) return {word};
  std::vector<std::string> out;
  std::string piece;
  int used = 0;
  for (const std::string_view character : text::characters(word)) {
    const int columns = TerminalText::columns(character);
    // A word of ten one-column characters with room 4 gives pieces of 4, 4 and 2. A character
    // wider than the room still goes in alone, since an empty piece is never flushed.
    if (!piece.empty() && used + columns > room) {
      out.push_back(std::exchange(piece, {}));
      used = 0;
    }
    piece += character;
    used += columns;
  }
  if (!piece.empty()) out.push_back(std::move(piece));
  return out;
}

}  // namespace

std::vector<std::string> whole(std::string_view lead, std::string_view text, int width) {
  if (width <= 0) return {};
  const int indent = TerminalText::columns(lead);
  // Stays at least 1 even when the lead fills the width, so words still break into pieces.
  const int room = std::max(1, width - indent);
  std::vector<std::string> out;
  // `start` ends up at size + 1 after the last line, which stops the loop; an empty text passes
  // once and yields no words.
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    // Made safe before it is split: a tab or a carriage return is a space then.
    const std::string line = TerminalText::sanitized(text.substr(start, end - start));
    start = end + 1;
    std::vector<std::string> words;
    for (size_t at = 0; at < line.size();) {
      const size_t space = std::min(line.find(' ', at), line.size());
      if (space > at) {
        for (std::string& piece : brokenToFit(line.substr(at, space - at), room)) words.push_back(std::move(piece));
      }
      at = space + 1;
    }
    if (words.empty()) continue;
    // Tests `out` rather than the line number, so blank lines at the start do not use up the lead.
    const std::string first = out.empty() ? std::string(lead) : std::string(static_cast<size_t>(indent), ' ');
    for (std::string& wrapped : lines(first, words, width, indent)) out.push_back(std::move(wrapped));
  }
  return out;
}

}  // namespace vessamire::watch::WrappedText
