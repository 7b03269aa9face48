/*
 * Checks how raw terminal output becomes short plain text, first by stripping escape sequences and
 * control characters alone, then by the full excerpt with its limits. The excerpt takes the text
 * plus optional limits for lines, characters per line and bytes, and several tests pass tiny, zero
 * or negative limits to pin the edges. Expected strings are written out or built by the repeat
 * helper, and no state is shared, so the tests can run in any order.
 */
#include "Terminal/PaneText.h"

#include <gtest/gtest.h>

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace paneTextTests {

// The count is of pieces, not bytes: a hundred "€" make 300 bytes, which the byte limit tests
// below rely on.
std::string repeated(std::string_view piece, size_t count) {
  std::string result;
  for (size_t i = 0; i < count; ++i) result += piece;
  return result;
}

TEST(PaneText, StrippingEscapesAndControls) {
  // Some literals are split, as in "\x1b" "b", because a C++ hex escape swallows every hex digit
  // after it. An unfinished sequence takes the rest of the input with it, a tab becomes one space,
  // carriage returns vanish while newlines stay, and an invalid byte becomes U+FFFD.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", ""},
      {"\x1b[1;31mred\x1b[0m plain", "red plain"},
      {"\x1b[2J\x1b[Htop\x1b[10;5Hmoved", "topmoved"},
      {"\x1b]0;window title\x07text", "text"},
      {"\x1b]2;title\x1b\\after", "after"},
      {"\x1b]8;;https://x\x1b\\link\x1b]8;;\x1b\\", "link"},
      {"\x1bPq#0;2\x1b\\after", "after"},
      {"\x1b]0;a\x1b" "b still title\x07shown", "shown"},
      {"\x1b]0;never ended", ""},
      {"\x1b[12", ""},
      {"\x1b(Bx\x1b)0y\x1b#8z", "xyz"},
      {"\x1b=keypad\x1b>\x1b" "7saved\x1b" "8", "keypadsaved"},
      {"end\x1b", "end"},
      {"\xc2\x9b" "31mred", "red"},
      {"a\tb", "a b"},
      {"line\r\nnext\r", "line\nnext"},
      {"bell\x07 del\x7f nul", "bell del nul"},
      {"c1\xc2\x85\xc2\x9f!", "c1!"},
      {"café ✓ 日本", "café ✓ 日本"},
      {"bad\xff", "bad\xef\xbf\xbd"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(PaneText::strippingEscapes(input), expected) << input;
}

struct ExcerptCase {
  std::string name;
  std::string text;
  std::string expected;
};

TEST(PaneText, ExcerptCleansCutsAndBounds) {
  const std::string rule = repeated("─", 40);
  const std::string twenty = [] {
    std::string lines;
    for (int i = 1; i <= 20; ++i) lines += "line " + std::to_string(i) + "\n";
    return lines;
  }();
  // With twenty lines and a limit of fourteen, the first one kept is 20 - 14 + 1 = 7. The expected
  // text has no newline at the end, although the input does.
  const std::string lastFourteen = [] {
    std::string lines;
    for (int i = 7; i <= 20; ++i) lines += (i > 7 ? "\n" : "") + ("line " + std::to_string(i));
    return lines;
  }();
  // A cut line still fits the limit, since the ellipsis counts: 159 characters and "…" make 160.
  // An "e" with a combining accent counts as one character, so 161 of them are cut just like 161
  // plain letters.
  const std::vector<ExcerptCase> cases{
      {"empty", "", ""},
      {"rule dropped", "above\n" + rule + "\nbelow", "above\nbelow"},
      {"spaced rule dropped", "above\n " + repeated("─ ", 10) + "\nbelow", "above\nbelow"},
      {"box-drawing frame dropped", "╭" + repeated("─", 20) + "╮\n│ hi │\n╰" + repeated("─", 20) + "╯", "│ hi │"},
      {"short rule kept", "──\nx", "──\nx"},
      {"seven kept", repeated("─", 7), repeated("─", 7)},
      {"rule with a word kept", "──── title ────", "──── title ────"},
      {"blank runs collapse", "\n\n\nfirst\n\n\n\nsecond\n \n\t\n", "first\n\nsecond"},
      {"trailing white space trimmed", "text  \t\u00a0\u3000\nnext", "text\nnext"},
      {"leading white space kept", "  indented", "  indented"},
      {"escapes and CR LF", "\x1b[32m$ ls\x1b[0m\r\nfile\r\n", "$ ls\nfile"},
      {"line separators split", "a\u2028b\u2029c", "a\nb\nc"},
      {"long line cut", repeated("x", 200), repeated("x", 159) + "…"},
      {"line of exactly the limit kept", repeated("é", 160), repeated("é", 160)},
      {"graphemes count once", repeated("e\u0301", 161), repeated("e\u0301", 159) + "…"},
      {"last fourteen lines", twenty, lastFourteen},
      {"blank after cut from the front dropped", "a\n\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no", "b\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no"},
  };
  for (const auto& c : cases) EXPECT_EQ(PaneText::excerpt(c.text), c.expected) << c.name;
}

TEST(PaneText, ExcerptDropsLinesFromTheFrontUntilTheBytesFit) {
  const std::string line = repeated("a", 150);
  std::string text;
  for (int i = 0; i < 14; ++i) text += std::to_string(i % 10) + line + "\n";
  // 14 lines of 151 bytes and 13 breaks: 2127 bytes; without the first, 1975.
  const std::string result = PaneText::excerpt(text);
  EXPECT_EQ(result.size(), 13u * 151 + 12);
  // The leading digit shows which line went: the one starting with 0 was dropped whole, not
  // shortened.
  EXPECT_TRUE(result.starts_with("1" + line)) << result.substr(0, 10);

  // A single line of 300 bytes does not fit in 299 and is dropped whole, never cut inside.
  EXPECT_EQ(PaneText::excerpt(repeated("€", 100), 14, 160, 299), "");
  EXPECT_EQ(PaneText::excerpt(repeated("€", 100), 14, 160, 300), repeated("€", 100));
  // Dropping starts at the front, so "kept" goes first even though it would fit, and then the
  // 100-byte line is too long as well.
  EXPECT_EQ(PaneText::excerpt("kept\n" + repeated("b", 100), 14, 160, 50), "");
  EXPECT_EQ(PaneText::excerpt("one\n\ntwo", 14, 160, 8), "one\n\ntwo");
  // The text has 3 + 2 + 3 = 8 bytes. One byte less drops "one", and the blank line that would
  // then lead the result goes too.
  EXPECT_EQ(PaneText::excerpt("one\n\ntwo", 14, 160, 7), "two");
}

TEST(PaneText, OddLimitsAreTotal) {
  EXPECT_EQ(PaneText::excerpt("a\nb", -1, 160, 2048), "");
  EXPECT_EQ(PaneText::excerpt("a\nb", 0, 160, 2048), "");
  EXPECT_EQ(PaneText::excerpt("a\nb", 14, 160, -5), "");
  // A length limit of 0 acts as 1: "abc" shrinks to the bare ellipsis, while the one-character "d"
  // stays whole.
  EXPECT_EQ(PaneText::excerpt("abc\nd", 14, 0, 2048), "…\nd");
  EXPECT_EQ(PaneText::excerpt("abc\nd", 14, 1, 2048), "…\nd");
  EXPECT_EQ(PaneText::excerpt("abc\nd", 14, 3, 2048), "abc\nd");
}

TEST(PaneText, OnlyTheLastSixtyFourKibibytesAreRead) {
  // 30000 three-byte characters: the cut falls inside one, which becomes
  // U+FFFD, and nothing before the cut is seen.
  const std::string text = "MARK" + repeated("€", 30000);
  // 64 KiB is 65536 bytes, or 3 * 21845 + 1, so one stray byte of a split "€" comes before 21845
  // whole ones. The huge limits keep the other cuts out of the way.
  const std::string result = PaneText::excerpt(text, 1, 1'000'000, 1'000'000);
  EXPECT_EQ(result, "\xef\xbf\xbd" + repeated("€", 21845));
  EXPECT_EQ(PaneText::excerpt(text), "\xef\xbf\xbd" + repeated("€", 158) + "…");
}

TEST(PaneText, Constants) {
  // The tests above write 14, 160 and 2048 out as numbers or build their inputs around them, so
  // changing a constant means reworking those expectations too.
  EXPECT_EQ(PaneText::maximumLines, 14);
  EXPECT_EQ(PaneText::maximumLineLength, 160);
  EXPECT_EQ(PaneText::maximumBytes, 2048);
  EXPECT_EQ(PaneText::requestedLines, 40);
}

}  // namespace paneTextTests
}  // namespace
}  // namespace vessamire
