/*
 * Checks how a request becomes either a new room state with a reply and a notice, or a sentence
 * saying why nothing was done. Requests are applied to a standard room under the standard
 * arrangement rules, and the outcome is changed, unchanged or refused. The form of the request is
 * judged first, then its steps are tried in order; if a step cannot be done, the whole request is
 * refused. The sentences are compared word for word, so a change of wording has to be made here as
 * well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Awareness/RoomRequests.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomRequestsTests {

using Step = RoomRequest::Step;
using Kind = RoomRequest::Kind;
using Layer = RoomPlacement::Layer;

// Begins with a space because it follows the full stop of the "Done: ..." sentence.
const std::string done = " The user sees that you did it, and Undo on the Room page takes it back.";
const std::string versions =
    "The helper and Lumbra are different versions. Quitting and reopening Lumbra, then starting a new session, should "
    "fix it.";
// Also begins with a space: it is put after "The step" or "Step 2".
const std::string namesNoPiece = " names no piece, or an id longer than any piece has. Use the ids the room tool lists.";

// Every standard piece at home, in catalogue order.
VessamireState standardRoom() {
  VessamireState state;
  for (const Piece& piece : PieceCatalogue::standard().pieces) state.pieces.push_back({piece.id, piece.placement, false});
  return state;
}

RoomRequest arrange(std::vector<Step> steps, std::optional<AgentKind> agent = AgentKind::claudeCode) {
  return RoomRequest(Kind::arrange, std::move(steps), agent);
}

std::string repeated(std::string_view unit, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += unit;
  return text;
}

// For an outcome that is no refusal it gives a placeholder text, so a comparison fails with a
// readable message instead of reading a missing value.
std::string refusal(const RoomRequests::Outcome& outcome) {
  const auto* refused = std::get_if<RoomRequests::Refused>(&outcome.value);
  return refused ? refused->sentence : "(not refused)";
}

// The reference points into the given outcome, so keep that outcome in a variable for as long as
// the result is used. For another kind of outcome the test is marked as failed, with the refusal
// sentence if there is one, and goes on with an empty static value.
const RoomRequests::Changed& changed(const RoomRequests::Outcome& outcome) {
  static const RoomRequests::Changed none{};
  const auto* found = std::get_if<RoomRequests::Changed>(&outcome.value);
  EXPECT_NE(found, nullptr) << refusal(outcome);
  return found ? *found : none;
}

TEST(RoomRequests, ProblemsOfTheRequestItself) {
  // 64 characters as people see them, each two scalars and three bytes.
  const std::string sixtyFour = repeated("e\xCC\x81", 64);
  // One character over the limit. Counting scalars or bytes would already refuse the 64, which
  // come to 128 scalars and 192 bytes.
  const std::string sixtyFive = repeated("e\xCC\x81", 65);
  RoomRequest otherVersion = arrange({Step::move("lantern", 4, 4)});
  otherVersion.version = 2;
  RoomRequest tidyWithStep(Kind::tidy, {Step::turn("armchair", std::nullopt)}, std::nullopt);
  // Step::move takes both a column and a row, so a step that lacks one is made by clearing the
  // field afterwards.
  Step moveWithoutRow = Step::move("lantern", 4, 4);
  moveWithoutRow.row.reset();
  Step swapWithoutWith = Step::swap("armchair", "beanbag");
  swapWithoutWith.with.reset();
  std::vector<Step> eleven(11, Step::turn("armchair", std::nullopt));
  std::vector<Step> ten(10, Step::turn("armchair", std::nullopt));

  struct Case {
    const char* name;
    RoomRequest request;
    // No value means that the request is well formed, not that its steps can be done.
    std::optional<std::string> problem;
  };
  // A request with one step is told about "The step"; a longer one gets the number of the step at
  // fault, counted from 1. The second of three steps is therefore "Step 2".
  const Case cases[] = {
      {"another version", otherVersion, versions},
      {"tidy with a step", tidyWithStep, "Tidy takes no steps."},
      {"tidy", RoomRequest(Kind::tidy, {}, std::nullopt), std::nullopt},
      {"arrange without steps", arrange({}), "Give at least one step."},
      {"eleven steps", arrange(eleven), "At most 10 steps at a time."},
      {"ten steps", arrange(ten), std::nullopt},
      {"single move without row", arrange({moveWithoutRow}), "The step moves a piece, so it needs a column and a row."},
      {"second of three without row", arrange({Step::move("lantern", 4, 4), moveWithoutRow, Step::move("lantern", 0, 1)}),
       "Step 2 moves a piece, so it needs a column and a row."},
      {"id of 65 characters", arrange({Step::turn(sixtyFive, std::nullopt)}), "The step" + namesNoPiece},
      {"id of 64 characters", arrange({Step::turn(sixtyFour, std::nullopt)}), std::nullopt},
      {"empty id", arrange({Step::move("lantern", 4, 4), Step::turn("", std::nullopt)}), "Step 2" + namesNoPiece},
      {"swap with an empty id", arrange({Step::swap("armchair", "")}), "The step" + namesNoPiece},
      {"swap without with", arrange({swapWithoutWith}), "The step swaps, so it needs the piece to swap with."},
      {"turn without facing", arrange({Step::turn("armchair", std::nullopt)}), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoomRequests::problem(c.request), c.problem) << c.name;
    const auto outcome = RoomRequests::apply(c.request, standardRoom(), RoomArrangement::standardSettings());
    // The refusal from apply must be exactly the sentence of problem, without "Nothing was
    // changed." in front. The other requests are not checked further, because a well-formed one
    // may still fail on its steps: an id of 64 characters has an allowed length but need not name
    // a piece.
    if (c.problem) {
      EXPECT_EQ(refusal(outcome), *c.problem) << c.name;
    }
  }
}

TEST(RoomRequests, TidyPutsEverythingBackOrHasNothingToDo) {
  const auto rules = RoomArrangement::standardSettings();
  const RoomRequest tidy(Kind::tidy, {}, AgentKind::codex);
  EXPECT_EQ(RoomRequests::apply(tidy, standardRoom(), rules),
            RoomRequests::Outcome{RoomRequests::Unchanged{"Nothing to tidy: every piece is already where it started."}});

  // The lantern is moved away first, so that tidying has something to put back.
  const auto moved = rules.move("lantern", {4, 4, Layer::object, std::nullopt}, standardRoom());
  ASSERT_TRUE(moved.hasValue());
  const auto outcome = RoomRequests::apply(tidy, *moved, rules);
  const auto& result = changed(outcome);
  EXPECT_EQ(result.state, rules.reset(*moved));
  // A tidy gives one clause and an empty list of pieces, and its summary is worded differently
  // from the clause. The reply is built from the clause, with a capital first letter; the notice
  // puts the agent's name before the summary.
  EXPECT_EQ(result.change, (RoomRequests::Change{{"put every piece back where it started"}, {}, "tidied up the room"}));
  EXPECT_EQ(result.change.reply(), "Done: Put every piece back where it started." + done);
  EXPECT_EQ(result.change.notice(tidy.agentKind()), "Codex tidied up the room");
}

TEST(RoomRequests, StepsThatCannotBeDone) {
  VessamireState withoutLantern = standardRoom();
  // Only the room loses the lantern; the catalogue still knows it. That is why the refusal can say
  // "Lantern", while the unicorn, which the catalogue lacks too, becomes "That piece".
  std::erase_if(withoutLantern.pieces, [](const auto& placed) { return placed.pieceID == "lantern"; });
  // A step that can be done, placed first so that the refusal has to come from step 2.
  const auto lanternAway = [] { return Step::move("lantern", 4, 4); };
  struct Case {
    const char* name;
    RoomRequest request;
    VessamireState state;
    std::string sentence;
    // Empty in these cases, so the facings a piece can take are only those its own art can show.
    RoomRequests::ExtraViews views = {};
  };
  // With a single step the reason follows "Nothing was changed." directly; with more, the number
  // and a short description of the step come between, as in "Step 2 (swap the armchair):". The
  // order of the checks shows as well: the pinned bed is refused for being pinned, even when it is
  // asked for the facing it has.
  const Case cases[] = {
      {"second step moves a piece not in the room",
       arrange({Step::turn("armchair", std::nullopt), Step::move("lantern", 4, 4)}), withoutLantern,
       "Nothing was changed. Step 2 (move the lantern): Lantern is not in your room. The room tool lists the pieces "
       "and their ids."},
      {"a piece the catalogue lacks", arrange({lanternAway(), Step::move("unicorn", 0, 1)}), standardRoom(),
       "Nothing was changed. Step 2 (move that piece): That piece is not in your room. The room tool lists the "
       "pieces and their ids."},
      {"single step: no prefix", arrange({Step::move("lantern", 5, 0)}), standardRoom(),
       "Nothing was changed. That is outside the room."},
      {"turn to the facing it has", arrange({Step::turn("armchair", Facing::frontLeft)}), standardRoom(),
       "Nothing was changed. It already faces front-left."},
      {"turn a pinned piece to its own facing", arrange({Step::turn("bed", Facing::frontRight)}), standardRoom(),
       "Nothing was changed. The bed only fits where it is."},
      {"turn a piece without a front", arrange({Step::turn("mat", Facing::frontLeft)}), standardRoom(),
       "Nothing was changed. It looks the same from every side."},
      {"turn a wall piece", arrange({Step::turn("poster", std::nullopt)}), standardRoom(),
       "Nothing was changed. It faces the way its wall does."},
      {"turn to a facing the art cannot show", arrange({Step::turn("armchair", Facing::backLeft)}), standardRoom(),
       "Nothing was changed. The armchair cannot face back-left; it can face front-left or front-right."},
      {"cannot face, after an earlier turn", arrange({Step::turn("armchair", std::nullopt), Step::turn("armchair", Facing::backRight)}),
       standardRoom(),
       "Nothing was changed. Step 2 (turn the armchair): The armchair cannot face back-right; it can face front-left "
       "or front-right."},
      {"swap across layers", arrange({Step::swap("mat", "armchair")}), standardRoom(),
       "Nothing was changed. Those two cannot change places."},
      {"swap with itself", arrange({lanternAway(), Step::swap("armchair", "armchair")}), standardRoom(),
       "Nothing was changed. Step 2 (swap the armchair): It is already there."},
  };
  const auto rules = RoomArrangement::standardSettings();
  for (const auto& c : cases) {
    const VessamireState before = c.state;
    EXPECT_EQ(RoomRequests::apply(c.request, c.state, rules, c.views),
              RoomRequests::Outcome{RoomRequests::Refused{c.sentence}})
        << c.name;
    // A refusal must leave the caller's state as it was, even when an earlier step could have been
    // done.
    EXPECT_EQ(c.state, before) << c.name;
  }
}

TEST(RoomRequests, ChangesWithTheirRepliesAndNotices) {
  const auto rules = RoomArrangement::standardSettings();
  struct Case {
    const char* name;
    RoomRequest request;
    std::vector<std::string> clauses;
    // Names a piece once, in the order of first use: two moves of the lantern give two clauses but
    // one entry here.
    std::vector<std::string> pieces;
    // A change to one piece is named after that piece, and a single swap names both of its pieces.
    // Separate steps on two pieces are summed up as "rearranged 2 pieces". Without a known agent
    // the notice begins with "An agent".
    std::string notice;
    RoomRequests::ExtraViews views = {};
  };
  // Adds a back-left view for the armchair alone. With it the turn to back-left succeeds, which is
  // refused when no extra views are given.
  const auto backViews = [](std::string_view id) {
    return id == "armchair" ? std::set<Facing>{Facing::backLeft} : std::set<Facing>{};
  };
  const Case cases[] = {
      {"one move", arrange({Step::move("lantern", 4, 4)}), {"moved the lantern to column 4, row 4"}, {"lantern"},
       "Claude Code moved the lantern"},
      {"two moves of one piece", arrange({Step::move("lantern", 4, 4), Step::move("lantern", 0, 1)}),
       {"moved the lantern to column 4, row 4", "moved the lantern to column 0, row 1"}, {"lantern"},
       "Claude Code moved the lantern"},
      {"a move and a turn", arrange({Step::move("lantern", 4, 4), Step::turn("armchair", std::nullopt)}, std::nullopt),
       {"moved the lantern to column 4, row 4", "turned the armchair to face front-right"}, {"lantern", "armchair"},
       "An agent rearranged 2 pieces"},
      {"one swap", arrange({Step::swap("armchair", "beanbag")}, AgentKind::grokBot),
       {"swapped the armchair and the beanbag"}, {"armchair", "beanbag"}, "Grok Bot swapped the armchair and the beanbag"},
      {"turn to a facing an extra view shows", arrange({Step::turn("armchair", Facing::backLeft)}, AgentKind::pi),
       {"turned the armchair to face back-left"}, {"armchair"}, "Pi turned the armchair", backViews},
      {"turn a piece the art can mirror", arrange({Step::turn("record-player", Facing::frontRight)}, AgentKind::warp),
       {"turned the record player to face front-right"}, {"record-player"}, "Warp turned the record player"},
  };
  for (const auto& c : cases) {
    const auto outcome = RoomRequests::apply(c.request, standardRoom(), rules, c.views);
    const auto& result = changed(outcome);
    EXPECT_EQ(result.change.steps, c.clauses) << c.name;
    EXPECT_EQ(result.change.pieces, c.pieces) << c.name;
    EXPECT_EQ(result.change.notice(c.request.agentKind()), c.notice) << c.name;
    std::string joined;
    // Builds the expected reply from the clauses: they are joined with "; " and only the first
    // letter of the whole becomes a capital.
    for (const auto& clause : c.clauses) joined += (joined.empty() ? "" : "; ") + clause;
    // Shifts an ASCII letter, so the first clause has to begin with a lower-case one: "moved"
    // becomes "Moved".
    joined[0] = static_cast<char>(joined[0] - 'a' + 'A');
    EXPECT_EQ(result.change.reply(), "Done: " + joined + "." + done) << c.name;
  }
}

TEST(RoomRequests, AppliesEveryStepToTheNewStateOnly) {
  const auto rules = RoomArrangement::standardSettings();
  const VessamireState before = standardRoom();
  const auto outcome = RoomRequests::apply(
      arrange({Step::move("lantern", 4, 4), Step::turn("armchair", Facing::frontRight)}), before, rules);
  const auto& result = changed(outcome);
  EXPECT_EQ(result.state.placement("lantern"), (RoomPlacement{4, 4, Layer::object, std::nullopt}));
  // A turn changes the facing only; the armchair stays at column 4, row 0.
  EXPECT_EQ(result.state.placement("armchair"), (RoomPlacement{4, 0, Layer::object, Facing::frontRight}));
  EXPECT_TRUE(result.state.placed("lantern")->isArranged);
  // The state passed in must still equal a freshly built standard room, since the changes belong
  // in the returned state.
  EXPECT_EQ(before, standardRoom());

  std::vector<Step> ten;
  // Alternates between two tiles, so no step asks for the place the lantern already has. The last
  // step, i = 9, is odd and leaves it at column 0, row 1.
  for (int i = 0; i < 10; ++i) ten.push_back(i % 2 == 0 ? Step::move("lantern", 4, 4) : Step::move("lantern", 0, 1));
  const auto tenSteps = RoomRequests::apply(arrange(ten), before, rules);
  EXPECT_EQ(changed(tenSteps).change.steps.size(), 10u);
  // All ten clauses are kept, but the summary mentions the piece once, because only the lantern
  // was touched.
  EXPECT_EQ(changed(tenSteps).change.summary, "moved the lantern");
  EXPECT_EQ(changed(tenSteps).state.placement("lantern"), (RoomPlacement{0, 1, Layer::object, std::nullopt}));
}

TEST(RoomRequests, ExtraViewsAreAskedForEachStepsPiece) {
  std::vector<std::string> asked;
  // The callback notes the ids it is asked about, copying each into its own string so that none
  // depends on the view after the call. Giving no facings is enough here, because the test looks
  // only at who was asked and in what order.
  const RoomRequests::ExtraViews views = [&](std::string_view id) {
    asked.emplace_back(id);
    return std::set<Facing>{};
  };
  (void)RoomRequests::apply(arrange({Step::move("lantern", 4, 4), Step::turn("armchair", std::nullopt)}), standardRoom(),
                            RoomArrangement::standardSettings(), views);
  // The move asks as well, although it changes no facing, and the ids come in the order of the
  // steps.
  EXPECT_EQ(asked, (std::vector<std::string>{"lantern", "armchair"}));
}

}  // namespace roomRequestsTests
}  // namespace
}  // namespace vessamire
