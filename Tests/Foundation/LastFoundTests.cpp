#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Foundation/LastFound.h"
#include "Foundation/StringKeyed.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace lastFoundTests {

TEST(LastFound, FindsWhatTheMapHoldsAndKeepsTheLatestFew) {
  StringKeyedMap<int> map;
  LastFound<StringKeyedMap<int>> last;
  for (int i = 0; i < 8; ++i) map.emplace("session" + std::to_string(i), i);
  EXPECT_EQ(last.find(map, "none"), nullptr);
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 8; ++i) {
      auto* entry = last.find(map, "session" + std::to_string(i));
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry, &*map.find("session" + std::to_string(i)));
      EXPECT_EQ(entry->second, i);
    }
  }
  // What it remembers follows the map's own changes to a value.
  map.at("session7") = 70;
  EXPECT_EQ(last.find(map, "session7")->second, 70);
}

TEST(LastFound, CopiesStartEmptyAndAForgottenEntryIsLookedUpAgain) {
  std::map<std::string, int, std::less<>> map{{"a", 1}, {"b", 2}};
  LastFound<std::map<std::string, int, std::less<>>> last;
  ASSERT_NE(last.find(map, "a"), nullptr);
  // A copy of the map and its remembered entries: the copy's look-ups land in its own map.
  auto copied = map;
  LastFound<std::map<std::string, int, std::less<>>> copiedLast = last;
  EXPECT_EQ(copiedLast.find(copied, "a"), &*copied.find("a"));
  // Erased and forgotten: the key is looked up again and is not there.
  map.erase("a");
  last.forget();
  EXPECT_EQ(last.find(map, "a"), nullptr);
  map.emplace("a", 3);
  EXPECT_EQ(last.find(map, "a")->second, 3);
}

}  // namespace lastFoundTests
}  // namespace
}  // namespace vessamire
