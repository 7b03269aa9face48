/*
 * Checks which small scenes a room may play and which of them a given turn selects. A Context
 * holds the room's state; candidates turns it into an ordered list, mayPlay says whether the room
 * is free to play at all, and pick takes one entry of that list by turn number. The first test
 * fixes the contents and order of the list, and the second relies on that order to predict its
 * picks.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Resident/RoomVignette.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomVignetteTests {

using Context = RoomVignette::Context;
using Phase = RoomLighting::Phase;
using List = std::vector<RoomVignette>;

// Each context goes through both candidates and mayPlay because an empty list and a stopped room
// are different answers: a sleeping keeper leaves no candidates, yet mayPlay is still true.
TEST(RoomVignette, CandidatesInTheirFixedOrder) {
  struct Case {
    const char* name;
    Context context;
    List expected;
  };
  // In the second case three companions are idle, but only the first two wave and only the first
  // nods off. The lantern case lists candles first and still expects the lantern, so the choice
  // does not follow the order written in the context.
  const Case cases[] = {
      {"one idle companion, a bookshelf, no keeper",
       {.idle = {"a"}, .unlocked = {"bookshelf"}},
       {RoomVignette::nodOff("a")}},
      {"everything possible",
       {.resident = ResidentCharacter::frog,
        .residentMood = ResidentMood::atRest,
        .idle = {"a", "b", "c"},
        .wispsOut = 2,
        .unlocked = {"book-stack", "paper-lantern"},
        .phase = Phase::sunset},
       {RoomVignette::wave("a", "b"), RoomVignette::warmHands("paper-lantern"), RoomVignette::watchWisp(),
        RoomVignette::nodOff("a")}},
      {"someone waits",
       {.resident = ResidentCharacter::robot, .idle = {"a", "b"}, .waiting = 1, .wispsOut = 1,
        .unlocked = {"bookshelf", "lantern"}, .phase = Phase::night},
       {}},
      {"busy", {.idle = {"a", "b"}, .isBusy = true}, {}},
      {"arranging", {.idle = {"a", "b"}, .isArranging = true}, {}},
      {"a keeper asleep", {.resident = ResidentCharacter::blackCat, .residentMood = ResidentMood::asleep,
                           .wispsOut = 3, .unlocked = {"lantern"}, .phase = Phase::night},
       {}},
      {"lantern before candles",
       {.resident = ResidentCharacter::cybunny, .residentMood = ResidentMood::atWork,
        .unlocked = {"candles", "lantern"}, .phase = Phase::night},
       {RoomVignette::warmHands("lantern")}},
      {"no warm hands by day",
       {.resident = ResidentCharacter::whiteCat, .residentMood = ResidentMood::alert, .unlocked = {"wood-stove"}},
       {}},
      {"no warmth unlocked", {.resident = ResidentCharacter::frog, .unlocked = {"bed"}, .phase = Phase::night}, {}},
      {"a book but no idle companion", {.idle = {}, .unlocked = {"small-bookcase"}}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoomVignette::candidates(c.context), c.expected) << c.name;
    // May play exactly when the list is not cut short at once.
    const bool stopped = c.context.waiting != 0 || c.context.isBusy || c.context.isArranging;
    EXPECT_EQ(RoomVignette::mayPlay(c.context), !stopped) << c.name;
  }
}

TEST(RoomVignette, PickCyclesThroughEveryTurn) {
  const Context context{.idle = {"a", "b"}, .unlocked = {"bookshelf"}};
  // Asserted before the picks, which depend on the wave being index 0 and the nod index 1.
  ASSERT_EQ(RoomVignette::candidates(context), (List{RoomVignette::wave("a", "b"), RoomVignette::nodOff("a")}));
  EXPECT_EQ(RoomVignette::pick(context, 0), RoomVignette::wave("a", "b"));
  EXPECT_EQ(RoomVignette::pick(context, 1), RoomVignette::nodOff("a"));
  EXPECT_EQ(RoomVignette::pick(context, 2), RoomVignette::wave("a", "b"));
  // Negative turns count back from the end: with two entries, -1 gives index 1 and -2 gives index
  // 0. A plain C++ remainder would turn -1 into -1, which is no index.
  EXPECT_EQ(RoomVignette::pick(context, -1), RoomVignette::nodOff("a"));
  EXPECT_EQ(RoomVignette::pick(context, -2), RoomVignette::wave("a", "b"));
  // The lowest int64_t is even and the highest is odd, so they land on indexes 0 and 1.
  EXPECT_EQ(RoomVignette::pick(context, std::numeric_limits<int64_t>::min()), RoomVignette::wave("a", "b"));
  EXPECT_EQ(RoomVignette::pick(context, std::numeric_limits<int64_t>::max()), RoomVignette::nodOff("a"));

  Context three = context;
  three.resident = ResidentCharacter::frog;
  three.wispsOut = 1;
  // The frog and the wisp put watchWisp between the other two, so turns -1, -2 and 4 reach indexes
  // 2, 1 and 1.
  EXPECT_EQ(RoomVignette::pick(three, -1), RoomVignette::nodOff("a"));
  EXPECT_EQ(RoomVignette::pick(three, -2), RoomVignette::watchWisp());
  EXPECT_EQ(RoomVignette::pick(three, 4), RoomVignette::watchWisp());

  const Context waiting{.idle = {"a", "b"}, .waiting = 1, .unlocked = {"bookshelf"}};
  for (int64_t turn : {0, 1, -1}) EXPECT_EQ(RoomVignette::pick(waiting, turn), std::nullopt);
  EXPECT_EQ(RoomVignette::pick(Context{}, 0), std::nullopt);
}

TEST(RoomVignette, Constants) {
  EXPECT_EQ(RoomVignette::warmth[0], "wood-stove");
  EXPECT_EQ(RoomVignette::books[2], "book-stack");
  EXPECT_EQ(RoomVignette::interval, 110);
  EXPECT_EQ(RoomVignette::intervalRange, 110);
  // Who waves first belongs to a vignette's identity, and so does its kind when the name is the
  // same.
  EXPECT_NE(RoomVignette::wave("a", "b"), RoomVignette::wave("b", "a"));
  EXPECT_NE(RoomVignette::nodOff("a"), RoomVignette::warmHands("a"));
}

}  // namespace roomVignetteTests
}  // namespace
}  // namespace vessamire
