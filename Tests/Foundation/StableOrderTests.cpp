/*
 * Compares stableSort and stablePartition with orders worked out separately. The sort tests turn
 * plain keys into items that remember their position, sort them by key alone, and compare them
 * with expectedOrder, which sorts by key and position. Since positions differ, just one order is
 * right, and two swapped ties make the test fail. Elements that can only be moved, and a
 * comparison that is no proper order, have tests of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/StableOrder.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace stableOrderTests {

// The defaulted comparison covers arrival too; byKey ignores it, which is what makes ties visible
// to the test but not to the sort.
struct Keyed {
  int key;
  int arrival;
  bool operator==(const Keyed&) const = default;
};

bool byKey(const Keyed& a, const Keyed& b) { return a.key < b.key; }

// The one stable order: by key, then by the position each element came in.
std::vector<Keyed> expectedOrder(std::vector<Keyed> items) {
  // std::sort is not stable, but no two (key, arrival) pairs are equal, so its result is unique
  // anyway.
  std::sort(items.begin(), items.end(),
            [](const Keyed& a, const Keyed& b) { return std::pair(a.key, a.arrival) < std::pair(b.key, b.arrival); });
  return items;
}

std::vector<Keyed> arriving(const std::vector<int>& keys) {
  std::vector<Keyed> items;
  // Keys {2, 1} become {2, 0} and {1, 1}.
  for (size_t i = 0; i < keys.size(); ++i) items.push_back({keys[i], static_cast<int>(i)});
  return items;
}

TEST(StableOrder, SortKeepsEqualElementsInTheirOrder) {
  struct Case {
    std::string name;
    std::vector<int> keys;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"one", {4}},
      {"two in order", {1, 2}},
      {"two reversed", {2, 1}},
      {"all equal", {3, 3, 3, 3, 3}},
      {"descending with ties", {5, 4, 4, 3, 1, 1, 0}},
      {"odd length, ties across runs", {2, 1, 2, 1, 2, 1, 2, 1, 2}},
      {"one past a power of two", {1, 0, 1, 0, 1, 0, 1, 0, 1}},
  };
  for (const auto& c : cases) {
    std::vector<Keyed> items = arriving(c.keys);
    stableSort(items, byKey);
    EXPECT_EQ(items, expectedOrder(arriving(c.keys))) << c.name;
  }
}

TEST(StableOrder, SortMatchesTheStableOrderForManyLengths) {
  // The fixed seed makes a failing length repeat. With only five possible keys, ties are certain
  // from six elements on.
  std::mt19937 generator(20240607);
  for (int length = 0; length < 70; ++length) {
    std::vector<int> keys(static_cast<size_t>(length));
    for (int& key : keys) key = static_cast<int>(generator() % 5);
    std::vector<Keyed> items = arriving(keys);
    stableSort(items, byKey);
    EXPECT_EQ(items, expectedOrder(arriving(keys))) << "length " << length;
  }
}

// Long vectors, random and mostly in order (as an agent's lines come, a
// few arriving late): the runs sorted in place and merged or copied give
// the stable order all the same.
TEST(StableOrder, SortMatchesTheStableOrderForLongAndMostlySortedVectors) {
  std::mt19937 generator(20261214);
  for (const size_t length : {100u, 257u, 1000u, 4099u}) {
    for (const bool mostlySorted : {false, true}) {
      std::vector<int> keys(length);
      for (size_t i = 0; i < length; ++i) {
        // i / 3 gives 0, 0, 0, 1, 1, 1 and so on: ascending, with ties in threes. Up to five
        // places are then overwritten with small keys, which belong near the front.
        keys[i] = mostlySorted ? static_cast<int>(i / 3) : static_cast<int>(generator() % 50);
      }
      if (mostlySorted) {
        for (int late = 0; late < 5; ++late) keys[generator() % length] = static_cast<int>(generator() % 10);
      }
      std::vector<Keyed> items = arriving(keys);
      stableSort(items, byKey);
      EXPECT_EQ(items, expectedOrder(arriving(keys))) << length << (mostlySorted ? " mostly sorted" : " random");
    }
  }
}

TEST(StableOrder, SortMovesElementsThatCannotBeCopied) {
  std::vector<std::unique_ptr<int>> items;
  for (const int value : {3, 1, 2}) items.push_back(std::make_unique<int>(value));
  // The comparison dereferences both sides, so the sort must never compare an element it has
  // already moved from.
  stableSort(items, [](const std::unique_ptr<int>& a, const std::unique_ptr<int>& b) { return *a < *b; });
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(*items[0], 1);
  EXPECT_EQ(*items[1], 2);
  EXPECT_EQ(*items[2], 3);
}

TEST(StableOrder, SortByNoStrictWeakOrderStillKeepsEveryElement) {
  const double nan = std::nan("");
  // NaN is neither less nor greater than any number, so it seems to tie with both 0 and 1, which
  // do not tie with each other. No order can be expected then, only that nothing is lost or
  // doubled.
  std::vector<double> items = {1, nan, 0, nan, 2, -1, nan, 5};
  stableSort(items, [](double a, double b) { return a < b; });
  ASSERT_EQ(items.size(), 8u);
  // NaN does not equal itself, so std::count could not find it.
  EXPECT_EQ(std::count_if(items.begin(), items.end(), [](double value) { return std::isnan(value); }), 3);
  for (const double value : {1.0, 0.0, 2.0, -1.0, 5.0}) {
    EXPECT_EQ(std::count(items.begin(), items.end(), value), 1) << value;
  }
}

TEST(StableOrder, PartitionPutsTheAcceptedFirstEachGroupInItsOrder) {
  std::vector<Keyed> items = arriving({1, 2, 3, 4, 5, 6, 7});
  stablePartition(items, [](const Keyed& item) { return item.key % 3 == 0; });
  // Keys 3 and 6 pass and come first; the second number is where each item stood before, rising
  // within both groups.
  EXPECT_EQ(items, (std::vector<Keyed>{{3, 2}, {6, 5}, {1, 0}, {2, 1}, {4, 3}, {5, 4}, {7, 6}}));

  std::vector<Keyed> none = arriving({1, 2});
  stablePartition(none, [](const Keyed&) { return false; });
  EXPECT_EQ(none, arriving({1, 2}));
}

}  // namespace stableOrderTests
}  // namespace
}  // namespace vessamire
