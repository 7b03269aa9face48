/*
 * Drives BoundedLines with text cut into arbitrary chunks and checks which lines come out. The
 * helper lines passes the chunks to one reader in order, collects what the callback receives, and
 * then asks finish for a last line that had no line feed. The tables use a limit of 5 bytes, so
 * each outcome can be counted by hand. Further tests watch how much the reader holds and how a
 * callback stops it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/BoundedLines.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace boundedLinesTests {

using Line = BoundedLines::Line;

Line text(std::string value) { return {.text = std::move(value), .overlong = false}; }
// An overlong line is reported without its text, so this one value matches them all.
const Line overlong{.text = "", .overlong = true};

// Feeds the chunks in turn and finishes, gathering every line.
std::vector<Line> lines(size_t limit, const std::vector<std::string>& chunks, size_t* mostHeld = nullptr) {
  BoundedLines reader(limit);
  std::vector<Line> seen;
  for (const auto& chunk : chunks) {
    // feed returns whether reading may go on, and this callback consents each time, so false would
    // be an error here.
    EXPECT_TRUE(reader.feed(chunk, [&](const Line& line) {
      seen.push_back(line);
      return true;
    }));
    // Sampled between chunks, so a peak within a single feed is not seen.
    if (mostHeld) *mostHeld = std::max(*mostHeld, reader.held());
  }
  // finish gives nothing when the input ended with a line feed or held no text, so no empty line
  // is added.
  if (auto last = reader.finish()) seen.push_back(*last);
  return seen;
}

TEST(BoundedLines, CutsAtLineFeedsAcrossChunks) {
  struct Case {
    std::vector<std::string> chunks;
    std::vector<Line> expected;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{""}, {}},
      {{"a\n"}, {text("a")}},
      {{"a"}, {text("a")}},
      {{"\n\n"}, {text(""), text("")}},
      {{"ab", "c\nd", "e\n", "f"}, {text("abc"), text("de"), text("f")}},
      {{"a\r\n"}, {text("a")}},
      // Exactly at the limit is a line; one byte more is overlong, told
      // once, and the next line is served.
      {{"12345\n"}, {text("12345")}},
      {{"123456\nok\n"}, {overlong, text("ok")}},
      {{"123", "456", "789", "\nok"}, {overlong, text("ok")}},
      {{"1234567890", "1234567890", "1234567890"}, {overlong}},
      {{"123456"}, {overlong}},
      {{"ok\n1234567\n", "x\n"}, {text("ok"), overlong, text("x")}},
  };
  for (const auto& each : cases) EXPECT_EQ(lines(5, each.chunks), each.expected);
}

// Blanks cannot be judged until what follows them is known, even in a later chunk. "1", two spaces
// and "2" keep the spaces as inner text, 4 bytes in all, while "12" followed by spaces and a line
// feed is just "12". Inner blanks count toward the limit, so "12 345" is 6 bytes and overlong. A
// finished line of blanks is an empty line, but blanks left at the end of input give none.
TEST(BoundedLines, BlanksAtTheEndsAreDroppedAndNotCounted) {
  struct Case {
    std::vector<std::string> chunks;
    std::vector<Line> expected;
  };
  const std::vector<Case> cases = {
      {{"   \t ab  \t\r\n"}, {text("ab")}},
      {{std::string(100, ' ') + "12345" + std::string(100, '\t') + "\n"}, {text("12345")}},
      {{"1 2 3\n"}, {text("1 2 3")}},
      {{"12 345\n"}, {overlong}},
      {{"12", "   ", "\n"}, {text("12")}},
      {{"1", "  ", "2\n"}, {text("1  2")}},
      {{"12", std::string(50, ' '), "3\n"}, {overlong}},
      {{"   ", "\n", "  "}, {text("")}},
      {{std::string(1000, ' '), "\n"}, {text("")}},
  };
  for (const auto& each : cases) EXPECT_EQ(lines(5, each.chunks), each.expected);
}

TEST(BoundedLines, HoldsNoMoreThanTheLimit) {
  size_t mostHeld = 0;
  const std::string chunk(4096, 'x');
  // 300 chunks of 4096 bytes make 1,228,800 bytes without a line feed, far over the limit of
  // 10,000, and come out as a single overlong line.
  const std::vector<std::string> chunks(300, chunk);
  EXPECT_EQ(lines(10'000, chunks, &mostHeld), std::vector<Line>{overlong});
  EXPECT_LE(mostHeld, 10'000u);
}

TEST(BoundedLines, StopsWhenAsked) {
  BoundedLines reader(100);
  std::vector<Line> seen;
  // The callback refuses after its second line, so "c" is not delivered although it sits in the
  // same chunk, and feed passes the refusal on as false.
  EXPECT_FALSE(reader.feed("a\nb\nc\n", [&](const Line& line) {
    seen.push_back(line);
    return seen.size() < 2;
  }));
  EXPECT_EQ(seen, (std::vector<Line>{text("a"), text("b")}));
}

}  // namespace boundedLinesTests
}  // namespace
}  // namespace vessamire
