// A summary is read from a head of the text, with the break iterator asked
// only where the grapheme rules could join scalars: the result must be, byte
// for byte, the one that collapsing the whole text character by character
// with the break iterator and cutting it anew gives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Foundation/Text.h"
#include "Sessions/AgentActivity.h"
#include "ShortSummaryReference.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace shortSummaryReferenceTests {

std::string utf8(char32_t scalar) {
  std::string out;
  text::appendScalar(out, scalar);
  return out;
}

std::string repeated(std::string_view piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

constexpr long limits[] = {-1, 0, 1, 2, 3, 4, 5, 8, 60, 120};

// The whole text is collapsed once and cut at each limit: the reference's
// walk of a long text with the break iterator is most of this test's time.
void expectSameAsWholeText(const std::string& text) {
  const std::string collapsed = testing::wholeTextCollapsed(text);
  for (long limit : limits) {
    ASSERT_EQ(AgentActivity::shortSummary(text, limit), text::truncated(collapsed, limit))
        << "limit " << limit << " text " << ::testing::PrintToString(text);
  }
}

// Pieces where the grapheme rules join or part scalars in ways a shortcut
// could miss: combining marks after letters, spaces and line breaks; CR LF;
// prepended marks before spaces and line breaks; emoji ZWJ sequences and
// modifiers; flags; Hangul jamo; Devanagari conjuncts; spacing marks; the
// white space outside ASCII; invalid and truncated UTF-8.
const std::vector<std::string> pieces = {
    "a", "word ", "  ", " ", "\r\n", "\r", "\n", "\t", "\v\f", "x", ".", "7",
    "e\xCC\x81", "\xCC\x81", "\xCC\x81\xCC\x81", " \xCC\x81", "\n\xCC\x81",
    "\xD8\x80", "\xD8\x80 ", "\xD8\x80\n", "\xDB\x9D", "\xD8\x80\xD8\x80",
    "\xE2\x80\x8D", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
    "\xF0\x9F\x91\xA8", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xF0\x9F\x8F\xBD", "\xE2\x9D\xA4\xEF\xB8\x8F",
    "1\xEF\xB8\x8F\xE2\x83\xA3", "\xC2\xA9", "\xE2\x80\xBC",
    "\xF0\x9F\x87\xAB", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7",
    "\xE1\x84\x80", "\xE1\x85\xA1", "\xE1\x86\xA8", "\xEA\xB0\x80", "\xEA\xB0\x81",
    "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", "\xE0\xA5\x8D", "\xE0\xA4\x95", "\xE0\xA4\x83",
    "caf\xC3\xA9", "\xE2\x80\x99", "\xE4\xB8\xAD", "\xC2\xAB", "\xE2\x80\x94",
    "\xC2\xA0", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE3\x80\x80", "\xE2\x80\x8B", "\xC2\xAD",
    "\xE3\x80\x80\xCC\x81", "\xC2\xA0\xCC\x81",
    "\xFF", "\xC3", "\xE2\x80", "\xF0\x9F\x91", "\xED\xA0\x80", "\xEF\xBF\xBD", "\x80\x80"};

// A scalar from a range where the rules have something to say, or from
// anywhere at all.
std::string randomScalar(std::mt19937& random) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range ranges[] = {
      {0x20, 0x7E},       {0x80, 0x24F},     {0x300, 0x36F},     {0x600, 0x6FF},     {0x900, 0x97F},
      {0x1100, 0x11FF},   {0xAC00, 0xAC40},  {0x2000, 0x206F},   {0xFE00, 0xFE0F},   {0x1F1E6, 0x1F1FF},
      {0x1F300, 0x1FAFF}, {0x1F3FB, 0x1F3FF}, {0x110BD, 0x110CD}, {0xE0020, 0xE007F}, {0x0, 0x10FFFF}};
  const Range range = ranges[random() % std::size(ranges)];
  char32_t scalar = range.first + static_cast<char32_t>(random() % (range.last - range.first + 1));
  if (scalar >= 0xD800 && scalar <= 0xDFFF) scalar = 0xFFFD;
  return utf8(scalar);
}

TEST(ShortSummaryReference, TrickyTextsGiveWhatTheWholeTextGives) {
  for (const std::string& piece : pieces) {
    // The piece alone, after ASCII, after and before white space, repeated,
    // and at every place around a cut of a few characters.
    expectSameAsWholeText(piece);
    expectSameAsWholeText("ab" + piece + "cd");
    expectSameAsWholeText("a " + piece + " b");
    expectSameAsWholeText("a\n" + piece + "\nb");
    expectSameAsWholeText(" \t" + piece + "\r\n");
    expectSameAsWholeText(repeated(piece, 9));
    for (int before = 0; before <= 10; ++before) {
      expectSameAsWholeText(std::string(static_cast<std::size_t>(before), 'x') + piece + "yz");
    }
    // Long texts read from a head: the piece at and around the head's end.
    for (int before : {118, 119, 120, 121, 122, 123, 124, 480, 540, 550, 551, 552, 553, 554, 555}) {
      expectSameAsWholeText(std::string(static_cast<std::size_t>(before), 'q') + piece + repeated(piece, 3) +
                            std::string(2000, 'r'));
      expectSameAsWholeText(repeated("w ", before / 2) + piece + std::string(2000, ' ') + "end");
    }
  }
}

TEST(ShortSummaryReference, RandomTextsGiveWhatTheWholeTextGives) {
  std::mt19937 random(120);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Mostly short texts, some long enough to be read from a head.
    const int count = static_cast<int>(round % 5 == 0 ? random() % 1500 : random() % 160);
    for (int i = 0; i < count; ++i) {
      const unsigned kind = random() % 10;
      if (kind < 5) {
        text += pieces[random() % pieces.size()];
      } else if (kind < 8) {
        text += randomScalar(random);
      } else {
        text += std::string(random() % 12, "ab c"[random() % 4]);
      }
    }
    if (round % 7 == 0) text.insert(0, std::string(random() % 3000, ' '));  // the head holds no character
    expectSameAsWholeText(text);
  }
}

// Prose as agents receive it: long, mostly ASCII, a few accents, quotes and
// emoji, cut at every limit up to past its length.
TEST(ShortSummaryReference, ProseGivesWhatTheWholeTextGivesAtEveryLimit) {
  const std::string prose =
      "Could you look at the caf\xC3\xA9 menu\xE2\x80\x99s layout? It breaks on na\xC3\xAFve \xE2\x80\x9C"
      "r\xC3\xA9sum\xC3\xA9\xE2\x80\x9D entries \xF0\x9F\x98\x85\r\n\r\nThen \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F"
      "\x92\xBB fix it \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 \xE2\x80\x94 thanks!\t\xE4\xB8\xAD\xE6\x96\x87  e\xCC\x81"
      "t\xC3\xA9 \xD8\x80\n\xCC\x81 done";
  const std::string text = repeated(prose, 40);
  const std::string collapsedText = testing::wholeTextCollapsed(text);
  const std::string collapsedProse = testing::wholeTextCollapsed(prose);
  for (long limit = -1; limit <= 260; ++limit) {
    ASSERT_EQ(AgentActivity::shortSummary(text, limit), text::truncated(collapsedText, limit)) << limit;
    ASSERT_EQ(AgentActivity::shortSummary(prose, limit), text::truncated(collapsedProse, limit)) << limit;
  }
}

// A long ASCII text is read from its head; the spaces kept count as
// characters like any other.
TEST(ShortSummaryReference, LongASCIITextsAreCutToTheLimit) {
  EXPECT_EQ(AgentActivity::shortSummary(repeated("ab ", 400), 10), "ab ab ab \xE2\x80\xA6");
  EXPECT_EQ(AgentActivity::shortSummary(repeated("word  \n", 400), 12), "word word w\xE2\x80\xA6");
}

// The joins that collapsing makes: a prepended mark before a line break
// takes the space that replaces it, and a combining mark after a line break
// joins that space, so fewer characters remain than were kept.
TEST(ShortSummaryReference, CountsCharactersAfterJoining) {
  EXPECT_EQ(AgentActivity::shortSummary("\xD8\x80\nx", 2), "\xD8\x80 x");
  EXPECT_EQ(AgentActivity::shortSummary("a\n\xCC\x81" "b", 3), "a \xCC\x81" "b");
  EXPECT_EQ(AgentActivity::shortSummary("a\n\xCC\x81" "bc", 3), "a \xCC\x81\xE2\x80\xA6");
}

}  // namespace shortSummaryReferenceTests
}  // namespace
}  // namespace vessamire
