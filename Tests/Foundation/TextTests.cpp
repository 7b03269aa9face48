#include <gtest/gtest.h>

#include "Foundation/Text.h"
#include "Sessions/AgentActivity.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace textTests {

struct SummaryCase {
  std::string input;
  long limit;
  std::string expected;
};

class ShortSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(ShortSummary, CollapsesWhiteSpaceAndCutsByCharacters) {
  const auto& c = GetParam();
  EXPECT_EQ(AgentActivity::shortSummary(c.input, c.limit), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortSummary, ::testing::ValuesIn(std::vector<SummaryCase>{
    SummaryCase{"  one\t two\n\nthree  ", 0, "one two three"},
    SummaryCase{"abcdef", 4, "abc\xE2\x80\xA6"},
    SummaryCase{"abcd", 4, "abcd"},
    SummaryCase{"ab", 1, "\xE2\x80\xA6"},
    SummaryCase{"a", 1, "a"},
    SummaryCase{"", 5, ""},
    SummaryCase{" \n\t ", 3, ""},
    // Line and paragraph separators, NEL and no-break space are white space.
    SummaryCase{"a\xE2\x80\xA8" "b\xC2\x85" "c\xC2\xA0" "d", 0, "a b c d"},
    // CR LF is one character, and white space.
    SummaryCase{"a\r\nb", 0, "a b"},
    // e + combining acute is one character.
    SummaryCase{"e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81", 3, "e\xCC\x81" "e\xCC\x81\xE2\x80\xA6"},
    // A family emoji (ZWJ sequence) is one character.
    SummaryCase{"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7xyz", 2,
                "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\xA6"},
    // Flags are pairs of regional indicators.
    SummaryCase{"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 2,
                "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},
    // Invalid bytes become U+FFFD before anything else.
    SummaryCase{"a\xFF" "b", 0, "a\xEF\xBF\xBD" "b"}}));

TEST(Text, CountsAndCutsGraphemeClusters) {
  EXPECT_EQ(text::characterCount(""), 0u);
  EXPECT_EQ(text::characterCount("abc"), 3u);
  EXPECT_EQ(text::characterCount("a\r\nb"), 3u);
  EXPECT_EQ(text::characterCount("e\xCC\x81"), 1u);
  EXPECT_EQ(text::prefixCharacters("e\xCC\x81x", 1), "e\xCC\x81");
  EXPECT_EQ(text::prefixCharacters("abc", 10), "abc");
  EXPECT_EQ(text::prefixCharacters("abc", 0), "");
}

// The character walk shares one break iterator per thread; a visitor that
// counts or cuts characters itself must not end the outer walk.
TEST(Text, AVisitorMayWalkCharactersItself) {
  std::vector<std::string> seen;
  text::forEachCharacter("\xC3\xA9" "1" "\xC3\xA9" "2", [&](std::string_view c) {
    seen.emplace_back(c);
    EXPECT_EQ(text::characterCount("u\xCC\x88x"), 2u);
    EXPECT_EQ(text::truncated("\xC3\xBC\xC3\xBC\xC3\xBC", 2), "\xC3\xBC\xE2\x80\xA6");
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"\xC3\xA9", "1", "\xC3\xA9", "2"}));
}

TEST(Text, TruncatesToExactlyTheLimit) {
  EXPECT_EQ(text::truncated("abcdef", 4), "abc\xE2\x80\xA6");
  EXPECT_EQ(text::characterCount(text::truncated(std::string(3000, 'x'), 2000)), 2000u);
  EXPECT_EQ(text::truncated("abcdef", 0), "abcdef");
  EXPECT_EQ(text::truncated("abcdef", -3), "abcdef");
}

TEST(Text, ClassifiesWhiteSpaceAndNewlines) {
  for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u00A0', U'\u2028', U'\u2029', U'\u3000'}) {
    EXPECT_TRUE(text::isWhiteSpace(c)) << static_cast<unsigned>(c);
  }
  for (char32_t c : {U'\n', U'\v', U'\f', U'\r', U'\u0085', U'\u2028', U'\u2029'}) {
    EXPECT_TRUE(text::isNewline(c)) << static_cast<unsigned>(c);
  }
  EXPECT_FALSE(text::isNewline(U'\t'));
  EXPECT_FALSE(text::isWhiteSpace(U'x'));
  EXPECT_FALSE(text::isWhiteSpace(U'\u200B'));  // zero width space is no White_Space
}

TEST(Text, TrimsByScalarClasses) {
  EXPECT_EQ(text::trimWhiteSpaceAndNewlines(" \t\n\xE2\x80\xA8 hi there \r\n\xC2\xA0"), "hi there");
  EXPECT_EQ(text::trimWhiteSpaceAndNewlines("   "), "");
  EXPECT_EQ(text::trimSpacesAndTabs("\t a b \t"), "a b");
  EXPECT_EQ(text::trimSpacesAndTabs("\n a \n"), "\n a \n");
  EXPECT_EQ(text::trimSpacesAndTabs(" \t "), "");
}

struct RepairCase {
  std::string input;
  std::string expected;
};

class UTF8Repair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(UTF8Repair, ReplacesEachMaximalInvalidSubsequence) {
  EXPECT_EQ(text::repairUTF8(GetParam().input), GetParam().expected);
  EXPECT_TRUE(text::isValidUTF8(text::repairUTF8(GetParam().input)));
}

INSTANTIATE_TEST_SUITE_P(Cases, UTF8Repair, ::testing::ValuesIn(std::vector<RepairCase>{
    RepairCase{"plain", "plain"},
    RepairCase{"caf\xC3\xA9", "caf\xC3\xA9"},
    RepairCase{"\xC3", "\xEF\xBF\xBD"},
    RepairCase{"a\x80" "b", "a\xEF\xBF\xBD" "b"},
    RepairCase{"\xE2\x82", "\xEF\xBF\xBD"},                                   // truncated 3-byte
    RepairCase{"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},       // surrogate
    RepairCase{"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                       // overlong
    RepairCase{"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
    RepairCase{"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    // Invalid bytes after long ASCII stretches that follow other scalars.
    RepairCase{"\xC3\xA9" "0123456789abcdef\xFF" "0123456789", "\xC3\xA9" "0123456789abcdef\xEF\xBF\xBD" "0123456789"},
    RepairCase{"\xC3\xA9" "0123456789\xC3\xA9" "0123456789abcdefg\xED\xA0\x80",
               "\xC3\xA9" "0123456789\xC3\xA9" "0123456789abcdefg\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    RepairCase{"\xC3\xA9" "0123456789abcdef\xEF\xBF\xBD" "0123456789abcdef\xC3",
               "\xC3\xA9" "0123456789abcdef\xEF\xBF\xBD" "0123456789abcdef\xEF\xBF\xBD"}}));

TEST(Text, LowercasesWithTheFullRootMapping) {
  EXPECT_EQ(text::lowercased("HeLLo"), "hello");
  EXPECT_EQ(text::lowercased("\xC3\x84" "BC"), "\xC3\xA4" "bc");
  EXPECT_EQ(text::lowercased("I\xCC\x87"), "i\xCC\x87");
  // Every ASCII character alone, and after a non-ASCII one (the ICU path):
  // both paths agree.
  for (int c = 0; c < 0x80; ++c) {
    const std::string ascii(1, static_cast<char>(c));
    const std::string lower = c >= 'A' && c <= 'Z' ? std::string(1, static_cast<char>(c + 32)) : ascii;
    EXPECT_EQ(text::lowercased(ascii), lower) << c;
    EXPECT_EQ(text::lowercased("\xC3\x84" + ascii), "\xC3\xA4" + lower) << c;
  }
}

}  // namespace textTests
}  // namespace
}  // namespace vessamire
