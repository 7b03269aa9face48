#include <gtest/gtest.h>

#include <string>

#include "Foundation/Text.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace trimWhiteSpaceTests {

TEST(TrimWhiteSpace, TrimsSpaceSeparatorsAndTabsButNotLineBreaks) {
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"  a b  ", "a b"},
      {"\t\xE2\x80\x83" "a\xC2\xA0", "a"},         // tab, em space, no-break space
      {"\xE3\x80\x80" "a\xE1\x9A\x80", "a"},        // ideographic space, ogham space mark
      {"\na\r\n", "\na\r\n"},                      // line breaks stay
      {" \xE2\x80\xA8 a", "\xE2\x80\xA8 a"},       // so does the line separator
      {"\xE2\x80\x8B" "a", "\xE2\x80\x8B" "a"},     // zero width space is not white space
      {"   ", ""},
      {"", ""},
      {" \x80 ", "\x80"},                          // a stray byte is kept as it is
  };
  for (const auto& row : cases) EXPECT_EQ(text::trimWhiteSpace(row.text), row.trimmed) << row.text;
}

}  // namespace trimWhiteSpaceTests
}  // namespace
}  // namespace vessamire
