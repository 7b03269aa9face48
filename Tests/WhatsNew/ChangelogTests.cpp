/*
 * Feeds small Markdown texts to the changelog parser and compares the sections that come out. The
 * parser moves line by line through a state made of the open section, the list that new items go
 * to and the last item, which later indented lines extend. Each test disturbs one part of that
 * state. The bytes C2 B7 in the headings are the UTF-8 middle dot that separates date and version.
 */
#include "WhatsNew/Changelog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace changelogTests {

// Dereferences without a check, so it is only for texts that parse.
AppVersion version(const char* text) { return *AppVersion::parse(text); }

// An entry with a title is a headline, even when its text is empty; `plain` builds the kind
// without one.
ChangelogEntry headline(const char* title, const char* text) { return {std::string(title), text}; }
ChangelogEntry plain(const char* text) { return {std::nullopt, text}; }

// The first section mixes kept and ignored lines. An indented line joins the item above with a
// single space, but an indented bullet starts an item of its own. Unindented paragraphs, table
// rows and bullets with no text leave nothing behind, nor does anything before the first section
// heading. The second section has CRLF line ends, which must not end up in the version or the
// texts.
TEST(Changelog, ReadsSectionsEntriesAndFixes) {
  const std::string markdown =
      "# Changelog\n"
      "\n"
      "Intro paragraph.\n"
      "- before any heading\n"
      "## 2026-03-07 \xC2\xB7 v1.4.0\n"
      "  indented before any item\n"
      "- **Lighting** Lamps glow at night.\n"
      "  They dim at dawn.\n"
      "* Plain entry\n"
      "unindented paragraph\n"
      "| a | table |\n"
      "### Fixes\n"
      "- Fixed the clock\n"
      "\tafter a tab\n"
      "  - indented bullet\n"
      "-\n"
      "-   \n"
      "## 2026-02-01 \xC2\xB7 V1.3\r\n"
      "- **Only a title**\r\n"
      "- **never closes\r\n"
      "- **   ** spaces only\r\n";
  const auto sections = Changelog::parse(markdown);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].date, "2026-03-07");
  EXPECT_EQ(sections[0].version, version("1.4.0"));
  EXPECT_EQ(sections[0].entries, (std::vector<ChangelogEntry>{
                                     headline("Lighting", "Lamps glow at night. They dim at dawn."),
                                     plain("Plain entry"),
                                 }));
  EXPECT_EQ(sections[0].fixes, (std::vector<std::string>{"Fixed the clock after a tab", "indented bullet"}));
  EXPECT_EQ(sections[0].headlines(), (std::vector<ChangelogEntry>{headline("Lighting", "Lamps glow at night. They dim at dawn.")}));

  EXPECT_EQ(sections[1].date, "2026-02-01");
  EXPECT_EQ(sections[1].version, version("1.3"));
  // Bold markers make a title only when they close around something: an unclosed pair stays in the
  // text as written, and a blank title is dropped together with its markers.
  EXPECT_EQ(sections[1].entries, (std::vector<ChangelogEntry>{
                                     headline("Only a title", ""),
                                     plain("**never closes"),
                                     plain("spaces only"),
                                 }));
  EXPECT_TRUE(sections[1].fixes.empty());
}

// A heading needs a date, the middle dot and a readable version with its v, and nothing after
// them. Extra blanks are allowed around the parts, but the one after the hashes is required.
TEST(Changelog, OpensSectionsOnlyAtWellFormedHeadings) {
  const struct {
    std::string heading;
    bool opens;
  } cases[] = {
      {"## 2026-03-07 \xC2\xB7 v1.4.0", true},
      {"  ##   2026-03-07   \xC2\xB7   v1.4.0  ", true},
      {"## 2026-03-07 \xC2\xB7 1.4.0", false},
      {"## v1.4.0", false},
      {"## Unreleased", false},
      {"## 2026-03-07 \xC2\xB7 v1.4.0 \xC2\xB7 beta", false},
      {"##  \xC2\xB7 v1.4.0", false},
      {"## 2026-03-07 \xC2\xB7 v1.4-beta", false},
      {"##2026-03-07 \xC2\xB7 v1.4.0", false},
  };
  for (const auto& row : cases) {
    const auto sections = Changelog::parse(row.heading + "\n- item\n");
    // When the heading is refused, the item below has no section to go to, so the result is empty.
    EXPECT_EQ(sections.size(), row.opens ? 1u : 0u) << row.heading;
    // The expectation above does not stop the test, so the index needs its own check for an empty
    // result.
    if (row.opens && !sections.empty()) {
      EXPECT_EQ(sections[0].entries, std::vector<ChangelogEntry>{plain("item")});
    }
  }
}

TEST(Changelog, SwitchesToFixesOnlyForAFixesSubheadingInAnyCase) {
  const struct {
    std::string subheading;
    bool fixes;
  } cases[] = {
      {"### Fixes", true}, {"### fixes", true}, {"### FIXES", true}, {"###   Fixes  ", true},
      {"  ### fIxEs", true}, {"### Fixed", false}, {"### Features", false}, {"### Fixes!", false},
  };
  for (const auto& row : cases) {
    // The date is taken as any text, here "d" and "e"; only the version part has to parse.
    const std::string markdown = "## d \xC2\xB7 v1\n" + row.subheading +
                                 "\n- one\n## e \xC2\xB7 v2\n- two\n";
    const auto sections = Changelog::parse(markdown);
    ASSERT_EQ(sections.size(), 2u) << row.subheading;
    // The single item must land in exactly one of the two lists, so both sizes are checked.
    EXPECT_EQ(sections[0].fixes.size(), row.fixes ? 1u : 0u) << row.subheading;
    EXPECT_EQ(sections[0].entries.size(), row.fixes ? 0u : 1u) << row.subheading;
    // The next section's heading switches back to entries.
    EXPECT_EQ(sections[1].entries, std::vector<ChangelogEntry>{plain("two")}) << row.subheading;
  }
}

// A top-level heading closes the open section, so "dropped" does not fall to section a. Section b
// has no items and is still reported.
TEST(Changelog, IgnoresItemsAfterATopHeadingAndKeepsEmptySections) {
  const auto sections = Changelog::parse(
      "## a \xC2\xB7 v1\n- kept\n# Archive\n- dropped\n## b \xC2\xB7 v2\n## c \xC2\xB7 v3\n- later\n");
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].entries, std::vector<ChangelogEntry>{plain("kept")});
  EXPECT_TRUE(sections[1].entries.empty());
  EXPECT_EQ(sections[2].entries, std::vector<ChangelogEntry>{plain("later")});
}

// Continuation follows the last item, not the list now open. The line under "Fixes" therefore
// extends "entry", as no fix has been read yet, and the line under "Other" extends "fix".
TEST(Changelog, ContinuesTheEntryWhenTheLastItemWasNotAFix) {
  const auto sections = Changelog::parse(
      "## a \xC2\xB7 v1\n- entry\n### Fixes\n  continues the entry\n- fix\n### Other\n  continues the fix\n");
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].entries, std::vector<ChangelogEntry>{plain("entry continues the entry")});
  EXPECT_EQ(sections[0].fixes, std::vector<std::string>{"fix continues the fix"});
}

TEST(Changelog, GivesNothingForTextWithoutHeadings) {
  EXPECT_TRUE(Changelog::parse("").empty());
  // "Unreleased" is no section heading, so the items on both sides of it are lost.
  EXPECT_TRUE(Changelog::parse("- a\n- b\n## Unreleased\n- c\n").empty());
  // Odd bytes are repaired, not passed on.
  const auto sections = Changelog::parse("## a \xC2\xB7 v1\n- caf\xC3\n");
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].entries, std::vector<ChangelogEntry>{plain("caf\xEF\xBF\xBD")});
}

}  // namespace changelogTests
}  // namespace
}  // namespace vessamire
