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

inline std::string wholeTextSummary(std::string_view input, long limit) {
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
  return text::truncated(joined, limit);
}

}  // namespace vessamire::testing
