// Helpers for tests of the AppleScript runner and the terminal typers:
// readable failures in test output, and scripts written the way they are
// specified, as lines with a count of leading tabs.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Terminal/TerminalTyper.h"

namespace vessamire {

inline void PrintTo(const TerminalTypingError& error, std::ostream* out) { *out << debugDescription(error); }

}  // namespace vessamire

namespace vessamire::testing {

// Each line after its tabs, joined by line feeds, none after the last.
inline std::string scriptText(const std::vector<std::pair<int, std::string>>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += std::string(static_cast<size_t>(lines[i].first), '\t') + lines[i].second;
  }
  return out;
}

}  // namespace vessamire::testing
