/*
 * Pins how version texts are parsed, compared, hashed and written back. Parsing yields a list of
 * numbers or nothing, and the other tests build on texts that parse.
 */
#include "WhatsNew/AppVersion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace appVersionTests {

// Blanks around the text, one leading v in either case and a plus sign are accepted, yet a
// trailing newline is refused. A component may reach the largest `int64_t`, and one more makes the
// whole text unreadable instead of wrapping.
TEST(AppVersion, ParsesDottedNumbersAndRefusesTheRest) {
  const struct {
    std::string text;
    std::optional<std::vector<int64_t>> components;
  } cases[] = {
      {"v1.4.0", std::vector<int64_t>{1, 4, 0}},
      {" 1.4\t", std::vector<int64_t>{1, 4}},
      {"\xE2\x80\x83" "1.4\xC2\xA0", std::vector<int64_t>{1, 4}},  // em space, no-break space
      {"V2", std::vector<int64_t>{2}},
      {"+1.0", std::vector<int64_t>{1, 0}},
      {"1.9223372036854775807", std::vector<int64_t>{1, 9223372036854775807}},
      {"1.9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"v", std::nullopt},
      {"vv1", std::nullopt},
      {"1.4-beta", std::nullopt},
      {"1.-2", std::nullopt},
      {"1..2", std::nullopt},
      {".1", std::nullopt},
      {"1.", std::nullopt},
      {"1.4\n", std::nullopt},
      {"1. 4", std::nullopt},
      {"\xEF\xBC\x91", std::nullopt},  // a full-width digit one
  };
  for (const auto& row : cases) {
    const auto parsed = AppVersion::parse(row.text);
    if (!row.components) {
      EXPECT_EQ(parsed, std::nullopt) << row.text;
      continue;
    }
    // Stops before the next line would dereference an empty result.
    ASSERT_TRUE(parsed) << row.text;
    EXPECT_EQ(parsed->components, *row.components) << row.text;
  }
}

TEST(AppVersion, OrdersByComponentsWithMissingOnesAsZero) {
  const auto v = [](const char* text) { return *AppVersion::parse(text); };
  EXPECT_EQ(v("1.2"), v("1.2.0"));
  EXPECT_EQ(v("1.2"), v("1.2.0.0"));
  // Components compare as numbers: 10 is above 9, though as text "1.10" sorts before "1.9".
  EXPECT_GT(v("1.10"), v("1.9"));
  EXPECT_LT(v("1.2"), v("1.2.0.1"));
  EXPECT_LT(v("0.9.9"), v("1"));
  EXPECT_NE(v("1.2"), v("1.3"));
  // Versions that compare equal must hash equal, or a hashed container could hold both, so
  // trailing zeros may not affect the hash.
  EXPECT_EQ(std::hash<AppVersion>{}(v("1.2")), std::hash<AppVersion>{}(v("1.2.0.0")));
  EXPECT_EQ(std::hash<AppVersion>{}(v("0")), std::hash<AppVersion>{}(v("0.0")));
}

TEST(AppVersion, DescribesTheComponentsAsGiven) {
  EXPECT_EQ(AppVersion::parse("v1.2")->description(), "1.2");
  // Leading zeros within a component are lost, but the trailing zero component stays, although it
  // makes no difference to equality.
  EXPECT_EQ(AppVersion::parse("1.02.0")->description(), "1.2.0");
  EXPECT_EQ(AppVersion::parse("-0")->description(), "0");
}

}  // namespace appVersionTests
}  // namespace
}  // namespace vessamire
