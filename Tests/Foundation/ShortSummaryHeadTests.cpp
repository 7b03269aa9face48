// A long text is summarised from its head only: the result must be the one
// that collapsing the whole text gives, whatever stands at the cut.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Foundation/Text.h"
#include "Sessions/AgentActivity.h"

namespace vessamire {
namespace {

// The rule written plainly: the whole text collapsed, then cut.
std::string wholeTextSummary(std::string_view input, long limit) {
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

TEST(ShortSummaryHead, LongTextsGiveWhatTheWholeTextGives) {
  // Pieces that test the cut: combining marks, emoji sequences, flags,
  // CR LF, long runs of white space, invalid bytes.
  const char* const pieces[] = {"a", "word ", "  ", "\r\n", "\t", "e\xCC\x81", "\xCC\x81", "\xE2\x80\x8D",
                                "\xF0\x9F\x91\xA8", "\xF0\x9F\x87\xAB", "caf\xC3\xA9", "\xFF", "\xE2\x80\xA8",
                                "\xC2\xA0", "x", "\xE4\xB8\xAD"};
  std::mt19937 random(120);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 900);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    if (round % 7 == 0) text.insert(0, std::string(random() % 3000, ' '));  // the head holds no character
    for (long limit : {1L, 2L, 60L, 120L}) {
      ASSERT_EQ(AgentActivity::shortSummary(text, limit), wholeTextSummary(text, limit)) << limit << " " << text;
    }
  }
}

}  // namespace
}  // namespace vessamire
