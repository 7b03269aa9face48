/*
 * Checks the desk that turns one line of text into a reply, a new room state and a notice. Each
 * call to answer gets the line, the current time and the room as it is; the desk returns a changed
 * room instead of storing it, so the caller has to keep the state. What a desk does remember is
 * when it heard earlier lines, which it uses to limit them. Its rules and the views a piece has
 * can be passed in, and the tests use that to show that the judgement follows them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Awareness/RoomRequestDesk.h"
#include "RoomFixtures.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomRequestDeskTests {

using Status = RoomReply::Status;
using Step = RoomRequest::Step;
using Kind = RoomRequest::Kind;

// Begins with a space because it is joined straight onto the sentence about the change. Replies
// that changed nothing do not have it.
const std::string undoable = " The user sees that you did it, and Undo on the Room page takes it back.";
// Sent by Codex, which is where the "Codex" in the expected notice comes from. A request without
// an agent gives "An agent" instead.
const RoomRequest lanternAway(Kind::arrange, {Step::move("lantern", 4, 4)}, AgentKind::codex);

// Makes the expected room by calling the arrangement directly, without the desk. value() fails
// loudly if the move itself is refused.
VessamireState lanternMoved() {
  return RoomArrangement::standardSettings().move("lantern", testing::object(4, 4), testing::standardRoom()).value();
}

// Changes nothing but the version, so the version alone can be what makes the request invalid.
RoomRequest ofVersion(int64_t version) {
  RoomRequest request = lanternAway;
  request.version = version;
  return request;
}

// One call to the desk with all it should return. `after` and `notice` are both empty when the
// room stays as it was, even if the status is done, as for tidying a tidy room.
struct DeskCase {
  const char* name;
  VessamireState before;
  std::string line;
  RoomReply reply;
  std::optional<VessamireState> after;  // only for a change
  std::optional<std::string> notice;
};

TEST(RoomRequestDesk, AnswersEachKindOfLine) {
  // Two kinds of failure are kept apart: refused is for a request that was understood but cannot
  // be carried out, invalid for one that is malformed, incomplete or of another version. A wrong
  // version gets advice of its own, while a missing one counts as unreadable.
  const std::vector<DeskCase> cases = {
      {"a move", testing::standardRoom(), roomLine::encode(lanternAway),
       RoomReply(Status::done, "Done: Moved the lantern to column 4, row 4." + undoable), lanternMoved(),
       "Codex moved the lantern"},
      {"a tidy of a moved room", lanternMoved(), roomLine::encode(RoomRequest(Kind::tidy, {}, std::nullopt)),
       RoomReply(Status::done, "Done: Put every piece back where it started." + undoable),
       RoomArrangement::standardSettings().reset(lanternMoved()), "An agent tidied up the room"},
      {"a tidy of a tidy room", testing::standardRoom(),
       roomLine::encode(RoomRequest(Kind::tidy, {}, AgentKind::claudeCode)),
       RoomReply(Status::done, "Nothing to tidy: every piece is already where it started."), std::nullopt,
       std::nullopt},
      {"a step that cannot be done", lanternMoved(), roomLine::encode(lanternAway),
       RoomReply(Status::refused, "Nothing was changed. It is already there."), std::nullopt, std::nullopt},
      {"a request without steps", testing::standardRoom(),
       roomLine::encode(RoomRequest(Kind::arrange, {}, AgentKind::codex)),
       RoomReply(Status::invalid, "Give at least one step."), std::nullopt, std::nullopt},
      {"another version", testing::standardRoom(), roomLine::encode(ofVersion(2)),
       RoomReply(Status::invalid,
                 "The helper and Lumbra are different versions. Quitting and reopening Lumbra, then starting a new "
                 "session, should fix it."),
       std::nullopt, std::nullopt},
      {"a request missing its version", testing::standardRoom(), R"({"kind":"tidy"})",
       RoomReply(Status::invalid, "That request could not be read."), std::nullopt, std::nullopt},
      {"an unknown kind", testing::standardRoom(), R"({"version":1,"kind":"paint","steps":[]})",
       RoomReply(Status::invalid, "That request could not be read."), std::nullopt, std::nullopt},
      {"not JSON", testing::standardRoom(), "move the lantern please",
       RoomReply(Status::invalid, "That request could not be read."), std::nullopt, std::nullopt},
      {"an empty line", testing::standardRoom(), "", RoomReply(Status::invalid, "That request could not be read."),
       std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // A new desk for each case: all ten use the same time, and a shared desk would refuse every
    // line after the fifth as too many.
    RoomRequestDesk desk;
    const auto outcome = desk.answer(c.line, Time{1000}, c.before);
    EXPECT_EQ(outcome.reply, c.reply) << c.name;
    // An empty state tells the caller to leave the room alone; it does not mean an empty room.
    EXPECT_EQ(outcome.state, c.after) << c.name;
    EXPECT_EQ(outcome.notice, c.notice) << c.name;
  }
}

TEST(RoomRequestDesk, JudgesWithTheRulesAndViewsItWasGiven) {
  const std::string turnAround =
      roomLine::encode(RoomRequest(Kind::arrange, {Step::turn("armchair", Facing::backLeft)}, AgentKind::pi));
  RoomRequestDesk standard;
  // The same line is sent to both desks. Under the standard views the armchair has no back-left
  // side, so this is the refusal the second desk has to turn into a change.
  EXPECT_EQ(standard.answer(turnAround, Time{1000}, testing::standardRoom()).reply,
            RoomReply(Status::refused,
                      "Nothing was changed. The armchair cannot face back-left; it can face front-left or front-right."));

  RoomArrangement pinnedLantern = RoomArrangement::standardSettings();
  // Pinning is enough to refuse the very move that succeeds under the standard settings, and the
  // reason given here picks the wording of the refusal.
  pinnedLantern.pinned.emplace("lantern", PinReason::fittedArt);
  // Gives the armchair the back-left view and every other piece none.
  const auto backViews = [](std::string_view id) {
    return id == "armchair" ? std::set<Facing>{Facing::backLeft} : std::set<Facing>{};
  };
  RoomRequestDesk desk(pinnedLantern, backViews);
  EXPECT_EQ(desk.answer(roomLine::encode(lanternAway), Time{1000}, testing::standardRoom()).reply,
            RoomReply(Status::refused, "Nothing was changed. The lantern only fits where it is."));
  const auto turned = desk.answer(turnAround, Time{1000}, testing::standardRoom());
  EXPECT_EQ(turned.reply, RoomReply(Status::done, "Done: Turned the armchair to face back-left." + undoable));
  EXPECT_EQ(turned.notice, "Pi turned the armchair");
  // ASSERT, because the next line reads the state and must not run without one.
  ASSERT_TRUE(turned.state.has_value());
  EXPECT_EQ(turned.state->placement("armchair")->facing, Facing::backLeft);
}

TEST(RoomRequestDesk, LimitsEveryLineAndForgetsAfterTheWindow) {
  RoomRequestDesk desk;
  const VessamireState room = testing::standardRoom();
  // The whole reply while the limit is reached, whatever the line says.
  const RoomReply busy(Status::refused, "Too many changes at once. Wait a moment, then try again.");
  // Five lines at once, a malformed one among them, are heard.
  for (const char* line : {"garbage", R"({"kind":"tidy"})", "", "{}", "[]"}) {
    // Each of these is invalid, but it takes one of the five places all the same: the limit counts
    // lines heard, not changes made.
    EXPECT_EQ(desk.answer(line, Time{1000}, room).reply.status, Status::invalid) << line;
  }
  // The sixth would change the room but is not even read.
  const auto held = desk.answer(roomLine::encode(lanternAway), Time{1000}, room);
  EXPECT_EQ(held.reply, busy);
  // Neither a state nor a notice, so a held line leaves no trace in the room or for the user.
  EXPECT_EQ(held.state, std::nullopt);
  EXPECT_EQ(held.notice, std::nullopt);
  // 1.9 seconds after the five lines they still count, so the desk stays busy.
  EXPECT_EQ(desk.answer(roomLine::encode(lanternAway), Time{1001.9}, room).reply, busy);
  // Two seconds after the first five they no longer count; the refused ones never did.
  const auto heard = desk.answer(roomLine::encode(lanternAway), Time{1002}, room);
  // At exactly 2 seconds the earlier lines are out of the window, so its far end does not count as
  // inside.
  EXPECT_EQ(heard.reply.status, Status::done);
  // `room` is still the standard one, as none of the calls changed it, so the move gives the same
  // result as a first move.
  EXPECT_EQ(heard.state, lanternMoved());
}

}  // namespace roomRequestDeskTests
}  // namespace
}  // namespace vessamire
