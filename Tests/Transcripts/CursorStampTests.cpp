// The linear search for a prompt time finds what a regular-expression search
// of the documented pattern finds: the same first match, the same groups.
#include <gtest/gtest.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <random>
#include <string>

#include "Listeners/CursorStamp.h"
#include "Listeners/CursorTranscriptParser.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace cursorStampTests {

// The groups of the pattern's first match, by ICU; none without a match.
std::optional<std::array<std::optional<std::string>, 10>> byRegex(const icu::RegexPattern& pattern, const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const auto subject = icu::UnicodeString::fromUTF8(text);
  std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(subject, status));
  if (U_FAILURE(status) || !matcher->find(status)) return std::nullopt;
  std::array<std::optional<std::string>, 10> groups;
  for (int32_t index = 1; index <= 9; ++index) {
    if (matcher->start(index, status) < 0) continue;
    std::string bytes;
    matcher->group(index, status).toUTF8String(bytes);
    groups[static_cast<std::size_t>(index)] = bytes;
  }
  return groups;
}

std::optional<std::array<std::optional<std::string>, 10>> byScan(const std::string& text) {
  const auto found = cursorStamp::firstMatch(text);
  if (!found) return std::nullopt;
  std::array<std::optional<std::string>, 10> groups;
  for (std::size_t index = 1; index <= 9; ++index) {
    if ((*found)[index]) groups[index] = std::string(*(*found)[index]);
  }
  return groups;
}

TEST(CursorStamp, FindsWhatTheRegularExpressionFinds) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError where{};
  const auto source = icu::UnicodeString::fromUTF8(std::string(CursorTranscriptParser::stampPattern));
  std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(source, 0, where, status));
  ASSERT_TRUE(U_SUCCESS(status));

  const std::string fixed[] = {
      "Tuesday, Mar 4, 2025, 3:05 PM (UTC+1)", "Sep. 3, 2025 9:00 (GMT+0530)", "xMarch 4, 2025, 3:05 p.m. (UTC)",
      "Mar 4, 2025, 3:05 PM (UTC+530)", "Mar 4, 2025, 3:05 PM (UTC+5:30)", "Mar 4, 2025, 3:05 PM. (UTC)",
      "Mar 4, 2025, 3:05 P (UTC)", "MarX 4, 2025, 3:05 (UTC)", "ABCdef 12, 2025, 10:05 (GMT-12:00)",
      "Mar \u0664, 2025, 9:00 (UTC)", "Mar 4, 2025,\u202F9:00\u202FAM\u2003(UTC)", "Ma 4, 2025, 9:00 (UTC)",
      "Mar  4,  2025  9:00(UTC+14)", "Mar 4, 2025, 9:00 (UTC+123)", "Mar 4, 2025, 9:00 (UTC-)",
  };
  for (const auto& text : fixed) EXPECT_EQ(byScan(text), byRegex(*pattern, text)) << text;

  // Random texts of the pattern's own pieces.
  const char* const pieces[] = {"Mar", "Sept", "a", "Q", "é", ".", " ", "  ", "\u202F", ",", "4", "12", "2025",
                                ":", "05", "7", "PM", "p", "m", "A.M.", "(", ")", "UTC", "GMT", "+", "-", "0530",
                                "\u0664", "x"};
  std::mt19937 random(16);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int count = 1 + static_cast<int>(random() % 24);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    ASSERT_EQ(byScan(text), byRegex(*pattern, text)) << text;
  }
}

}  // namespace cursorStampTests
}  // namespace
}  // namespace vessamire
