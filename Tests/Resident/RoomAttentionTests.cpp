/*
 * Checks the marks shown over whoever is waiting in the room, and the cue given after a long
 * stretch of work. RoomAttention compares each list of waiting ids with what it remembers and
 * answers with changes: marks to show, pop or remove. RoomExhale remembers when work began and
 * decides at its end. Both depend on earlier updates, so the steps of a test must run in the order
 * given.
 */
#include <gtest/gtest.h>

#include "Resident/RoomAttention.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomAttentionTests {

using IDs = std::vector<std::string>;

// The first two fields go into the update; the other three are the change expected back.
struct Step {
  IDs waiting;
  bool seen = false;
  IDs pop;
  IDs show;
  IDs remove;
};

// The attention is taken by reference, so its state carries over between steps and the caller can
// inspect it or play more steps afterwards.
void play(const char* name, const std::vector<Step>& steps, RoomAttention& attention) {
  for (size_t index = 0; index < steps.size(); ++index) {
    const Step& step = steps[index];
    const auto change = attention.update(step.waiting, step.seen);
    EXPECT_EQ(change.pop, step.pop) << name << ", step " << index;
    EXPECT_EQ(change.show, step.show) << name << ", step " << index;
    EXPECT_EQ(change.remove, step.remove) << name << ", step " << index;
  }
}

TEST(RoomAttention, MarksShownWhileAwayPopOnceSeen) {
  RoomAttention attention;
  play("away then seen",
       {
           {{"b", "a", "b"}, false, {}, {"b", "a"}, {}},  // the repeated id counts once
           {{"a", "b"}, false, {}, {}, {}},               // never shown twice
           {{"a", "b"}, true, {"a", "b"}, {}, {}},        // seen: both pop, in waiting order
           {{"a", "b"}, true, {}, {}, {}},                // and do not pop again
           {{"a", "b"}, false, {}, {}, {}},
       },
       attention);
  // Popping settles what was owed but keeps the ids marked, and that is what prevents a second pop
  // while they go on waiting.
  EXPECT_EQ(attention.marked, (RoomAttention::IDs{"a", "b"}));
  EXPECT_TRUE(attention.owed.empty());
}

// An id first met while the room is seen pops at once and is never owed, so looking away and back
// brings nothing new.
TEST(RoomAttention, WaitingWhileSeenOnlyPops) {
  RoomAttention attention;
  play("seen", {{{"z"}, true, {"z"}, {}, {}}, {{"z"}, false, {}, {}, {}}, {{"z"}, true, {}, {}, {}}}, attention);
}

TEST(RoomAttention, OwedMarkThatStopsWaitingIsRemoved) {
  RoomAttention attention;
  play("owed removed",
       {
           {{"x"}, false, {}, {"x"}, {}},
           {{"y"}, false, {}, {"y"}, {"x"}},
       },
       attention);
  EXPECT_EQ(attention.owed, (RoomAttention::IDs{"y"}));
  EXPECT_EQ(attention.marked, (RoomAttention::IDs{"y"}));
  // y seen later pops; x coming back is a new mark.
  play("back again", {{{"x", "y"}, true, {"x", "y"}, {}, {}}}, attention);
}

// Removals are sorted by bytes instead of following the waiting order, so the capital B comes
// before the small letters. Ids that already popped are removed too.
TEST(RoomAttention, RemovedInTextOrder) {
  RoomAttention attention;
  play("sorted",
       {
           {{"delta", "Bravo", "alpha", "charlie"}, true, {"delta", "Bravo", "alpha", "charlie"}, {}, {}},
           {{"charlie"}, false, {}, {}, {"Bravo", "alpha", "delta"}},
           {{}, false, {}, {}, {"charlie"}},
       },
       attention);
  EXPECT_EQ(attention, RoomAttention());
}

// The result is the lower of two values, rounded down: 100 + 4 = 104, or the ceiling limit 200 -
// 11 - 2 = 187, which wins for 190. Rounding goes toward minus infinity: -3.5 + 1 = -2.5 becomes
// -3, where cutting the fraction would give -2.
TEST(RoomAttention, RestsOverItsTargetBelowTheCeiling) {
  EXPECT_EQ(RoomAttention::rest(100, 11, 4, 2, 200), 104);
  EXPECT_EQ(RoomAttention::rest(100.7, 11, 4, 2, 200), 104);
  EXPECT_EQ(RoomAttention::rest(190, 11, 4, 2, 200), 187);
  EXPECT_EQ(RoomAttention::rest(190, 11, 4, 2.5, 200), 186);
  EXPECT_EQ(RoomAttention::rest(-3.5, 0, 1, 0, 10), -3);
}

// The cue needs 8 full seconds, nobody waiting and the room on show. When one of these fails the
// stretch is still cleared, so a refused cue is not made up for later.
TEST(RoomExhale, OnlyAfterEightSecondsOfWork) {
  struct Case {
    double end;
    int64_t waiting;
    bool onShow;
    bool cue;
  };
  const Case cases[] = {
      {108, 0, true, true}, {107.9, 0, true, false}, {130, 1, true, false}, {130, 0, false, false},
  };
  for (const auto& c : cases) {
    RoomExhale exhale;
    EXPECT_FALSE(exhale.update(2, 0, true, 100));
    EXPECT_FALSE(exhale.update(1, 0, true, 104));  // the stretch keeps its start
    EXPECT_EQ(exhale.workingSince, 100);
    EXPECT_EQ(exhale.update(0, c.waiting, c.onShow, c.end), c.cue) << c.end;
    EXPECT_EQ(exhale, RoomExhale());
    // Once ended, the next update without work gives nothing.
    EXPECT_FALSE(exhale.update(0, 0, true, c.end + 50));
    // The next stretch starts afresh.
    EXPECT_FALSE(exhale.update(1, 0, true, 200));
    EXPECT_FALSE(exhale.update(0, 0, true, 207));
    EXPECT_FALSE(exhale.update(1, 0, true, 300));
    EXPECT_TRUE(exhale.update(0, 0, true, 308));
  }
  EXPECT_EQ(RoomExhale::Timing::standard.minimumWork, 8);
  EXPECT_EQ(RoomExhale::Timing::standard.settle, 1.5);
}

}  // namespace roomAttentionTests
}  // namespace
}  // namespace vessamire
