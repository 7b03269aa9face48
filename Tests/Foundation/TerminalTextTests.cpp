/*
 * Checks how text is prepared for a terminal: control sequences are taken out, width is counted in
 * columns per grapheme cluster, and text is cut or padded to a given width. Three tables of named
 * cases drive parameterized tests, and plain tests add repeated sanitizing and exact padding. The
 * steps build on each other: counting and fitting also get input with escapes, which must add no
 * columns, and padded output is measured with the column counter.
 */
#include <gtest/gtest.h>

#include <string>

#include "Foundation/TerminalText.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace terminalTextTests {

// One row of the sanitizing table. The name becomes part of the test's name, so it must be unique
// within the table and hold only letters, digits and underscores, or GoogleTest rejects it.
struct SanitizeCase {
  std::string name;
  std::string input;
  std::string expected;
};

class TerminalTextSanitized : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(TerminalTextSanitized, RemovesWhatATerminalWouldObey) {
  EXPECT_EQ(TerminalText::sanitized(GetParam().input), GetParam().expected);
}

// Literals are split where a hex digit would follow a hex escape: \x9B directly before 31 would be
// read as one longer escape. A finished sequence vanishes with its payload, while an unterminated
// one takes the rest of the text. In ControlInsideCSIIsStillRemoved the bell breaks off the
// sequence, so the m after it stays as text. CR LF gives two spaces, one for each character. The
// Nul row passes a length because a plain literal would stop at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalTextSanitized,
    ::testing::ValuesIn(std::vector<SanitizeCase>{
        SanitizeCase{"Plain", "fix the parser", "fix the parser"},
        SanitizeCase{"ColourCodes", "\x1b[1;31mred\x1b[0m and \x1b[38;5;208mamber\x1b[m", "red and amber"},
        SanitizeCase{"ClearScreenAndCursor", "a\x1b[2Jb\x1b[10;20Hc\x1b[?25ld", "abcd"},
        SanitizeCase{"Hyperlink", "\x1b]8;;https://evil.example\x1b\\click\x1b]8;;\x1b\\ here", "click here"},
        SanitizeCase{"Clipboard", "x\x1b]52;c;cm0gLXJmIH4=\x07y", "xy"},
        SanitizeCase{"TitleWithBell", "\x1b]0;pwned\x07ok", "ok"},
        SanitizeCase{"TitleWithST", "\x1b]2;pwned\x1b\\ok", "ok"},
        SanitizeCase{"TitleWith8BitST", "\x1b]2;pwned\xC2\x9Cok", "ok"},
        SanitizeCase{"DeviceControl", "a\x1bP1$r0m\x1b\\b", "ab"},
        SanitizeCase{"PrivacyMessageAndAPC", "a\x1b^secret\x1b\\b\x1b_app\x1b\\c\x1bXsos\x1b\\d", "abcd"},
        SanitizeCase{"EightBitCSI", "a\xC2\x9B" "31mb", "ab"},
        SanitizeCase{"EightBitOSC", "a\xC2\x9D" "0;t\x07" "b", "ab"},
        SanitizeCase{"EightBitDCS", "a\xC2\x90q#0\xC2\x9C" "b", "ab"},
        SanitizeCase{"OtherC1", "a\xC2\x80\xC2\x8E\xC2\x9C" "b", "ab"},
        SanitizeCase{"TwoByteEscapes", "a\x1b" "7b\x1b" "cc\x1b=d", "abcd"},
        SanitizeCase{"CharsetDesignation", "a\x1b(Bb", "ab"},
        SanitizeCase{"LoneEscapeAtEnd", "done\x1b", "done"},
        SanitizeCase{"UnterminatedCSI", "done\x1b[12;3", "done"},
        SanitizeCase{"UnterminatedOSCDropsTheRest", "a\x1b]0;title and more", "a"},
        SanitizeCase{"EscapeEndsAString", "a\x1b]0;t\x1b[31mb", "ab"},
        SanitizeCase{"ControlInsideCSIIsStillRemoved", "a\x1b[1\x07mb", "amb"},
        SanitizeCase{"Nul", std::string("a\0b", 3), "ab"},
        SanitizeCase{"BellBackspaceDelete", "a\x07" "b\x08" "c\x7f" "d", "abcd"},
        SanitizeCase{"LineBreaksBecomeSpaces", "a\r\nb\tc\x0b" "d\x0c" "e", "a  b c d e"},
        SanitizeCase{"UnicodeLineBreaks", "a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d", "a b c d"},
        SanitizeCase{"BidiOverride", "file\xE2\x80\xAEtxt.exe\xE2\x80\xAC!", "filetxt.exe!"},
        SanitizeCase{"BidiIsolates", "\xE2\x81\xA6" "a\xE2\x81\xA9\xE2\x81\xA7" "b\xE2\x81\xA8", "ab"},
        SanitizeCase{"InvalidUTF8", "a\xFF" "b\xC3", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
        // A bare 0x9B byte is not UTF-8: it is repaired, never read as CSI.
        SanitizeCase{"RawC1ByteIsRepaired", "a\x9B" "31mb", "a\xEF\xBF\xBD" "31mb"},
        SanitizeCase{"KeepsEmojiCJKAndMarks",
                     "\xF0\x9F\x9A\x80 \xE6\x97\xA5\xE6\x9C\xAC e\xCC\x81 \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
                     "\xF0\x9F\x9A\x80 \xE6\x97\xA5\xE6\x9C\xAC e\xCC\x81 "
                     "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"}}),
    [](const ::testing::TestParamInfo<SanitizeCase>& info) { return info.param.name; });

// If removing one sequence joined the bytes around it into a new one, a second pass would change
// the text again. The input with two escapes in a row tries this.
TEST(TerminalText, SanitizingTwiceChangesNothing) {
  for (const std::string input : {"\x1b]0;a\x07" "b\x1b", "x\xC2\x9B\xE2\x80\xAE\ty", "\x1b\x1b[[m]"}) {
    const std::string once = TerminalText::sanitized(input);
    EXPECT_EQ(TerminalText::sanitized(once), once) << input;
  }
}

struct WidthCase {
  std::string name;
  std::string input;
  int columns;
};

class TerminalTextColumns : public ::testing::TestWithParam<WidthCase> {};

TEST_P(TerminalTextColumns, CountsGraphemeClusters) {
  EXPECT_EQ(TerminalText::columns(GetParam().input), GetParam().columns);
}

// A cluster has one width, not the sum of its code points: ZWJFamily joins three emoji of two
// columns each and still counts 2, not 6. The bare heart takes 1 column, and 2 once U+FE0F follows
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalTextColumns,
    ::testing::ValuesIn(std::vector<WidthCase>{
        WidthCase{"Empty", "", 0}, WidthCase{"ASCII", "hello", 5},
        WidthCase{"CJK", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 6},
        WidthCase{"Fullwidth", "\xEF\xBC\xA1", 2},
        WidthCase{"Hangul", "\xED\x95\x9C", 2},
        WidthCase{"Emoji", "\xF0\x9F\x9A\x80", 2},
        WidthCase{"ZWJFamily", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 2},
        WidthCase{"Flag", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 2},
        WidthCase{"SkinTone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 2},
        WidthCase{"TextStyleEmojiAskedAsEmoji", "\xE2\x9D\xA4\xEF\xB8\x8F", 2},
        WidthCase{"TextStyleEmoji", "\xE2\x9D\xA4", 1},
        WidthCase{"Combining", "e\xCC\x81" "a", 2},
        WidthCase{"LoneCombiningMark", "\xCC\x81", 0},
        WidthCase{"ZeroWidthSpace", "a\xE2\x80\x8B" "b", 2},
        WidthCase{"Accented", "caf\xC3\xA9", 4},
        WidthCase{"Ellipsis", "\xE2\x80\xA6", 1},
        WidthCase{"EscapesCountNothing", "\x1b[1;33mwait\x1b[0m", 4},
        WidthCase{"TabIsOneSpace", "a\tb", 3}}),
    [](const ::testing::TestParamInfo<WidthCase>& info) { return info.param.name; });

// columns is the room offered; it may be zero or negative, and both give an empty result.
struct FitCase {
  std::string name;
  std::string input;
  int columns;
  std::string fitted;
};

class TerminalTextFitted : public ::testing::TestWithParam<FitCase> {};

// Padded text must begin with exactly what fitted returns and then fill the whole width. For the
// CJK text in 4 columns, fitted gives one ideograph and the ellipsis, 3 columns, and padded adds
// one space.
TEST_P(TerminalTextFitted, CutsWholeClustersBeforeAnEllipsis) {
  const auto& c = GetParam();
  const std::string fitted = TerminalText::fitted(c.input, c.columns);
  EXPECT_EQ(fitted, c.fitted);
  const std::string padded = TerminalText::padded(c.input, c.columns);
  EXPECT_EQ(padded.substr(0, fitted.size()), fitted);
  EXPECT_EQ(TerminalText::columns(padded), std::max(c.columns, 0));
}

const std::string cjk = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 6 columns
const std::string rocket = "\xF0\x9F\x9A\x80";

// The ellipsis takes one column, but only when something is cut: abcdef stays whole in 6 columns
// and keeps four letters in 5. In EmojiBoundary, ab fills 2 of 4 columns and the rocket would fill
// the other two, leaving none for the ellipsis, so the result is 3 columns wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalTextFitted,
    ::testing::ValuesIn(std::vector<FitCase>{
        FitCase{"ExactWidth", "abcdef", 6, "abcdef"},
        FitCase{"OneLess", "abcdef", 5, "abcd\xE2\x80\xA6"},
        FitCase{"Narrower", "abc", 10, "abc"},
        FitCase{"OneColumn", "abc", 1, "\xE2\x80\xA6"},
        FitCase{"Zero", "abc", 0, ""},
        FitCase{"Negative", "abc", -3, ""},
        FitCase{"CJKExact", cjk, 6, cjk},
        // The second ideograph would take columns 3-4 of a 4-column
        // fit whose last column holds the ellipsis: it is left out.
        FitCase{"WideCharAtBoundary", cjk, 4, "\xE6\x97\xA5\xE2\x80\xA6"},
        FitCase{"WideCharAfterNarrow", "a" + cjk, 5, "a\xE6\x97\xA5\xE2\x80\xA6"},
        FitCase{"EmojiBoundary", "ab" + rocket + "cd", 4, "ab\xE2\x80\xA6"},
        FitCase{"CombiningStaysWithItsBase", "e\xCC\x81" "e\xCC\x81" "e\xCC\x81", 2,
                "e\xCC\x81\xE2\x80\xA6"},
        FitCase{"SanitizesFirst", "\x1b[31mred\x1b[0m", 3, "red"},
        FitCase{"Empty", "", 3, ""}}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return info.param.name; });

TEST(TerminalText, PaddedFillsWithSpaces) {
  EXPECT_EQ(TerminalText::padded("ab", 5), "ab   ");
  EXPECT_EQ(TerminalText::padded(cjk, 7), cjk + " ");
  EXPECT_EQ(TerminalText::padded(cjk, 5), "\xE6\x97\xA5\xE6\x9C\xAC\xE2\x80\xA6");
  EXPECT_EQ(TerminalText::padded(cjk, 4), "\xE6\x97\xA5\xE2\x80\xA6 ");
  EXPECT_EQ(TerminalText::padded("ab", 0), "");
}

}  // namespace terminalTextTests
}  // namespace
}  // namespace vessamire
