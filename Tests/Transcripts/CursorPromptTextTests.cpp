#include <gtest/gtest.h>

#include "Listeners/CursorTranscriptParser.h"
#include "TranscriptTestSupport.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace cursorPromptTextTests {

std::optional<Time> timeOf(std::string_view stampText) {
  return CursorTranscriptParser::promptTimestamp("<timestamp>" + std::string(stampText) + "</timestamp>");
}

TEST(CursorPromptTime, ReadsTheWrittenTimeInItsZone) {
  const struct {
    const char* text;
    const char* expected;  // UTC
  } cases[] = {
      {"Tuesday, Mar 4, 2025, 3:05 PM (UTC+1)", "2025-03-04T14:05:00Z"},
      {"Jan 5, 2025, 12:30 AM (UTC)", "2025-01-05T00:30:00Z"},
      {"Jan 5, 2025, 12:05 AM (UTC-7)", "2025-01-05T07:05:00Z"},
      {"Jan 5, 2025, 12:05 PM (UTC-7)", "2025-01-05T19:05:00Z"},
      {"Sept 3, 2025, 9:00 (UTC-07:30)", "2025-09-03T16:30:00Z"},
      {"Sep. 3, 2025 9:00 (GMT+0530)", "2025-09-03T03:30:00Z"},
      {"DEC 31, 2024, 11:59 p.m. (GMT+14)", "2024-12-31T09:59:00Z"},
      {"Feb 29, 2024, 23:59 (UTC+18)", "2024-02-29T05:59:00Z"},
      {"Jul 1, 2025, 00:00 (UTC-18:00)", "2025-07-01T18:00:00Z"},
      {"Wednesday, June 11, 2025, 7:15 am (UTC+2)", "2025-06-11T05:15:00Z"},
      // Current date formatters put a narrow no-break space before the AM/PM mark.
      {"Mar 4, 2025, 3:05\u202FPM (UTC+1)", "2025-03-04T14:05:00Z"},
      {"the prompt was sent on Oct 10, 2025,  8:01PM(UTC+02:00) from the editor", "2025-10-10T18:01:00Z"},
  };
  for (const auto& test : cases) {
    const auto time = timeOf(test.text);
    ASSERT_TRUE(time.has_value()) << test.text;
    EXPECT_EQ(*time, testing::at(test.expected)) << test.text;
  }
}

TEST(CursorPromptTime, RefusesImpossibleTimes) {
  const char* cases[] = {
      "Feb 30, 2025, 10:00 (GMT)",        // no such day
      "Feb 29, 2025, 10:00 (UTC)",        // not a leap year
      "Feb 29, 1900, 10:00 (UTC)",        // not a leap year either
      "Apr 31, 2025, 10:00 (UTC)",
      "Mar 0, 2025, 10:00 (UTC)",
      "Mar 4, 0000, 10:00 (UTC)",         // the calendar has no year 0
      "Mar 4, 2025, 13:05 PM (UTC)",      // a 12-hour clock has no 13
      "Mar 4, 2025, 0:05 AM (UTC)",
      "Mar 4, 2025, 24:00 (UTC)",
      "Mar 4, 2025, 9:60 (UTC)",
      "Mar 4, 2025, 9:00 (EST)",          // zones are offsets from GMT only
      "Mar 4, 2025, 9:00 (UTC+19)",       // no zone is that far from GMT
      "Mar 4, 2025, 9:00 (UTC+18:01)",
      "Mar 4, 2025, 9:00",                // no zone at all
      "Mrz 4, 2025, 9:00 (UTC)",          // not an English month
      "Mar \u0664, 2025, 9:00 (UTC)",     // another script's digit
      "Mar 4 2025, 9:00 (UTC)",
      "",
  };
  for (const char* text : cases) EXPECT_EQ(timeOf(text), std::nullopt) << text;
}

TEST(CursorPromptTime, TakesTheFirstTimestampElementBeforeTheQuery) {
  const struct {
    const char* text;
    std::optional<const char*> expected;
  } cases[] = {
      {"<user_info>Today is <timestamp>Mar 4, 2025, 3:05 PM (UTC+1)</timestamp></user_info>\n<user_query>\nhi\n</user_query>",
       "2025-03-04T14:05:00Z"},
      {"<user_query>when was <timestamp>Mar 4, 2025, 3:05 PM (UTC+1)</timestamp>?</user_query>", std::nullopt},
      {"<timestamp>Mar 4, 2025, 3:05 PM (UTC+1)</timestamp><timestamp>Mar 5, 2025, 3:05 PM (UTC+1)</timestamp>",
       "2025-03-04T14:05:00Z"},
      // The first element holds no time: the second is not looked at.
      {"<timestamp>soon</timestamp><timestamp>Mar 5, 2025, 3:05 PM (UTC+1)</timestamp>", std::nullopt},
      {"<timestamp>Mar 4, 2025, 3:05 PM (UTC+1)", std::nullopt},
      {"Mar 4, 2025, 3:05 PM (UTC+1)", std::nullopt},
      {"</timestamp>x<timestamp>Mar 4, 2025, 3:05 PM (UTC+1)</timestamp>", "2025-03-04T14:05:00Z"},
  };
  for (const auto& test : cases) {
    const auto time = CursorTranscriptParser::promptTimestamp(test.text);
    if (test.expected) {
      ASSERT_TRUE(time.has_value()) << test.text;
      EXPECT_EQ(*time, testing::at(*test.expected)) << test.text;
    } else {
      EXPECT_EQ(time, std::nullopt) << test.text;
    }
  }
}

// The search is linear: no run of letters, however long, hides a time, and
// a time found anywhere in the element is found.
TEST(CursorPromptTime, FindsTheTimeAfterAnyRunOfLetters) {
  for (std::size_t length : {200u, 1300u, 200000u}) {
    EXPECT_EQ(timeOf(std::string(length, 'a') + " Mar 4, 2025, 3:05 PM (UTC+1)"), testing::at("2025-03-04T14:05:00Z"))
        << length;
    EXPECT_EQ(timeOf(std::string(length, 'Q') + "-Mar 4, 2025, 3:05 PM (UTC+1)"), testing::at("2025-03-04T14:05:00Z"))
        << length;
    // Three letters that end a longer word are its month name, as in the pattern.
    EXPECT_EQ(timeOf(std::string(length, 'Q') + "Mar 4, 2025, 3:05 PM (UTC+1)"), std::nullopt) << length;
  }
  EXPECT_EQ(timeOf("Zeitstempelangabe Mar 4, 2025, 3:05 PM (UTC+1)"), testing::at("2025-03-04T14:05:00Z"));
}

TEST(CursorPromptTime, PatternIsTheDocumentedOne) {
  EXPECT_EQ(CursorTranscriptParser::stampPattern.size(), 145u);
  EXPECT_EQ(CursorTranscriptParser::months().size(), 12u);
  EXPECT_EQ(CursorTranscriptParser::months().at("sep"), 9u);
}

TEST(CursorPromptSummary, TakesTheQueryOrThePlainText) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"<user_info>Today is <timestamp>x</timestamp></user_info>\n<user_query>\nfix   the login bug\n</user_query>",
       "fix the login bug"},
      {"<user_query>unterminated   query", "unterminated query"},
      {"<user_query></user_query>", ""},
      {"  plain prompt\n", "plain prompt"},
      {"\n <system_notification>Build finished</system_notification>", ""},
      {"use <b>bold</b>", "use <b>bold</b>"},
      {"", ""},
  };
  for (const auto& test : cases) EXPECT_EQ(CursorTranscriptParser::promptSummary(test.text), test.expected) << test.text;
  const std::string longQuery = "<user_query>" + std::string(200, 'x') + "</user_query>";
  EXPECT_EQ(CursorTranscriptParser::promptSummary(longQuery), std::string(119, 'x') + "…");
}

}  // namespace cursorPromptTextTests
}  // namespace
}  // namespace vessamire
