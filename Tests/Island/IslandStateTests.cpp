/*
 * Checks the island's state machine in three layers, each built on the one before. The
 * presentation is only collapsed or expanded, the state adds what holds an expanded island open,
 * and the visibility adds whether the island is hidden. Handling an event returns a new value and
 * leaves the old one alone, so a caller has to store the result. The last test covers the texts
 * and sizes of a peek.
 */
#include <gtest/gtest.h>

#include "Island/IslandState.h"
#include "IslandPrinting.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace islandStateTests {

using P = IslandPresentation;
using E = IslandEvent;
using Hold = IslandState::Hold;
constexpr auto none = std::nullopt;

TEST(IslandPresentation, EventsInOrder) {
  const auto cases = allCases<IslandEvent>();
  // Has to stop the test on a wrong count, because the lines below index the first and last entry.
  ASSERT_EQ(cases.size(), 7u);
  EXPECT_EQ(rawValue(cases[0]), "pointerEntered");
  EXPECT_EQ(rawValue(cases[6]), "questionSettled");
}

TEST(IslandPresentation, TransitionTable) {
  struct Row { P from; E event; P to; };
  // Each of the seven events is tried from both presentations. The shortcut is the only one that
  // reverses both; a click never closes, and a settled question changes neither.
  const Row table[] = {
      {P::collapsed, E::pointerEntered, P::expanded},   {P::expanded, E::pointerEntered, P::expanded},
      {P::collapsed, E::pointerExited, P::collapsed},   {P::expanded, E::pointerExited, P::collapsed},
      {P::collapsed, E::clicked, P::expanded},          {P::expanded, E::clicked, P::expanded},
      {P::collapsed, E::escapePressed, P::collapsed},   {P::expanded, E::escapePressed, P::collapsed},
      {P::collapsed, E::shortcutToggled, P::expanded},  {P::expanded, E::shortcutToggled, P::collapsed},
      {P::collapsed, E::questionAsked, P::expanded},    {P::expanded, E::questionAsked, P::expanded},
      {P::collapsed, E::questionSettled, P::collapsed}, {P::expanded, E::questionSettled, P::expanded},
  };
  for (const Row& row : table)
    EXPECT_EQ(islandPresentation::handling(row.from, row.event), row.to) << row.from << " + " << row.event;
}

// Covers four states with seven events. No hold means that the pointer leaving closes the island,
// while either hold keeps it open. Escape and the shortcut close it whatever holds it.
TEST(IslandState, TransitionTable) {
  const IslandState closed = IslandState::collapsed();
  const IslandState open(P::expanded, none);
  const IslandState shortcut(P::expanded, Hold::shortcut);
  const IslandState question(P::expanded, Hold::question);
  struct Row { IslandState from; E event; IslandState to; };
  // A question takes over an island without a hold but does not replace a shortcut hold. Settling
  // therefore removes only a question hold, and an island opened by shortcut stays held.
  const Row table[] = {
      {closed, E::pointerEntered, open},       {open, E::pointerEntered, open},
      {shortcut, E::pointerEntered, shortcut}, {question, E::pointerEntered, question},
      {closed, E::pointerExited, closed},      {open, E::pointerExited, closed},
      {shortcut, E::pointerExited, shortcut},  {question, E::pointerExited, question},
      {closed, E::clicked, open},              {open, E::clicked, open},
      {shortcut, E::clicked, shortcut},        {question, E::clicked, question},
      {closed, E::escapePressed, closed},      {open, E::escapePressed, closed},
      {shortcut, E::escapePressed, closed},    {question, E::escapePressed, closed},
      {closed, E::shortcutToggled, shortcut},  {open, E::shortcutToggled, closed},
      {shortcut, E::shortcutToggled, closed},  {question, E::shortcutToggled, closed},
      {closed, E::questionAsked, question},    {open, E::questionAsked, question},
      {shortcut, E::questionAsked, shortcut},  {question, E::questionAsked, question},
      {closed, E::questionSettled, closed},    {open, E::questionSettled, open},
      {shortcut, E::questionSettled, shortcut}, {question, E::questionSettled, open},
  };
  for (const Row& row : table) EXPECT_EQ(row.from.handling(row.event), row.to) << row.from << " + " << row.event;
}

// Settling only releases the hold; the island stays expanded so that it does not close under the
// pointer. The next exit then closes it.
TEST(IslandState, QuestionHoldsUntilSettledThenPointerCloses) {
  IslandState state(P::expanded, Hold::question);
  state = state.handling(E::pointerExited);
  EXPECT_EQ(state, IslandState(P::expanded, Hold::question));
  state = state.handling(E::questionSettled);
  EXPECT_EQ(state, IslandState(P::expanded, none));
  EXPECT_FALSE(state.isHeldOpen());
  EXPECT_EQ(state.handling(E::pointerExited), IslandState::collapsed());
}

// A hold has meaning only while expanded, so both constructors drop it for a collapsed island.
// This keeps collapsed states equal to one another. The flag form turns true into a shortcut hold.
TEST(IslandState, InitialisersNeverHoldACollapsedIsland) {
  EXPECT_EQ(IslandState(P::collapsed, Hold::question).hold(), none);
  EXPECT_EQ(IslandState(P::collapsed, true).hold(), none);
  EXPECT_EQ(IslandState(P::expanded, true).hold(), Hold::shortcut);
  EXPECT_TRUE(IslandState(P::expanded, true).isHeldOpen());
  EXPECT_EQ(IslandState(P::expanded, false).hold(), none);
  EXPECT_EQ(IslandState(P::expanded, Hold::question).hold(), Hold::question);
  EXPECT_EQ(IslandState::collapsed(), IslandState(P::collapsed, false));
}

// The second constructor argument says whether the island is hidden.
TEST(IslandVisibility, TransitionTable) {
  using V = IslandVisibility;
  const IslandState closed = IslandState::collapsed();
  const IslandState open(P::expanded, none);
  const IslandState shortcut(P::expanded, Hold::shortcut);
  const IslandState question(P::expanded, Hold::question);
  struct Row { V from; V::Event event; V to; };
  // Hiding throws away the open state and its hold, so showing again starts collapsed. Showing an
  // island that is already visible keeps its hold. While hidden, the shortcut is the only island
  // event with an effect: it shows the island and opens it with a shortcut hold in one step.
  const Row table[] = {
      {V(question, false), V::Hide{}, V::hidden()},
      {V::hidden(), V::Hide{}, V::hidden()},
      {V::hidden(), V::Show{}, V::shown()},
      {V(shortcut, false), V::Show{}, V(shortcut, false)},
      {V::shown(), V::Island{E::pointerEntered}, V(open, false)},
      {V(question, false), V::Island{E::questionSettled}, V(open, false)},
      {V(open, false), V::Island{E::pointerExited}, V::shown()},
      {V::hidden(), V::Island{E::shortcutToggled}, V(shortcut, false)},
      {V::hidden(), V::Island{E::pointerEntered}, V::hidden()},
      {V::hidden(), V::Island{E::clicked}, V::hidden()},
      {V::hidden(), V::Island{E::escapePressed}, V::hidden()},
      {V::hidden(), V::Island{E::questionAsked}, V::hidden()},
      {V::hidden(), V::Island{E::questionSettled}, V::hidden()},
  };
  // The row number tells which event failed, as the two printed values do not contain it.
  for (size_t i = 0; i < std::size(table); ++i) EXPECT_EQ(table[i].from.handling(table[i].event), table[i].to) << "row " << i;
  EXPECT_EQ(V::shown(), V(closed, false));
}

// The constructor itself discards the expanded state and the hold when hidden is set, so all
// hidden values compare equal however they were made.
TEST(IslandVisibility, HiddenIslandIsAlwaysCollapsed) {
  const IslandVisibility visibility(IslandState(P::expanded, Hold::shortcut), true);
  EXPECT_EQ(visibility.state(), IslandState::collapsed());
  EXPECT_TRUE(visibility.isHidden());
  EXPECT_EQ(visibility, IslandVisibility::hidden());
}

TEST(IslandPeek, TitlesAndDetails) {
  struct Row { AgentKind kind; IslandPeek::Brought brought; const char* title; const char* detail; };
  // The title depends on the kind alone and the detail on what was brought: Codex, Cursor and Pi
  // all bring nothing and all read "finished".
  const Row table[] = {
      {AgentKind::claudeCode, IslandPeek::Brought::scroll, "Claude Code", "left a scroll"},
      {AgentKind::codex, IslandPeek::Brought::nothing, "Codex", "finished"},
      {AgentKind::openCode, IslandPeek::Brought::arranged, "OpenCode", "rearranged"},
      {AgentKind::cursor, IslandPeek::Brought::nothing, "Cursor", "finished"},
      {AgentKind::grokBot, IslandPeek::Brought::arranged, "Grok Bot", "rearranged"},
      {AgentKind::warp, IslandPeek::Brought::scroll, "Warp", "left a scroll"},
      {AgentKind::pi, IslandPeek::Brought::nothing, "Pi", "finished"},
  };
  for (const Row& row : table) {
    const IslandPeek peek{"peek-1", row.kind, row.brought};
    EXPECT_EQ(peek.title(), row.title);
    EXPECT_EQ(peek.detail(), row.detail);
  }
  EXPECT_EQ(IslandPeek::duration, 2.6);
  // The same 84 points are used as the extra width in the peek frame table of the geometry tests.
  EXPECT_EQ(IslandPeek::extraWidth, 84);
}

}  // namespace islandStateTests
}  // namespace
}  // namespace vessamire
