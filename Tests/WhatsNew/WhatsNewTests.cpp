#include "WhatsNew/WhatsNew.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "MemoryUserDefaults.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace whatsNewTests {

using testing::MemoryUserDefaults;

AppVersion version(const char* text) { return *AppVersion::parse(text); }

// Descriptions keep the components as given, so "1.4" and "1.4.0" stay distinguishable here
// although they compare equal.
std::vector<std::string> versionsOf(const std::vector<ChangelogSection>& sections) {
  std::vector<std::string> texts;
  for (const auto& section : sections) texts.push_back(section.version.description());
  return texts;
}

// 1.5.0, 1.4.0, 1.3.0 and 1.2.0; `headlines14` and `headlines13` bold
// entries in 1.4.0 and 1.3.0, after one plain entry each.
std::string changelog(int headlines14, int headlines13) {
  // Newer than the 1.4.0 the tests run as, so its headline must not appear in a batch.
  std::string text = "# Changelog\n## 2026-05-01 \xC2\xB7 v1.5.0\n- **Future** Not yet.\n";
  // The plain entry comes first so that a peek has to skip it to reach the headlines.
  text += "## 2026-04-01 \xC2\xB7 v1.4.0\n- Plain four\n";
  for (int i = 1; i <= headlines14; ++i) text += "- **Four " + std::to_string(i) + "** text\n";
  text += "## 2026-03-01 \xC2\xB7 v1.3.0\n- Plain three\n";
  for (int i = 1; i <= headlines13; ++i) text += "- **Three " + std::to_string(i) + "** text\n";
  // This is the version already seen in the launch test; its headline would show up if the lower
  // bound were inclusive.
  text += "## 2026-02-01 \xC2\xB7 v1.2.0\n- **Old** Seen already.\n";
  return text;
}

TEST(WhatsNew, SortsNewestFirstKeepingTheOrderOfEqualVersions) {
  const WhatsNew whatsNew = WhatsNew::fromMarkdown(
      "## a \xC2\xB7 v1.3.0\n## b \xC2\xB7 v1.4.0\n## c \xC2\xB7 v1.2.0\n## d \xC2\xB7 v1.4\n");
  EXPECT_EQ(versionsOf(whatsNew.sections), (std::vector<std::string>{"1.4.0", "1.4", "1.3.0", "1.2.0"}));
  EXPECT_EQ(whatsNew.sections[0].date, "b");
  EXPECT_EQ(whatsNew.sections[1].date, "d");
  EXPECT_EQ(versionsOf(whatsNew.sectionsNewerThan(version("1.2"), version("1.4"))),
            (std::vector<std::string>{"1.4.0", "1.4", "1.3.0"}));
}

TEST(WhatsNew, LaunchGivesTheSectionsSinceTheLastSeenWithoutMarkingThem) {
  // A peek holds at most two headlines, taken from the newest section first. With one in 1.4.0 and
  // two in 1.3.0 it gives "Four 1" and "Three 1", and "Three 2" is left out.
  const struct {
    int headlines14;
    int headlines13;
    std::vector<std::string> peek;
  } cases[] = {
      {2, 1, {"Four 1", "Four 2"}},
      {1, 2, {"Four 1", "Three 1"}},
      {0, 1, {"Three 1"}},
      {3, 0, {"Four 1", "Four 2"}},
  };
  for (const auto& row : cases) {
    MemoryUserDefaults defaults;
    defaults.setString(WhatsNew::lastSeenKey, "1.2.0");
    const WhatsNew whatsNew = WhatsNew::fromMarkdown(changelog(row.headlines14, row.headlines13));
    const auto batch = whatsNew.launch("1.4.0", defaults);
    ASSERT_TRUE(batch) << row.headlines14 << " " << row.headlines13;
    EXPECT_EQ(batch->version, version("1.4.0"));
    EXPECT_EQ(versionsOf(batch->sections), (std::vector<std::string>{"1.4.0", "1.3.0"}));
    std::vector<std::string> peek;
    // The dereference relies on peek entries having a title, which plain entries lack.
    for (const auto& entry : batch->peekEntries()) peek.push_back(*entry.title);
    EXPECT_EQ(peek, row.peek);
    // Membership goes by version alone: this section has another date, no entries and the shorter
    // text "1.3", and still counts.
    EXPECT_TRUE(batch->contains(ChangelogSection{"elsewhere", version("1.3"), {}, {}}));
    EXPECT_FALSE(batch->contains(ChangelogSection{"2026-05-01", version("1.5.0"), {}, {}}));
    // Not marked: the same batch comes again at the next launch.
    EXPECT_EQ(defaults.stored(), (MemoryUserDefaults::Entries{{"whatsNewLastSeenVersion", std::string("1.2.0")}}));
    EXPECT_EQ(whatsNew.launch("1.4.0", defaults), batch);

    WhatsNew::markSeen(batch->version, defaults);
    EXPECT_EQ(defaults.string(WhatsNew::lastSeenKey), "1.4.0");
    // With 1.4.0 marked as seen, no section lies between the last seen and the running version.
    EXPECT_EQ(whatsNew.launch("1.4.0", defaults), std::nullopt);
  }
}

// The stored value moves forward or replaces one that cannot be read, but never moves back: after
// a downgrade 1.5.0 stays. An equal version is not rewritten, so "1.4.0" does not become "1.4".
// When the running version itself cannot be parsed, the defaults are left as they were.
TEST(WhatsNew, LaunchStoresTheRunningVersionWhenThereIsNothingToShow) {
  const WhatsNew withoutHeadlines = WhatsNew::fromMarkdown(changelog(0, 0));
  const WhatsNew withHeadlines = WhatsNew::fromMarkdown(changelog(1, 1));
  const struct {
    const char* name;
    const WhatsNew* whatsNew;
    std::optional<UserDefaults::Value> stored;
    const char* running;
    std::optional<UserDefaults::Value> after;
  } cases[] = {
      {"no headline since", &withoutHeadlines, std::string("1.2.0"), "1.4.0", std::string("1.4.0")},
      {"first launch", &withHeadlines, std::nullopt, "v1.4", std::string("1.4")},
      {"unreadable value", &withHeadlines, std::string("soon"), "1.4.0", std::string("1.4.0")},
      {"a number, not a text", &withHeadlines, int64_t{12}, "1.4.0", std::string("1.4.0")},
      {"same version", &withHeadlines, std::string("1.4.0"), "1.4", std::string("1.4.0")},
      {"downgrade", &withHeadlines, std::string("1.5.0"), "1.4.0", std::string("1.5.0")},
      {"unreadable running version", &withHeadlines, std::string("1.2.0"), "1.4.0-beta", std::string("1.2.0")},
      {"unreadable running version, first launch", &withHeadlines, std::nullopt, "", std::nullopt},
  };
  for (const auto& row : cases) {
    MemoryUserDefaults defaults;
    // An empty `stored` leaves the key absent, as on a first launch. `put` takes any kind of
    // value, which the row with a number needs.
    if (row.stored) defaults.put(WhatsNew::lastSeenKey, *row.stored);
    EXPECT_EQ(row.whatsNew->launch(row.running, defaults), std::nullopt) << row.name;
    EXPECT_EQ(defaults.value(WhatsNew::lastSeenKey), row.after) << row.name;
  }
}

// The delay is met at exactly 8, and waiting longer does not lose the peek. Flipping any one of
// the three flags refuses it, and so does a delay that is not a number.
TEST(WhatsNewTiming, PeeksOnlyOnAClosedIslandAfterTheDelay) {
  EXPECT_FALSE(WhatsNewTiming::canPeek(7.9, false, false, true));
  EXPECT_TRUE(WhatsNewTiming::canPeek(8, false, false, true));
  EXPECT_TRUE(WhatsNewTiming::canPeek(600, false, false, true));
  EXPECT_FALSE(WhatsNewTiming::canPeek(8, true, false, true));
  EXPECT_FALSE(WhatsNewTiming::canPeek(8, false, true, true));
  EXPECT_FALSE(WhatsNewTiming::canPeek(8, false, false, false));
  EXPECT_FALSE(WhatsNewTiming::canPeek(std::nan(""), false, false, true));
  EXPECT_EQ(WhatsNewTiming::duration, 20);
}

}  // namespace whatsNewTests
}  // namespace
}  // namespace vessamire
