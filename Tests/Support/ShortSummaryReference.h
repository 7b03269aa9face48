// The summary rule written plainly, shared by the summary's test and its
// fuzz target (header only, no test framework): the whole text repaired,
// its characters walked with the break iterator, white space collapsed to
// single spaces, then cut. `AgentActivity::shortSummary` takes shortcuts
// and must give the same bytes.
#pragma once

#include <string>
#include <string_view>

#include "Foundation/Text.h"

namespace vessamire::testing {

// The whole text repaired and its white space collapsed, before any cut.
inline std::string wholeTextCollapsed(std::string_view input) {
  const std::string repaired = text::repairUTF8(input);
  std::string joined;
  bool pendingSpace = false;
  text::forEachCharacter(repaired, [&](std::string_view c) {
    if (text::isWhiteSpaceCharacter(c)) {
      pendingSpace = !joined.empty();
    } else {
      if (pendingSpace) joined += ' ';
      pendingSpace = false;
      joined += c;
    }
    return true;
  });
  return joined;
}

inline std::string wholeTextSummary(std::string_view input, long limit) {
  return text::truncated(wholeTextCollapsed(input), limit);
}

}  // namespace vessamire::testing
