#include "WrappedText.h"

#include <algorithm>
#include <utility>

#include "Foundation/TerminalText.h"

namespace vessamire::watch::WrappedText {

std::vector<std::string> pieces(std::string_view text) {
  std::vector<std::string> out;
  std::string piece;
  bool quoted = false;
  for (const char c : text) {
    if (c == '`') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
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
  const std::string continued(static_cast<size_t>(std::max(0, indent.value_or(TerminalText::columns(first)))), ' ');
  std::vector<std::string> out;
  std::string line = first;
  int used = TerminalText::columns(first);
  bool bare = true;  // no piece on the line yet
  for (const std::string& raw : pieces) {
    const std::string piece = TerminalText::sanitized(raw);
    const int columns = TerminalText::columns(piece);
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
  out.push_back(TerminalText::padded(line, width));
  return out;
}

std::vector<std::string> lines(std::string_view lead, std::string_view text, int width, std::optional<int> indent) {
  return lines(lead, pieces(text), width, indent);
}

}  // namespace vessamire::watch::WrappedText
