/*
 * Checks how a display is picked for the island and when a change of pick takes effect. The tests
 * first cover the stored text of a mode, then the pure choice of a display id from a mode, a
 * rectangle or a point. The last group feeds timed updates to an IslandDisplaySettling, which
 * answers each with stay, wait until a time, or move. That object carries state from one update to
 * the next, so the order of the rows matters, and a move stays pending until placed() is called.
 */
#include <gtest/gtest.h>

#include "Island/IslandDisplay.h"
#include "IslandPrinting.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace islandDisplayTests {

using Mode = IslandDisplayMode;
using Step = IslandDisplaySettling::Step;
using Wait = IslandDisplaySettling::Wait;
using Move = IslandDisplaySettling::Move;
using Stay = IslandDisplaySettling::Stay;
using Id = std::optional<std::string>;
constexpr auto none = std::nullopt;

// A and B share the edge x = 1512, and C ends at A's left edge x = 0, so the tests can probe ties
// and borders. Only A carries the true flag, which the table below treats as built in.
const IslandDisplay A{"A", Rect(0, 0, 1512, 982), true};
const IslandDisplay B{"B", Rect(1512, 0, 1920, 1080), false};
const IslandDisplay C{"C", Rect(-1920, 0, 1920, 1080), false};

TEST(IslandDisplayMode, StoredValue) {
  EXPECT_EQ(Mode::key, "islandDisplay");
  EXPECT_EQ(Mode::awayValue, "away");
  struct Row { std::optional<std::string> text; Mode mode; std::string stored; };
  // Absent and empty text both mean away, and the match is exact: "Away" and " away" differ from
  // the keyword by case or a space, so they are taken as display ids.
  const Row table[] = {
      {none, Mode::awayFromFocus(), "away"},
      {"", Mode::awayFromFocus(), "away"},
      {"away", Mode::awayFromFocus(), "away"},
      {"Away", Mode::fixed("Away"), "Away"},
      {" away", Mode::fixed(" away"), " away"},
      {"37D8832A-2D66-02CA-B9F7-8F30A301B230", Mode::fixed("37D8832A-2D66-02CA-B9F7-8F30A301B230"),
       "37D8832A-2D66-02CA-B9F7-8F30A301B230"},
  };
  for (const Row& row : table) {
    const Mode mode = Mode::fromStoredValue(row.text);
    EXPECT_EQ(mode, row.mode) << row.text.value_or("(absent)");
    EXPECT_EQ(mode.storedValue(), row.stored);
    // Reading back what was written must give the same mode, even for absent text, which is
    // written out as "away".
    EXPECT_EQ(Mode::fromStoredValue(mode.storedValue()), mode);
  }
  EXPECT_EQ(Mode{}, Mode::awayFromFocus());
  EXPECT_NE(Mode::fixed("A"), Mode::fixed("B"));
}

TEST(IslandDisplayChoice, DisplayForAMode) {
  struct Row {
    const char* what;
    Mode mode;
    std::vector<IslandDisplay> displays;
    Id focused, current;
    bool needsYou;
    Id summoned;
    Id expected;
  };
  const Mode away = Mode::awayFromFocus();
  // The rows also fix which rule wins. With focus on A, need beats a summons to B, so the answer
  // is A; without need the summons wins. Ids that match no connected display count as not given: a
  // summons to Z falls back to moving away from A, and a focus on Z leaves the current display in
  // place even when needed.
  const Row table[] = {
      {"no displays", away, {}, "A", "A", true, "A", none},
      {"fixed and connected", Mode::fixed("B"), {A, B}, "B", "A", false, none, "B"},
      {"fixed but gone: the first display", Mode::fixed("B"), {A, C}, none, "C", false, none, "A"},
      {"away from A", away, {A, B}, "A", "A", false, none, "B"},
      {"away from B to the built-in", away, {A, B}, "B", "B", false, none, "A"},
      {"away, none built in: the first other", away, {A, B, C}, "A", "A", false, none, "B"},
      {"away keeps current when it is another", away, {A, B, C}, "A", "C", false, none, "C"},
      {"away prefers the built-in over the first", away, {B, C, A}, "B", "B", false, none, "A"},
      {"needed: comes to the focus", away, {A, B}, "A", "B", true, "B", "A"},
      {"summoned when not needed", away, {A, B}, "A", "A", false, "B", "B"},
      {"summoned to a gone display", away, {A, B}, "A", "A", false, "Z", "B"},
      {"no focus: current", away, {A, B, C}, none, "C", false, none, "C"},
      {"unknown focus: current", away, {A, B, C}, "Z", "C", true, none, "C"},
      {"no focus, no current: the first", away, {B, A, C}, none, none, false, none, "B"},
      {"unknown current: the first", away, {B, A, C}, none, "Z", false, none, "B"},
      {"single display, away", away, {B}, "B", "B", true, "B", "B"},
      {"single display, fixed to it", Mode::fixed("B"), {B}, none, none, false, none, "B"},
      {"single display, fixed to another", Mode::fixed("A"), {B}, "B", none, false, "A", "B"},
  };
  for (const Row& row : table) {
    EXPECT_EQ(IslandDisplayChoice::display(row.mode, row.displays, row.focused, row.current, row.needsYou,
                                           row.summoned),
              row.expected)
        << row.what;
  }
}

TEST(IslandDisplayChoice, DisplayHoldingARectangle) {
  const std::vector<IslandDisplay> displays = {A, B};
  // The rectangle covers x 1412 to 1612, 100 points on each display, and the tie goes to the
  // earlier one in the list. Shifted by 50 points in the next check, it has 50 on A and 150 on B,
  // so the larger share wins.
  EXPECT_EQ(IslandDisplayChoice::display(Rect(1412, 500, 200, 100), displays), "A");
  EXPECT_EQ(IslandDisplayChoice::display(Rect(1462, 500, 200, 100), displays), "B");
  EXPECT_EQ(IslandDisplayChoice::display(Rect(100, 100, 50, 50), displays), "A");
  EXPECT_EQ(IslandDisplayChoice::display(Rect(100, 2000, 50, 50), displays), none);
  // Only touching the edge: no area.
  EXPECT_EQ(IslandDisplayChoice::display(Rect(100, 982, 50, 50), std::vector{A}), none);
  EXPECT_EQ(IslandDisplayChoice::display(Rect(100, 100, 50, 50), std::vector<IslandDisplay>{}), none);
}

TEST(IslandDisplayChoice, DisplayAtAPoint) {
  const std::vector<IslandDisplay> displays = {A, B};
  // A's right edge belongs to B. The point is also within a point of A, which comes first in the
  // list, so a display that really contains the point must win over one that is merely near.
  EXPECT_EQ(IslandDisplayChoice::display(Point{1512, 500}, displays), "B");
  EXPECT_EQ(IslandDisplayChoice::display(Point{1511.5, 500}, displays), "A");
  EXPECT_EQ(IslandDisplayChoice::display(Point{0, 0}, displays), "A");
  // On the top edge of the only display: through the 1-point margin.
  EXPECT_EQ(IslandDisplayChoice::display(Point{700, 982}, std::vector{A}), "A");
  EXPECT_EQ(IslandDisplayChoice::display(Point{700, 984}, std::vector{A}), none);
  // Half a point beyond both the right edge (3432) and the top edge (1080) of B, so the margin
  // holds at a corner too.
  EXPECT_EQ(IslandDisplayChoice::display(Point{3432.5, 1080.5}, displays), "B");
}

// One settling update and its answer.
struct Update {
  Time now;
  Id target;
  Id placed;
  Step step;
  bool immediate = false;
  bool needsYou = false;
};

// Takes the settling by reference, so its state runs on through the rows and into a later call on
// the same object. The fields of Update are not in the order update() takes them.
void run(IslandDisplaySettling& settling, const std::vector<Update>& updates) {
  for (size_t i = 0; i < updates.size(); ++i) {
    const Update& u = updates[i];
    EXPECT_EQ(settling.update(u.target, u.placed, u.now, u.immediate, u.needsYou), u.step) << "update " << i;
  }
}

TEST(IslandDisplaySettling, NewTargetMustLastHalfASecond) {
  IslandDisplaySettling settling;
  // The deadline is set when the target is first seen, 10.0 + 0.5, and repeating the target at
  // 10.3 does not push it back. Reaching 10.5 exactly is enough, and the move is repeated at 10.6
  // because nothing has reported it done.
  run(settling, {
      {10.0, "B", "A", Wait{10.5}},
      {10.3, "B", "A", Wait{10.5}},
      {10.5, "B", "A", Move{"B"}},
      {10.6, "B", "A", Move{"B"}},
  });
  settling.placed();
  EXPECT_EQ(settling, IslandDisplaySettling{});
  run(settling, {{10.7, "B", "B", Stay{}}});
}

TEST(IslandDisplaySettling, ChangedTargetStartsItsOwnWait) {
  IslandDisplaySettling settling;
  // C appears at 10.4, so it waits until 10.9; the time B had already waited is not credited to
  // it.
  run(settling, {
      {10.0, "B", "A", Wait{10.5}},
      {10.4, "C", "A", Wait{10.9}},
      {10.5, "C", "A", Wait{10.9}},
      {10.9, "C", "A", Move{"C"}},
  });
}

TEST(IslandDisplaySettling, TargetHeldAlreadyOrAbsentDropsTheWait) {
  IslandDisplaySettling settling;
  // A dropped wait leaves nothing behind: B returning at 10.3 waits until 10.8, not the earlier
  // 10.5, and after the absent target it starts afresh again at 10.6.
  run(settling, {
      {10.0, "B", "A", Wait{10.5}},
      {10.2, "A", "A", Stay{}},
      {10.3, "B", "A", Wait{10.8}},
      {10.4, none, "A", Stay{}},
      {10.6, "B", "A", Wait{11.1}},
  });
}

TEST(IslandDisplaySettling, ImmediateOrNewlyNeededMovesAtOnce) {
  IslandDisplaySettling settling;
  // Only the need's rise skips the wait. At 10.2 the need is still on but the target has changed
  // to C, so C has to wait until 10.7, until the immediate flag at 10.3 cuts that short.
  run(settling, {
      {10.0, "B", "A", Wait{10.5}},
      {10.1, "B", "A", Move{"B"}, false, true},
      // Still needed, same target, not yet placed: the wait lies behind.
      {10.1, "B", "A", Move{"B"}, false, true},
      {10.2, "C", "A", Wait{10.7}, false, true},
      {10.3, "C", "A", Move{"C"}, true, true},
  });
  EXPECT_TRUE(settling.neededYou);
  settling.placed();
  // placed() clears the wanted target but keeps the memory of the need; otherwise a need that
  // simply went on would look newly risen at the next update and skip the wait.
  EXPECT_TRUE(settling.neededYou);
  EXPECT_EQ(settling.wanted, none);
  // The need falling and rising again moves at once once more.
  run(settling, {
      {11.0, "B", "C", Wait{11.5}, false, false},
      {11.1, "B", "C", Move{"B"}, false, true},
  });
}

}  // namespace islandDisplayTests
}  // namespace
}  // namespace vessamire
