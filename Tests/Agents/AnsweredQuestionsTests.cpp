/*
 * Plays recorded answers against times the tests pass in, so no test has to sleep. An answer goes
 * in through answered or answeredElsewhere, then presenting is called with a session list and a
 * time, and the question is expected to be still shown, hidden, or shown again with a report that
 * the agent still asks. With the standard timing those changes fall 0.7 and 6 after the answer.
 * presenting also drops records that have served their purpose, so its result depends on the calls
 * before it, and isEmpty and nextChange are checked along with what is shown.
 */
#include <gtest/gtest.h>

#include "Agents/AnsweredQuestions.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace answeredQuestionsTests {

constexpr Time T = 1000;

// Dereferences the result of make without a check, so the arguments have to form a question that
// make accepts.
AgentQuestion question(const std::string& text) {
  return *AgentQuestion::make(AgentQuestion::Kind::question, {AgentQuestion::Part{std::nullopt, text, {}, false, true}});
}

AgentSession waiting(const std::string& id, Time lastActivityAt, const std::string& text) {
  AgentSession session;
  session.id = id;
  session.kind = AgentKind::claudeCode;
  session.workingDirectory = "/work/" + id;
  session.status = SessionStatus::waitingForUser;
  session.startedAt = 10;
  session.lastActivityAt = lastActivityAt;
  session.lastActivitySummary = "Asks: " + text;
  session.question = question(text);
  return session;
}

AgentSession withStatus(AgentSession session, SessionStatus status, Time lastActivityAt,
                        std::optional<std::string> summary) {
  session.status = status;
  session.lastActivityAt = lastActivityAt;
  session.lastActivitySummary = std::move(summary);
  if (status != SessionStatus::waitingForUser) session.question.reset();
  return session;
}

// The form in which presenting is expected to show a session while its answer awaits a reaction:
// working and without a question, but with the activity time and summary of the asking kept.
AgentSession dismissedFrom(AgentSession session) {
  session.status = SessionStatus::working;
  session.question.reset();
  return session;
}

TEST(AnsweredQuestions, RecordsOnlyAnswersToWaitingSessions) {
  AnsweredQuestions answers;
  EXPECT_TRUE(answers.isEmpty());
  // Without a waiting question there is nothing to hide later, so neither way of recording may
  // leave a trace: the object stays equal to a fresh one and announces no change.
  for (SessionStatus status : {SessionStatus::working, SessionStatus::idle, SessionStatus::ended}) {
    answers.answered(withStatus(waiting("a", T, "q"), status, T, "busy"), T);
    answers.answeredElsewhere(withStatus(waiting("a", T, "q"), status, T, "busy"), T);
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(answers, AnsweredQuestions());
    EXPECT_EQ(answers.nextChange(T), std::nullopt);
  }
  answers.answered(waiting("a", T, "q"), T);
  EXPECT_FALSE(answers.isEmpty());
  EXPECT_NE(answers, AnsweredQuestions());
  EXPECT_EQ(answers.timing(), AnsweredQuestions::Timing::standard);
}

struct Step {
  Time now;
  std::optional<AgentSession> current;  // none: the asked session, unchanged
  AgentSession shown;
  bool dismissed;
  bool stillAsking;
  bool remembered;  // an answer is still recorded afterwards
};

// Works on a copy of the answers, so the caller's object is not advanced. The steps share that
// copy and must be in order of time, because presenting forgets records. A failed ASSERT returns
// from walk, not from the test that called it.
void walk(AnsweredQuestions answers, const AgentSession& asked, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    const AgentSession current = step.current.value_or(asked);
    const auto presentation = answers.presenting({current}, {}, step.now);
    SCOPED_TRACE(::testing::Message() << "at T + " << step.now - T);
    ASSERT_EQ(presentation.sessions.size(), 1u);
    EXPECT_EQ(presentation.sessions[0], step.shown);
    EXPECT_EQ(presentation.dismissed, step.dismissed ? std::set<std::string>{asked.id} : std::set<std::string>{});
    EXPECT_EQ(presentation.stillAsking,
              step.stillAsking ? std::set<std::string>{asked.id} : std::set<std::string>{});
    EXPECT_EQ(!answers.isEmpty(), step.remembered);
  }
}

// Both bounds belong to the later period: at T + 0.7 the question is already hidden, and at T + 6
// it is back with the id in stillAsking. That report ends the record, so at T + 6.5 the same
// session is shown as an ordinary waiting one.
TEST(AnsweredQuestions, AcknowledgesThenAwaitsThenReportsStillAsking) {
  const AgentSession asked = waiting("claude-code:a", T - 30, "Which branch?");
  AnsweredQuestions answers;
  answers.answered(asked, T);
  walk(answers, asked,
       {
           {T + 0.5, std::nullopt, asked, false, false, true},
           {T + 0.7, std::nullopt, dismissedFrom(asked), true, false, true},
           {T + 1, std::nullopt, dismissedFrom(asked), true, false, true},
           {T + 5.999, std::nullopt, dismissedFrom(asked), true, false, true},
           {T + 6, std::nullopt, asked, false, true, false},
           {T + 6.5, std::nullopt, asked, false, false, false},
       });
}

TEST(AnsweredQuestions, ReportsStillAskingOnlyOnce) {
  const AgentSession asked = waiting("claude-code:a", T - 30, "Which branch?");
  AnsweredQuestions answers;
  answers.answered(asked, T);
  EXPECT_EQ(answers.presenting({asked}, {}, T + 6).stillAsking, std::set<std::string>{asked.id});
  const auto again = answers.presenting({asked}, {}, T + 6.5);
  EXPECT_EQ(again, (AnsweredQuestions::Presentation{{asked}, {}, {}}));
  EXPECT_EQ(answers.nextChange(T + 6.5), std::nullopt);
}

TEST(AnsweredQuestions, ForgetsTheAnswerWhenTheAgentAsksAnew) {
  const AgentSession asked = waiting("codex:b", T - 5, "Deploy?");
  // Same id and still waiting, but with later activity and another question. The old answer would
  // hide the session until T + 6, so its record has to give way at once or the new question would
  // go unseen.
  const AgentSession asksAgain = waiting("codex:b", T + 2, "Which region?");
  AnsweredQuestions answers;
  answers.answered(asked, T);
  walk(answers, asked,
       {
           {T + 1, std::nullopt, dismissedFrom(asked), true, false, true},
           {T + 2, asksAgain, asksAgain, false, false, false},
           {T + 3, asksAgain, asksAgain, false, false, false},
       });
}

// The question is hidden from T itself, where answered would keep it on view until T + 0.7.
TEST(AnsweredQuestions, AnswerGivenElsewhereSkipsTheAcknowledgement) {
  const AgentSession asked = waiting("codex:b", T - 5, "Deploy?");
  AnsweredQuestions answers;
  answers.answeredElsewhere(asked, T);
  walk(answers, asked, {{T - 0.1, std::nullopt, asked, false, false, true},
                        {T, std::nullopt, dismissedFrom(asked), true, false, true}});
}

TEST(AnsweredQuestions, SessionThatMovedOnShowsTheOldQuestionUntilAcknowledged) {
  const AgentSession asked = waiting("claude-code:a", T - 30, "Which branch?");
  for (SessionStatus status : {SessionStatus::working, SessionStatus::idle}) {
    const AgentSession movedOn = withStatus(asked, status, T + 0.2, "Edit main.cpp");
    // The current session with the status, question, activity time and summary of the asking put
    // back, which is what stays on view until T + 0.7.
    AgentSession acknowledged = movedOn;
    acknowledged.status = SessionStatus::waitingForUser;
    acknowledged.question = asked.question;
    acknowledged.lastActivityAt = asked.lastActivityAt;
    acknowledged.lastActivitySummary = asked.lastActivitySummary;
    AnsweredQuestions answers;
    answers.answered(asked, T);
    // At T + 0.7 the session is shown as it is and dismissed stays empty, since the agent has
    // already moved on. Nothing is left to wait for, so the record goes then and not at T + 6.
    walk(answers, asked, {{T + 0.3, movedOn, acknowledged, false, false, true},
                          {T + 0.7, movedOn, movedOn, false, false, false}});
  }
}

TEST(AnsweredQuestions, AcknowledgedCopyKeepsTheCurrentFieldsOtherThanTheQuestion) {
  const AgentSession asked = waiting("claude-code:a", T - 30, "Which branch?");
  // Differs from asked both in fields the shown copy must restore and in fields it must take from
  // the current session, so a mix-up either way fails.
  AgentSession current = withStatus(asked, SessionStatus::working, T + 0.1, std::nullopt);
  current.title = "renamed";
  current.lastActivityKind = ActivityKind::edit;
  current.subAgents = {SubAgent{"s1", "Explore", SubAgent::Phase::working, T, T}};
  AnsweredQuestions answers;
  answers.answered(asked, T);
  const auto shown = answers.presenting({current}, {}, T + 0.2).sessions.at(0);
  EXPECT_EQ(shown.title, "renamed");
  EXPECT_EQ(shown.lastActivityKind, ActivityKind::edit);
  EXPECT_EQ(shown.subAgents, current.subAgents);
  EXPECT_EQ(shown.status, SessionStatus::waitingForUser);
  EXPECT_EQ(shown.question, asked.question);
  EXPECT_EQ(shown.lastActivityAt, asked.lastActivityAt);
  EXPECT_EQ(shown.lastActivitySummary, asked.lastActivitySummary);
}

TEST(AnsweredQuestions, HeldAndEndedSessionsAreUnchangedAndForgotten) {
  const AgentSession asked = waiting("claude-code:a", T - 30, "Which branch?");
  const AgentSession ended = withStatus(asked, SessionStatus::ended, T + 0.1, std::nullopt);
  // One time in each period: acknowledging, hidden, and past T + 6. Even the last gives no
  // stillAsking, so being held or ended outranks the clock.
  for (Time now : {T + 0.1, T + 1.0, T + 10.0}) {
    AnsweredQuestions held;
    held.answered(asked, T);
    EXPECT_EQ(held.presenting({asked}, {asked.id}, now), (AnsweredQuestions::Presentation{{asked}, {}, {}}));
    EXPECT_TRUE(held.isEmpty());

    AnsweredQuestions gone;
    gone.answered(asked, T);
    EXPECT_EQ(gone.presenting({ended}, {}, now), (AnsweredQuestions::Presentation{{ended}, {}, {}}));
    EXPECT_TRUE(gone.isEmpty());
  }
}

TEST(AnsweredQuestions, KeepsOrderAndPrunesSessionsMissingFromTheList) {
  const AgentSession a = waiting("claude-code:a", T - 30, "A?");
  const AgentSession b = waiting("codex:b", T - 20, "B?");
  const AgentSession c = waiting("pi:c", T - 10, "C?");
  AnsweredQuestions answers;
  answers.answered(a, T);
  answers.answered(b, T);
  // c was not answered and passes through unchanged. a is not in the list, so its record is
  // dropped although its hidden period still runs.
  const auto presentation = answers.presenting({c, b}, {}, T + 1);
  EXPECT_EQ(presentation.sessions, (std::vector<AgentSession>{c, dismissedFrom(b)}));
  EXPECT_EQ(presentation.dismissed, std::set<std::string>{b.id});
  // a is gone; b is still awaited.
  EXPECT_EQ(answers.presenting({a}, {}, T + 1), (AnsweredQuestions::Presentation{{a}, {}, {}}));
  EXPECT_TRUE(answers.isEmpty());
  EXPECT_EQ(answers.nextChange(T + 1), std::nullopt);
}

TEST(AnsweredQuestions, EmptyListForgetsEverything) {
  AnsweredQuestions answers;
  answers.answered(waiting("claude-code:a", T, "A?"), T);
  EXPECT_EQ(answers.presenting({}, {}, T), AnsweredQuestions::Presentation{});
  EXPECT_TRUE(answers.isEmpty());
}

TEST(AnsweredQuestions, LaterAnswerReplacesTheEarlierOne) {
  const AgentSession asked = waiting("claude-code:a", T - 30, "Which branch?");
  AnsweredQuestions answers;
  answers.answered(asked, T);
  // At T + 7 the first answer alone would be past T + 6 and reported in stillAsking. The second
  // restarts the count at T + 5, so the session is still hidden and the next change falls at T + 5
  // + 6 = T + 11.
  answers.answered(asked, T + 5);
  EXPECT_EQ(answers.presenting({asked}, {}, T + 7).dismissed, std::set<std::string>{asked.id});
  EXPECT_EQ(answers.nextChange(T + 7), T + 11);
}

TEST(AnsweredQuestions, NextChangeIsTheNearestEndOfAPeriod) {
  const AgentSession asked = waiting("claude-code:a", T - 30, "Which branch?");
  AnsweredQuestions answers;
  EXPECT_EQ(answers.nextChange(T), std::nullopt);
  answers.answered(asked, T);
  // An end equal to the given time does not count: from T + 0.7 the result is T + 6. With both
  // ends past, as at T + 9, the last one is still named, as presenting has not yet dropped the
  // record.
  const std::pair<Time, Time> cases[] = {
      {T - 1, T + 0.7}, {T + 0.1, T + 0.7}, {T + 0.7, T + 6}, {T + 1, T + 6}, {T + 9, T + 6},
  };
  for (const auto& [after, expected] : cases) EXPECT_EQ(answers.nextChange(after), expected) << after - T;

  // This answer hides its question at T + 2, ahead of the first one's T + 6, so T + 2 is named
  // from T + 1. From T + 2 on, T + 6 is nearest again.
  answers.answeredElsewhere(waiting("codex:b", T, "B?"), T + 2);
  EXPECT_EQ(answers.nextChange(T + 0.1), T + 0.7);
  EXPECT_EQ(answers.nextChange(T + 1), T + 2);
  EXPECT_EQ(answers.nextChange(T + 2), T + 6);
}

TEST(AnsweredQuestions, CustomTimingIsUsed) {
  const AgentSession asked = waiting("claude-code:a", T - 30, "Which branch?");
  // Both periods count from the answer: the question is hidden at T + 2 and back at T + 3, not at
  // T + 2 + 3.
  AnsweredQuestions answers(AnsweredQuestions::Timing{2, 3});
  answers.answered(asked, T);
  EXPECT_EQ(answers.nextChange(T), T + 2);
  EXPECT_EQ(answers.presenting({asked}, {}, T + 1.9).sessions.at(0), asked);
  EXPECT_EQ(answers.presenting({asked}, {}, T + 2).dismissed, std::set<std::string>{asked.id});
  EXPECT_EQ(answers.presenting({asked}, {}, T + 3).stillAsking, std::set<std::string>{asked.id});
}

TEST(AnsweredQuestions, ChangesExactlyAtTheTimesNextChangeGives) {
  // At this time, (at + 0.7) - at rounds below 0.7: measuring the patience
  // as a difference would keep the answer awaited at the very moment
  // nextChange names, and a host redrawing then would see nothing change.
  const Time at = 134364244.11240122;
  const AgentSession asked = waiting("claude-code:a", at - 3, "Which branch?");
  AnsweredQuestions answers(AnsweredQuestions::Timing{0.2, 0.7});
  answers.answered(asked, at);
  const Time acknowledged = *answers.nextChange(at);
  EXPECT_EQ(answers.presenting({asked}, {}, acknowledged).dismissed, std::set<std::string>{asked.id});
  const Time patienceOver = *answers.nextChange(acknowledged);
  // Proves that this time still shows the rounding: near 1.3e8 neighbouring doubles lie about 3e-8
  // apart, and here the difference comes out just under 0.7. With a time where it did not, the
  // check below would pass for either way of measuring.
  ASSERT_LT(patienceOver - at, 0.7);
  EXPECT_EQ(answers.presenting({asked}, {}, patienceOver).stillAsking, std::set<std::string>{asked.id});
}

}  // namespace answeredQuestionsTests
}  // namespace
}  // namespace vessamire
