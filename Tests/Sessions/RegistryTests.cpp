/*
 * Checks the registry that folds a stream of agent activities into sessions. Most rules are in one
 * table: each case applies its steps in order to a fresh registry, compares the outcome of each
 * step and then the whole list of sessions. The time and id of an activity decide whether it is
 * new, a repeat or too old, and the state of its session decides whether it still counts.
 * Sub-agent updates follow their own times and are held while their session is unknown. The later
 * tests cover lookups, counts, removal, equality and the JSON form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "Foundation/JsonCoding.h"
#include "Sessions/SessionRegistry.h"

// Expected sessions name only the fields that matter; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vessamire {

// Readable failure messages: outcomes by name, sessions as their JSON.
void PrintTo(const SessionRegistry::Outcome& outcome, std::ostream* out) {
  // The reason is present only for an ignored outcome, so an applied one takes the other branch.
  if (const auto reason = ignoredReason(outcome)) {
    *out << "ignored(" << rawValue(*reason) << ")";
  } else {
    *out << "applied";
  }
}
// Has to stay outside the unnamed namespace below: GoogleTest finds printers by argument-dependent
// lookup, which searches the namespace of the type and does not follow into an unnamed one.
void PrintTo(const AgentSession& session, std::ostream* out) { *out << json::write(json::encode(session)); }

namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace registryTests {

using Outcome = SessionRegistry::Outcome;
using Reason = SessionIgnoreReason;

// Both expected values have the type Outcome, so EXPECT_EQ compares whole outcomes, and an
// activity ignored for the wrong reason fails the test.
const Outcome applied = SessionRegistry::Applied{};
Outcome ignored(Reason reason) { return SessionRegistry::Ignored{reason}; }

// Constants at namespace scope are initialised in the order they are defined within one
// translation unit. This one and the events below must therefore stay above foldCases, which uses
// them while it is being built. The prefix of the id does not set the agent kind; that comes from
// the start event.
const std::string S = "claude-code:s1";

// Puts the session id before the suffix, so act("b", 2, ...) has the id "claude-code:s1:b". The
// same suffix is thus a repeat within one session but a different activity in another.
AgentActivity act(const std::string& suffix, Time t, AgentEvent event, const std::string& session = S) {
  return AgentActivity{session + ":" + suffix, session, t, std::move(event)};
}
// A missing directory or title leaves the stored one alone when the session already exists. The
// agent kind counts at the first start only: a second start with another kind changes the
// directory but not the kind.
AgentEvent started(std::optional<std::string> directory = std::nullopt, std::optional<std::string> title = std::nullopt,
                   AgentKind agent = AgentKind::claudeCode) {
  return events::SessionStarted{agent, std::move(directory), std::move(title)};
}
// Without a summary of its own, a tool use is summed up by the tool's name, as "Glob" is in the
// table. It also clears an open question and puts the session to work.
AgentEvent tool(const std::string& name, const std::string& summary = "") { return events::ToolUsed{name, summary}; }
// An empty prompt keeps the summary that was there, but the session still starts working.
AgentEvent prompt(const std::string& summary) { return events::PromptSubmitted{summary}; }
// The reason becomes the session's summary, and a missing reason keeps the one before. The
// question is treated differently: a second wait without a question clears the open one. So after
// waiting("first", someQuestion()) and waiting(std::nullopt) the summary is "first" and no
// question is left.
AgentEvent waiting(std::optional<std::string> reason, std::optional<AgentQuestion> question = std::nullopt) {
  return events::WaitingForUser{std::move(reason), std::move(question)};
}
// Updates merge by sub-agent id, and repeats are judged by content: the same update at 12 under
// another activity id is a duplicate. An older update counts only if it adds something. After the
// one at 14, an update at 13 without a label is stale, yet with the label "Tests" it applies. One
// at 11 then moves the start back to 11, and one at 20 moves the last activity on. The session's
// own status and times stay as they were.
AgentEvent subAgent(const std::string& id, std::optional<std::string> label, SubAgentPhase phase) {
  return events::SubAgentUpdated{SubAgentUpdate{id, std::move(label), phase}};
}
// After the end only a new start brings the session back, even one at the same moment, while
// sub-agent updates still merge. Ending during a wait restores the summary from before the first
// wait: "rename the notes" followed by two waits ends as "rename the notes", not as "Permission
// needed".
const AgentEvent ended = events::SessionEnded{};
// Makes the session idle and keeps its summary. The activity kind goes if it came from an earlier
// moment.
const AgentEvent turnDone = events::TurnCompleted{};
// Resumes work only if the session is waiting; an idle session stays idle. It also drops the
// summary the wait had set, but if a tool use has already ended the wait, that tool's summary
// stays.
const AgentEvent answered = events::QuestionAnswered{};
// A push marks a milestone, whose kind outranks that of a tool use at the same moment, whichever
// comes first. "git push" from Bash and a push, both at 2, give the kind push in either order.
// Another milestone of that moment replaces it, and so does an activity at a later time.
const AgentEvent pushed = events::CodePushed{};

// The result of make is dereferenced unchecked, which holds because there is one part with text.
// Cases call this both for the input and for the expected session, so it must build an equal
// question on each call.
AgentQuestion someQuestion() {
  return *AgentQuestion::make(AgentQuestion::Kind::question,
                              {AgentQuestion::Part{std::nullopt, "Which one?", {{"A", std::nullopt}}, false, false}});
}

// ---- Folding sequences of activities ----

struct Step {
  AgentActivity activity;
  // What apply must return at this point, which depends on the steps before it and not on the
  // activity alone.
  Outcome expected;
};

struct FoldCase {
  // Also becomes part of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  std::string name;
  // Applied in list order, which need not be time order: several cases send an older activity late
  // on purpose.
  std::vector<Step> steps;
  std::vector<AgentSession> sessions;  // as `sessions` lists them afterwards
};

// Keeps failure output short, since the steps and sessions of a case would otherwise be printed
// along with it.
void PrintTo(const FoldCase& c, std::ostream* out) { *out << c.name; }

class RegistryFold : public ::testing::TestWithParam<FoldCase> {};

TEST_P(RegistryFold, GivesTheOutcomesAndSessions) {
  const auto& c = GetParam();
  SessionRegistry registry;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    // A wrong outcome does not stop the loop, so the remaining steps and the final sessions are
    // still checked. The step index tells repeated activities with the same id apart.
    EXPECT_EQ(registry.apply(c.steps[i].activity), c.steps[i].expected) << "step " << i << ": " << c.steps[i].activity.id;
  }
  // Comparing the lists checks the order too: the latest activity comes first, and equal times are
  // ordered by id.
  EXPECT_EQ(registry.sessions(), c.sessions);
}

// The registry remembers the ids seen at a session's newest time. With b and c applied at 2,
// repeats of both are duplicates. Then d arrives at 3 and the list starts anew, so b at 3 is
// applied as new while c at 2 is stale. NaN and infinite times are stale even for a first start.
// Had the infinite time been stored, the prompt at 2 that follows would count as older than it and
// be lost.
const std::vector<FoldCase> foldCases = {
    {"UnknownSessionStoresNothing",
     {{act("t", 1, tool("Bash", "ls")), ignored(Reason::unknownSession)},
      {act("e", 2, ended), ignored(Reason::unknownSession)}},
     {}},
    {"StartCreatesAnIdleSession",
     {{act("start", 10, started("/work/app", "Fix it")), applied}},
     {AgentSession{.id = S, .kind = AgentKind::claudeCode, .workingDirectory = "/work/app", .title = "Fix it",
                   .status = SessionStatus::idle, .startedAt = 10, .lastActivityAt = 10}}},
    {"RepeatsAreDuplicatesAndALaterTimeResetsTheIds",
     {{act("start", 1, started()), applied},
      {act("b", 2, tool("Bash", "ls")), applied},
      {act("b", 2, tool("Bash", "ls")), ignored(Reason::duplicate)},
      {act("c", 2, tool("Read", "x")), applied},
      {act("b", 2, tool("Bash", "ls")), ignored(Reason::duplicate)},
      {act("c", 2, tool("Read", "x")), ignored(Reason::duplicate)},
      {act("d", 3, turnDone), applied},
      {act("d", 3, turnDone), ignored(Reason::duplicate)},
      {act("b", 3, tool("Bash", "pwd")), applied},
      {act("c", 2, tool("Read", "x")), ignored(Reason::stale)}},
     {AgentSession{.id = S, .status = SessionStatus::working, .startedAt = 1, .lastActivityAt = 3,
                   .lastActivitySummary = "pwd", .lastActivityKind = ActivityKind::shellCommand}}},
    {"OlderActivityIsStaleEvenAfterTheEnd",
     {{act("start", 5, started()), applied},
      {act("p", 6, prompt("go")), applied},
      {act("old", 5, prompt("late")), ignored(Reason::stale)},
      {act("end", 7, ended), applied},
      {act("older", 6, prompt("late")), ignored(Reason::stale)},
      {act("end", 7, ended), ignored(Reason::duplicate)}},
     {AgentSession{.id = S, .status = SessionStatus::ended, .startedAt = 5, .lastActivityAt = 7,
                   .lastActivitySummary = "go"}}},
    {"EndedSessionIgnoresAllButANewStart",
     {{act("start", 1, started("/a", "T")), applied},
      {act("t", 2, tool("Edit", "main.cpp")), applied},
      {act("end", 3, ended), applied},
      {act("p", 4, prompt("more")), ignored(Reason::sessionEnded)},
      {act("w", 3, waiting("?")), ignored(Reason::sessionEnded)},
      {act("again", 5, started()), applied}},
     {AgentSession{.id = S, .workingDirectory = "/a", .title = "T", .status = SessionStatus::idle,
                   .startedAt = 1, .lastActivityAt = 5}}},
    {"RestartAtTheSameMomentRevivesTheSession",
     {{act("start", 1, started()), applied},
      {act("end", 2, ended), applied},
      {act("again", 2, started(std::nullopt, "Again")), applied},
      {act("p", 2, prompt("x")), applied}},
     {AgentSession{.id = S, .title = "Again", .status = SessionStatus::working, .startedAt = 1,
                   .lastActivityAt = 2, .lastActivitySummary = "x"}}},
    {"StartOnAWorkingSessionChangesOnlyWhatItCarries",
     {{act("start", 1, started("/a", "Old")), applied},
      {act("t", 2, tool("Bash", "make")), applied},
      {act("s2", 3, started(std::nullopt, "New")), applied},
      {act("s3", 4, started()), applied}},
     {AgentSession{.id = S, .workingDirectory = "/a", .title = "New", .status = SessionStatus::working,
                   .startedAt = 1, .lastActivityAt = 4, .lastActivitySummary = "make",
                   .lastActivityKind = ActivityKind::shellCommand}}},
    {"StartKeepsTheKindOfTheFirstStart",
     {{act("start", 1, started("/a", std::nullopt, AgentKind::claudeCode)), applied},
      {act("s2", 2, started("/b", std::nullopt, AgentKind::codex)), applied}},
     {AgentSession{.id = S, .kind = AgentKind::claudeCode, .workingDirectory = "/b",
                   .status = SessionStatus::idle, .startedAt = 1, .lastActivityAt = 2}}},
    {"StartKeepsTheStatusAndTheOpenQuestion",
     {{act("start", 1, started()), applied},
      {act("w", 2, waiting("Question for you", someQuestion())), applied},
      {act("s2", 3, started(std::nullopt, "New")), applied}},
     {AgentSession{.id = S, .title = "New", .status = SessionStatus::waitingForUser, .startedAt = 1,
                   .lastActivityAt = 3, .lastActivitySummary = "Question for you", .question = someQuestion()}}},
    {"RestartKeepsTheSubAgents",
     {{act("start", 1, started()), applied},
      {act("u", 2, subAgent("a1", "Explore", SubAgentPhase::working)), applied},
      {act("t", 2, tool("Bash", "ls")), applied},
      {act("end", 3, ended), applied},
      {act("again", 4, started()), applied}},
     {AgentSession{.id = S, .status = SessionStatus::idle, .startedAt = 1, .lastActivityAt = 4,
                   .subAgents = {SubAgent{"a1", "Explore", SubAgentPhase::working, 2, 2}}}}},
    {"ToolUseClearsTheQuestion",
     {{act("start", 1, started()), applied},
      {act("w", 2, waiting("Question for you", someQuestion())), applied},
      {act("t", 3, tool("Read", "notes.md")), applied}},
     {AgentSession{.id = S, .status = SessionStatus::working, .startedAt = 1, .lastActivityAt = 3,
                   .lastActivitySummary = "notes.md"}}},
    {"WaitingKeepsItsQuestion",
     {{act("start", 1, started()), applied},
      {act("w", 2, waiting("Question for you", someQuestion())), applied}},
     {AgentSession{.id = S, .status = SessionStatus::waitingForUser, .startedAt = 1, .lastActivityAt = 2,
                   .lastActivitySummary = "Question for you", .question = someQuestion()}}},
    {"WaitingWithoutQuestionClearsIt",
     {{act("start", 1, started()), applied},
      {act("w", 2, waiting("first", someQuestion())), applied},
      {act("w2", 3, waiting(std::nullopt)), applied}},
     {AgentSession{.id = S, .status = SessionStatus::waitingForUser, .startedAt = 1, .lastActivityAt = 3,
                   .lastActivitySummary = "first"}}},
    {"AnswerWhileWaitingResumesWork",
     {{act("start", 1, started()), applied},
      {act("w", 2, waiting("", someQuestion())), applied},
      {act("a", 3, answered), applied}},
     {AgentSession{.id = S, .status = SessionStatus::working, .startedAt = 1, .lastActivityAt = 3}}},
    {"AnswerWhileIdleStaysIdle",
     {{act("start", 1, started()), applied},
      {act("a", 2, answered), applied}},
     {AgentSession{.id = S, .status = SessionStatus::idle, .startedAt = 1, .lastActivityAt = 2}}},
    {"AnsweredAndFinishedKeepsNoQuestionSummary",
     {{act("start", 1, started()), applied},
      {act("t", 2, tool("AskUserQuestion")), applied},
      {act("t#waiting", 2, waiting("Question for you", someQuestion())), applied},
      {act("t#answered", 3, answered), applied},
      {act("d", 4, turnDone), applied}},
     {AgentSession{.id = S, .status = SessionStatus::idle, .startedAt = 1, .lastActivityAt = 4}}},
    // An end that comes while the session waits (its agent quit or was
    // killed at a permission prompt) shows what the session last did: the
    // wait's reason on an ended session would read as a wait still open.
    {"EndedWhileWaitingShowsWhatItDidBefore",
     {{act("start", 1, started()), applied},
      {act("t", 2, tool("Bash", "touch w4-queue-b.txt")), applied},
      {act("w", 3, waiting("Permission needed")), applied},
      {act("end", 4, ended), applied}},
     {AgentSession{.id = S, .status = SessionStatus::ended, .startedAt = 1, .lastActivityAt = 4,
                   .lastActivitySummary = "touch w4-queue-b.txt"}}},
    {"EndedAfterTwoWaitsShowsWhatItDidBeforeTheFirst",
     {{act("start", 1, started()), applied},
      {act("p", 2, prompt("rename the notes")), applied},
      {act("w", 3, waiting("Question for you", someQuestion())), applied},
      {act("w2", 4, waiting("Permission needed")), applied},
      {act("end", 5, ended), applied}},
     {AgentSession{.id = S, .status = SessionStatus::ended, .startedAt = 1, .lastActivityAt = 5,
                   .lastActivitySummary = "rename the notes"}}},
    {"EndedWhileWaitingWithNothingBeforeShowsNoReason",
     {{act("start", 1, started()), applied},
      {act("w", 2, waiting("Permission needed")), applied},
      {act("end", 3, ended), applied}},
     {AgentSession{.id = S, .status = SessionStatus::ended, .startedAt = 1, .lastActivityAt = 3}}},
    {"EndedAfterWorkKeepsItsSummary",
     {{act("start", 1, started()), applied},
      {act("w", 2, waiting("Permission needed")), applied},
      {act("t", 3, tool("Bash", "npm test")), applied},
      {act("end", 4, ended), applied}},
     {AgentSession{.id = S, .status = SessionStatus::ended, .startedAt = 1, .lastActivityAt = 4,
                   .lastActivitySummary = "npm test"}}},
    {"TheActivityAfterTheAnswerGivesTheSummary",
     {{act("start", 1, started()), applied},
      {act("w", 2, waiting("Plan ready for review", someQuestion())), applied},
      {act("a", 3, answered), applied},
      {act("t", 4, tool("Bash", "npm test")), applied},
      {act("d", 5, turnDone), applied}},
     {AgentSession{.id = S, .status = SessionStatus::idle, .startedAt = 1, .lastActivityAt = 5,
                   .lastActivitySummary = "npm test", .lastActivityKind = std::nullopt}}},
    {"AnAnswerAfterTheWaitEndedKeepsTheSummary",
     {{act("start", 1, started()), applied},
      {act("w", 2, waiting("Question for you", someQuestion())), applied},
      {act("t", 3, tool("Read", "notes.md")), applied},
      {act("a", 4, answered), applied}},
     {AgentSession{.id = S, .status = SessionStatus::working, .startedAt = 1, .lastActivityAt = 4,
                   .lastActivitySummary = "notes.md"}}},
    {"SummariesOfPromptsToolsAndTurns",
     {{act("start", 1, started()), applied},
      {act("t", 2, tool("Glob")), applied},
      {act("p", 3, prompt("")), applied},
      {act("d", 4, turnDone), applied}},
     {AgentSession{.id = S, .status = SessionStatus::idle, .startedAt = 1, .lastActivityAt = 4,
                   .lastActivitySummary = "Glob"}}},
    {"MilestoneKindWinsWhenItComesFirst",
     {{act("start", 1, started()), applied},
      {act("t#codePushed", 2, pushed), applied},
      {act("t", 2, tool("Bash", "git push")), applied}},
     {AgentSession{.id = S, .status = SessionStatus::working, .startedAt = 1, .lastActivityAt = 2,
                   .lastActivitySummary = "git push", .lastActivityKind = ActivityKind::push}}},
    {"MilestoneKindWinsWhenItComesSecond",
     {{act("start", 1, started()), applied},
      {act("t", 2, tool("Bash", "git push")), applied},
      {act("t#codePushed", 2, pushed), applied},
      {act("p", 2, prompt("next")), applied}},
     {AgentSession{.id = S, .status = SessionStatus::working, .startedAt = 1, .lastActivityAt = 2,
                   .lastActivitySummary = "next", .lastActivityKind = ActivityKind::push}}},
    {"AnotherMilestoneOfTheSameMomentReplacesIt",
     {{act("start", 1, started()), applied},
      {act("t#codePushed", 2, pushed), applied},
      {act("t#pullRequestOpened", 2, events::PullRequestOpened{}), applied}},
     {AgentSession{.id = S, .status = SessionStatus::working, .startedAt = 1, .lastActivityAt = 2,
                   .lastActivityKind = ActivityKind::pullRequest}}},
    {"ALaterActivityReplacesTheMilestoneKind",
     {{act("start", 1, started()), applied},
      {act("t#codePushed", 2, pushed), applied},
      {act("d", 3, turnDone), applied}},
     {AgentSession{.id = S, .status = SessionStatus::idle, .startedAt = 1, .lastActivityAt = 3}}},
    {"ResearchIsNoMilestoneKind",
     {{act("start", 1, started()), applied},
      {act("t#researchPerformed", 2, events::ResearchPerformed{}), applied},
      {act("e", 2, tool("Edit", "a.txt")), applied}},
     {AgentSession{.id = S, .status = SessionStatus::working, .startedAt = 1, .lastActivityAt = 2,
                   .lastActivitySummary = "a.txt", .lastActivityKind = ActivityKind::edit}}},
    {"SubAgentsBeforeTheStartAreHeldForIt",
     {{act("x", 1, subAgent("a1", "Explore", SubAgentPhase::working)), ignored(Reason::unknownSession)},
      {act("x", 1, subAgent("a1", "Explore", SubAgentPhase::working)), ignored(Reason::unknownSession)},
      {act("y", 3, subAgent("a1", std::nullopt, SubAgentPhase::replied)), ignored(Reason::unknownSession)},
      {act("start", 2, started()), applied}},
     {AgentSession{.id = S, .status = SessionStatus::idle, .startedAt = 2, .lastActivityAt = 2,
                   .subAgents = {SubAgent{"a1", "Explore", SubAgentPhase::replied, 1, 3}}}}},
    {"SubAgentUpdatesMergeByIdWithoutTouchingTheSession",
     {{act("start", 10, started()), applied},
      {act("u1", 12, subAgent("a1", std::nullopt, SubAgentPhase::working)), applied},
      {act("u1", 12, subAgent("a1", std::nullopt, SubAgentPhase::working)), ignored(Reason::duplicate)},
      {act("other", 12, subAgent("a1", std::nullopt, SubAgentPhase::working)), ignored(Reason::duplicate)},
      {act("later", 14, subAgent("a1", std::nullopt, SubAgentPhase::working)), applied},
      {act("old", 13, subAgent("a1", std::nullopt, SubAgentPhase::finished)), ignored(Reason::stale)},
      {act("old", 13, subAgent("a1", "Tests", SubAgentPhase::finished)), applied},
      {act("old", 13, subAgent("a1", "Tests", SubAgentPhase::finished)), ignored(Reason::stale)},
      {act("label", 11, subAgent("a1", "Tests", SubAgentPhase::finished)), applied},
      {act("u2", 5, subAgent("b2", "Docs", SubAgentPhase::replied)), applied},
      {act("done", 20, subAgent("a1", std::nullopt, SubAgentPhase::finished)), applied}},
     {AgentSession{.id = S, .status = SessionStatus::idle, .startedAt = 10, .lastActivityAt = 10,
                   .subAgents = {SubAgent{"a1", "Tests", SubAgentPhase::finished, 11, 20},
                                 SubAgent{"b2", "Docs", SubAgentPhase::replied, 5, 5}}}}},
    {"SubAgentsOfAnEndedSessionStillMerge",
     {{act("start", 1, started()), applied},
      {act("end", 2, ended), applied},
      {act("u", 3, subAgent("a1", std::nullopt, SubAgentPhase::finished)), applied},
      {act("p", 3, prompt("x")), ignored(Reason::sessionEnded)}},
     {AgentSession{.id = S, .status = SessionStatus::ended, .startedAt = 1, .lastActivityAt = 2,
                   .subAgents = {SubAgent{"a1", std::nullopt, SubAgentPhase::finished, 3, 3}}}}},
    {"SessionsNewestFirstThenById",
     {{act("s", 5, started(), "codex:b"), applied},
      {act("s", 9, started(), "codex:c"), applied},
      {act("s", 9, started(), "codex:a"), applied}},
     {AgentSession{.id = "codex:a", .status = SessionStatus::idle, .startedAt = 9, .lastActivityAt = 9},
      AgentSession{.id = "codex:c", .status = SessionStatus::idle, .startedAt = 9, .lastActivityAt = 9},
      AgentSession{.id = "codex:b", .status = SessionStatus::idle, .startedAt = 5, .lastActivityAt = 5}}},
    {"NonFiniteTimesAreStale",
     {{act("nan", std::nan(""), started()), ignored(Reason::stale)},
      {act("start", 1, started()), applied},
      {act("inf", std::numeric_limits<double>::infinity(), prompt("x")), ignored(Reason::stale)},
      {act("minf", -std::numeric_limits<double>::infinity(), prompt("x")), ignored(Reason::stale)},
      {act("u", std::nan(""), subAgent("a1", std::nullopt, SubAgentPhase::working)), ignored(Reason::stale)},
      {act("p", 2, prompt("y")), applied}},
     {AgentSession{.id = S, .status = SessionStatus::working, .startedAt = 1, .lastActivityAt = 2,
                   .lastActivitySummary = "y"}}},
};

// Names each test after its case instead of its index, so adding a case in the middle does not
// rename the others.
INSTANTIATE_TEST_SUITE_P(Table, RegistryFold, ::testing::ValuesIn(foldCases),
                         [](const auto& info) { return info.param.name; });

// ---- Queries and whole-registry behaviour ----

TEST(SessionRegistry, IgnoredActivitiesLeaveTheRegistryEqual) {
  SessionRegistry registry;
  (void)registry.apply(act("start", 1, started()));
  (void)registry.apply(act("end", 3, ended));
  // A full copy, taken after the end, to compare with after each ignored activity.
  const SessionRegistry before = registry;
  // In this order the four are stale, a duplicate, too late for an ended session, and meant for an
  // unknown session.
  for (const auto& activity : {act("x", 1, tool("Bash")), act("end", 3, ended), act("p", 4, prompt("x")),
                               act("t", 2, tool("Bash"), "codex:other")}) {
    EXPECT_FALSE(isApplied(registry.apply(activity))) << activity.id;
    // Sub-agent updates for an unknown session are left out on purpose: they are ignored as well,
    // but the registry holds them and so changes.
    EXPECT_EQ(registry, before) << activity.id;
  }
}

TEST(SessionRegistry, OrphansAreNotSessionsUntilTheStart) {
  SessionRegistry registry;
  EXPECT_TRUE(registry.isEmpty());
  (void)registry.apply(act("u", 1, subAgent("a1", std::nullopt, SubAgentPhase::working)));
  // The update was held and not applied, so there is still no session to list or look up.
  EXPECT_TRUE(registry.isEmpty());
  EXPECT_TRUE(registry.sessions().empty());
  EXPECT_EQ(registry.session(S), std::nullopt);
  // Equality does cover held sub-agents, although isEmpty does not count them.
  EXPECT_NE(registry, SessionRegistry());
  (void)registry.apply(act("start", 2, started()));
  EXPECT_FALSE(registry.isEmpty());
  const Json written = json::encode(registry);
  // The start moves the held sub-agents into the session and does not copy them: the orphan object
  // is empty again and the session has its one sub-agent.
  EXPECT_EQ(written.at("orphanSubAgents"), Json::object());
  ASSERT_TRUE(registry.session(S));
  EXPECT_EQ(registry.session(S)->subAgents.size(), 1u);
}

// Leaves four sessions: codex:one idle, codex:two ended, claude-code:s1 working and pi:x ended.
// The update for codex:later is held without a session. The tests below count on exactly these
// states, so a change here has to be carried over to them.
SessionRegistry threeAgents() {
  SessionRegistry registry;
  (void)registry.apply(act("s", 1, started(std::nullopt, std::nullopt, AgentKind::codex), "codex:one"));
  (void)registry.apply(act("s", 2, started(std::nullopt, std::nullopt, AgentKind::codex), "codex:two"));
  (void)registry.apply(act("e", 3, ended, "codex:two"));
  (void)registry.apply(act("s", 1, started()));
  (void)registry.apply(act("p", 2, prompt("go")));
  (void)registry.apply(act("s", 1, started(std::nullopt, std::nullopt, AgentKind::pi), "pi:x"));
  (void)registry.apply(act("e", 2, ended, "pi:x"));
  (void)registry.apply(act("u", 1, subAgent("a", std::nullopt, SubAgentPhase::working), "codex:later"));
  return registry;
}

TEST(SessionRegistry, FindsEachSessionAsStoredAndNoOrphan) {
  const SessionRegistry registry = threeAgents();
  for (const AgentSession& session : registry.sessions()) {
    // Gives a pointer into the registry, or null for an unknown id, where session() gives an
    // optional.
    const AgentSession* found = registry.find(session.id);
    ASSERT_NE(found, nullptr) << session.id;
    EXPECT_EQ(*found, session);
    EXPECT_EQ(found, registry.find(session.id));  // the stored one, not a copy
  }
  EXPECT_EQ(registry.find("codex:later"), nullptr);  // sub-agents held for a start
  EXPECT_EQ(registry.find("codex:none"), nullptr);
}

TEST(SessionRegistry, CountsSessionsByStatus) {
  const SessionRegistry registry = threeAgents();
  // The two are codex:two and pi:x. The sub-agent held for codex:later adds to none of the counts.
  EXPECT_EQ(registry.count(SessionStatus::ended), 2u);
  EXPECT_EQ(registry.count(SessionStatus::working), 1u);
  EXPECT_EQ(registry.count(SessionStatus::idle), 1u);
  EXPECT_EQ(registry.count(SessionStatus::waitingForUser), 0u);
}

TEST(SessionRegistry, RemovesTheSessionsOfOneAgentOnly) {
  SessionRegistry registry = threeAgents();
  // The session the registry went to last is among the removed ones.
  ASSERT_EQ(registry.apply(act("p", 2, prompt("go"), "codex:one")), applied);
  // Goes by the agent kind of the stored sessions, so both codex sessions go, whether idle or
  // ended.
  registry.removeSessions(AgentKind::codex);
  std::vector<std::string> ids;
  for (const auto& session : registry.sessions()) ids.push_back(session.id);
  // Both sessions were last active at 2, so the order comes from their ids.
  EXPECT_EQ(ids, (std::vector<std::string>{S, "pi:x"}));
  // Held sub-agents stay, and a removed session starts afresh.
  EXPECT_TRUE(json::encode(registry).at("orphanSubAgents").contains("codex:later"));
  // No trace of the removed session is left, so a prompt is refused as unknown and not as stale or
  // ended.
  EXPECT_EQ(registry.apply(act("p", 9, prompt("x"), "codex:one")), ignored(Reason::unknownSession));
  // Time 0 is older than the prompt at 2 that codex:one had before. It is accepted because the
  // newest time went away with the session.
  EXPECT_EQ(registry.apply(act("s", 0, started(std::nullopt, std::nullopt, AgentKind::codex), "codex:one")), applied);
}

// ---- JSON ----

TEST(SessionRegistryJson, WritesSortedIdsAndReadsBackEqual) {
  // The activity zz is applied before aa at the same moment, so finding aa first in the text
  // proves sorting and not arrival order. The start is missing from the ids because the later time
  // 2 began a new list.
  SessionRegistry registry;
  (void)registry.apply(act("start", 1, started("/w", "T")));
  (void)registry.apply(act("zz", 2, tool("Bash", "ls")));
  (void)registry.apply(act("aa", 2, waiting("Question for you", someQuestion())));
  (void)registry.apply(act("u", 1, subAgent("a1", "Plan", SubAgentPhase::replied), "pi:p"));
  const std::string written = json::write(json::encode(registry));
  // Compares the exact text, with keys in alphabetical order. Absent values such as the activity
  // kind get no key, while an empty list of sub-agents is written. The summary from before the
  // wait, "ls", is stored next to the session, since an end that comes after reading back still
  // needs it.
  EXPECT_EQ(written,
            "{\"entries\":{\"claude-code:s1\":{\"newestActivityIDs\":[\"claude-code:s1:aa\",\"claude-code:s1:zz\"],"
            "\"session\":{\"id\":\"claude-code:s1\",\"kind\":\"claudeCode\",\"lastActivityAt\":2,"
            "\"lastActivitySummary\":\"Question for you\","
            "\"question\":" + json::write(json::encode(someQuestion())) + ","
            "\"startedAt\":1,\"status\":\"waitingForUser\",\"subAgents\":[],\"title\":\"T\","
            "\"workingDirectory\":\"/w\"},\"summaryBeforeWait\":\"ls\"}},"
            "\"orphanSubAgents\":{\"pi:p\":[{\"id\":\"a1\",\"label\":\"Plan\",\"lastActivityAt\":1,"
            "\"phase\":\"replied\",\"startedAt\":1}]}}");
  // Goes through the written text and not the JSON value in memory, so numbers and strings pass
  // through the writer and the parser too.
  const auto read = json::decode<SessionRegistry>(*json::parse(written));
  ASSERT_TRUE(read) << read.error().description;
  EXPECT_EQ(*read, registry);
  // The ids read back still recognise repeats.
  SessionRegistry copy = *read;
  EXPECT_EQ(copy.apply(act("zz", 2, tool("Bash", "ls"))), ignored(Reason::duplicate));
}

TEST(SessionRegistryJson, EmptyRegistry) {
  // Both keys are written even when there is nothing in them, because decoding refuses a registry
  // that lacks either.
  EXPECT_EQ(json::write(json::encode(SessionRegistry())), "{\"entries\":{},\"orphanSubAgents\":{}}");
}

struct BadRegistryCase {
  // Shown when a case fails; unlike the names in the fold table it does not become part of the
  // test's name.
  const char* name;
  const char* text;
};

class SessionRegistryJsonRefuses : public ::testing::TestWithParam<BadRegistryCase> {};

TEST_P(SessionRegistryJsonRefuses, MalformedRegistries) {
  const auto parsed = json::parse(GetParam().text);
  // The text has to be valid JSON, so that the refusal below comes from decoding and not from a
  // syntax error.
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(json::decode<SessionRegistry>(*parsed)) << GetParam().name;
}

// A macro, because only string literals can be joined by writing them side by side. The session in
// it is complete, so the cases that use it fail for their one flaw and not for a missing field. It
// is undefined after the table to keep it out of other test files in the same batch.
#define SESSION_A "{\"id\":\"codex:a\",\"kind\":\"codex\",\"status\":\"idle\",\"startedAt\":1,\"lastActivityAt\":1,\"subAgents\":[]}"
// The case keyIsNotTheSessionID files the session codex:a under codex:b, which would leave two ids
// for one session. In badOrphan the phase "done" is not a known phase, and that one sub-agent is
// enough to refuse the whole registry.
INSTANTIATE_TEST_SUITE_P(Table, SessionRegistryJsonRefuses, ::testing::ValuesIn(std::vector<BadRegistryCase>{
    BadRegistryCase{"notAnObject", "[]"},
    BadRegistryCase{"noEntries", "{\"orphanSubAgents\":{}}"},
    BadRegistryCase{"noOrphans", "{\"entries\":{}}"},
    BadRegistryCase{"entriesNotAnObject", "{\"entries\":[],\"orphanSubAgents\":{}}"},
    BadRegistryCase{"noSession", "{\"entries\":{\"codex:a\":{\"newestActivityIDs\":[]}},\"orphanSubAgents\":{}}"},
    BadRegistryCase{"noIDs", "{\"entries\":{\"codex:a\":{\"session\":" SESSION_A "}},\"orphanSubAgents\":{}}"},
    BadRegistryCase{"idsNotStrings", "{\"entries\":{\"codex:a\":{\"session\":" SESSION_A ",\"newestActivityIDs\":[1]}},\"orphanSubAgents\":{}}"},
    BadRegistryCase{"keyIsNotTheSessionID", "{\"entries\":{\"codex:b\":{\"session\":" SESSION_A ",\"newestActivityIDs\":[\"x\"]}},\"orphanSubAgents\":{}}"},
    BadRegistryCase{"badOrphan", "{\"entries\":{},\"orphanSubAgents\":{\"codex:a\":[{\"id\":\"a1\",\"phase\":\"done\",\"startedAt\":1,\"lastActivityAt\":1}]}}"}}));
#undef SESSION_A

// The raw value of a reason is its name as text, which the printer at the top puts into failure
// messages.
TEST(SessionRegistryOutcome, HelpersTellAppliedFromIgnored) {
  EXPECT_TRUE(isApplied(applied));
  EXPECT_EQ(ignoredReason(applied), std::nullopt);
  EXPECT_FALSE(isApplied(ignored(Reason::stale)));
  EXPECT_EQ(ignoredReason(ignored(Reason::sessionEnded)), Reason::sessionEnded);
  EXPECT_EQ(rawValue(Reason::unknownSession), "unknownSession");
}

}  // namespace registryTests
}  // namespace
}  // namespace vessamire
