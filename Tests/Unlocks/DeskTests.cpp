/*
 * Checks how many scrolls a desk holds and how many petals it pays, first on desks made in code,
 * then on desks decoded from JSON. The two routes differ at the top end: a count passed to the
 * constructor is kept however large, while a decoded one is cut to six. Both raise negative counts
 * to zero.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Foundation/JsonCoding.h"
#include "Unlocks/Desk.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace deskTests {

TEST(Desk, ScrollsArriveUpToTheCapacity) {
  EXPECT_EQ(Desk(-3).scrolls, 0);
  EXPECT_TRUE(Desk().isEmpty());
  Desk desk(5);
  EXPECT_FALSE(desk.isFull());
  // Starting from five, one scroll still fits; the next call returns false and leaves the count at
  // six.
  EXPECT_TRUE(desk.leaveScroll());
  EXPECT_EQ(desk.scrolls, 6);
  EXPECT_TRUE(desk.isFull());
  EXPECT_FALSE(desk.leaveScroll());
  EXPECT_EQ(desk.scrolls, 6);
}

TEST(Desk, PuttingAwayPaysTwoPetalsAScroll) {
  Desk desk(4);
  EXPECT_EQ(desk.petalsWhenPutAway(), 8);
  EXPECT_EQ(desk.collectLabel(), "Collect 8 Petals");
  EXPECT_EQ(desk.putAway(), 8);
  EXPECT_EQ(desk.scrolls, 0);
  // The first call emptied the desk, so a second one pays nothing.
  EXPECT_EQ(desk.putAway(), 0);
  EXPECT_EQ(Desk::collectLabel(1), "Collect 1 Petal");
  EXPECT_EQ(Desk::collectLabel(0), "Collect 0 Petals");
  // Made in code, a desk keeps any count; its petals saturate.
  EXPECT_EQ(Desk(std::numeric_limits<int64_t>::max()).petalsWhenPutAway(), std::numeric_limits<int64_t>::max());
}

TEST(Desk, ACountReadFromTheFileIsHeldToTheDesk) {
  struct Case {
    const char* text;
    int64_t scrolls;
  };
  // Counts within 0 to 6 pass unchanged and the rest move to the nearer bound, so 7 reads as 6 and
  // then pays 12 petals.
  const Case cases[] = {{R"({"scrolls":3})", 3},
                        {R"({"scrolls":0})", 0},
                        {R"({"scrolls":6})", 6},
                        {R"({"scrolls":7})", 6},
                        {R"({"scrolls":9223372036854775807})", 6},
                        {R"({"scrolls":-1})", 0},
                        {R"({"scrolls":-9223372036854775808})", 0}};
  for (const Case& c : cases) {
    auto desk = json::decode<Desk>(*json::parse(c.text));
    ASSERT_TRUE(desk.hasValue()) << c.text;
    EXPECT_EQ(desk->scrolls, c.scrolls) << c.text;
    EXPECT_EQ(desk->putAway(), 2 * c.scrolls) << c.text;
  }
  // A missing key, a fraction, a string or an array is refused rather than read as zero. The texts
  // must be well-formed JSON, because the parse result is dereferenced unchecked.
  for (const char* bad : {R"({})", R"({"scrolls":1.5})", R"({"scrolls":"3"})", R"([3])"}) {
    EXPECT_FALSE(json::decode<Desk>(*json::parse(bad)).hasValue()) << bad;
  }
  EXPECT_EQ(json::write(json::encode(Desk(4))), R"({"scrolls":4})");
}

}  // namespace deskTests
}  // namespace
}  // namespace vessamire
