// Answering a session's question from lumbra-watch, into agents' panes of a
// private tmux server (what the agent receives is recorded byte for byte)
// and into a pane of the fake Herdr.
#include <gtest/gtest.h>

#include "AgentPanes.h"
#include "SessionReply.h"

namespace vessamire::watch {

// Readable failures.
void PrintTo(const ReplyOutcome& outcome, std::ostream* out) {
  // The name is picked by the enum's numeric value, so this list has to follow the declaration
  // order of ReplyOutcome::Result. A new enumerator needs an entry here, or the index runs past
  // the end.
  constexpr const char* results[] = {"delivered", "refused", "failed"};
  *out << results[static_cast<int>(outcome.result)] << " \"" << outcome.line << "\"";
  // An outcome built by refusal() has no receipt, so nothing follows its line; a receipt without a
  // destination prints "-" in that place.
  if (outcome.receipt) {
    *out << " receipt(" << (std::holds_alternative<AnswerReceipt::Sent>(outcome.receipt->outcome) ? "sent" : "failed")
         << " to " << outcome.receipt->destination.value_or("-") << " at " << outcome.receipt->at << ")";
  }
}

namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace sessionReplyTests {

using testing::AgentPanes;
using testing::asking;
using testing::choices;
using testing::contents;
using testing::eventually;
using testing::HerdrAgentPane;
using Result = ReplyOutcome::Result;

// A plan approval: keys cannot answer it, so digits pass through.
AgentQuestion planApproval() {
  AgentQuestion::Part part;
  // No options are set on the part. The tests below expect option 1 to go through as a bare "1"
  // and a typed text to be refused.
  part.text = "Ship it?";
  return AgentQuestion{AgentQuestion::Kind::plan, {part}};
}

// The missing receipt is part of the check: outcomes are compared whole, so a refusal that came
// with a receipt would fail.
ReplyOutcome refusal(std::string line) { return ReplyOutcome{Result::refused, std::move(line), std::nullopt}; }

// Adds to the tmux panes the wait that these tests share: typing can be tested once the agent is
// seen in front of its pane, so they call planInFront before anything that relies on that.
class SessionReplyTmux : public AgentPanes {
 protected:
  // The plan for `session` once its agent shows in front of its pane.
  std::optional<SessionReply::Plan> planInFront(const SessionReply& reply, const AgentSession& session) const {
    // Declared outside the lambda so that the last plan tried is still there when the polling
    // ends.
    std::optional<SessionReply::Plan> plan;
    // An opened pane does not show its agent at once, so the planning is repeated until the route
    // is the tmux pane.
    eventually([&] {
      plan = reply.plan(session, {session});
      return plan->route == AnswerRoute::pane(MultiplexerKind::tmux);
    });
    // When the wait runs out, the last plan still has some other route. Returning nothing lets the
    // caller's ASSERT stop the test with its own message.
    if (plan && plan->route != AnswerRoute::pane(MultiplexerKind::tmux)) return std::nullopt;
    return plan;
  }
};

// One row of the table below. The typed bytes are what this answer adds, not the whole record.
struct Delivery {
  std::string what;
  std::optional<AgentQuestion> question;
  ReplyChoice choice;
  std::string typed;  // the bytes the agent receives
};

TEST_F(SessionReplyTmux, TypesTheOptionsNumberOrTheTextWithEnterIntoTheAgentsPane) {
  const std::string alpha = folder("projects/alpha");
  const std::string record = home + "/agent-read.bin";
  const std::string pane = openPane(alpha, recordingAgent(record));
  ASSERT_FALSE(pane.empty());
  const SessionReply reply(surroundings());
  const auto plan = planInFront(reply, asking("claude-code:alpha", alpha));
  ASSERT_TRUE(plan) << "the agent did not show in front of its pane";
  ASSERT_TRUE(plan->target);
  EXPECT_EQ(plan->target->pane.paneID, pane);

  // A text is announced by the number after the last option: 4 with three options, 3 with two. In
  // the third row the escape is dropped, the line break becomes a space and the blanks at both
  // ends go, which leaves "3first second" and the carriage return of Enter.
  const std::vector<Delivery> deliveries = {
      {"an option: its number, no Enter", choices(3), ReplyChoice::option(2), "2"},
      {"a text: the number after the last option, the text, Enter", choices(3), ReplyChoice::text("yes, go on"),
       "4yes, go on\r"},
      {"a text made typable: line break as a space, escape dropped, ends trimmed", choices(2),
       ReplyChoice::text("  first\nsecond\x1b \t"), "3first second\r"},
      {"a text ending in a semicolon, which tmux would read as a separator", choices(3), ReplyChoice::text("ok;"),
       "4ok;\r"},
      {"a question keys cannot answer: the digit passes through", planApproval(), ReplyChoice::option(1), "1"},
  };
  // Grows with each row, because the agent keeps reading in the same pane and its record is not
  // reset. Each comparison therefore also shows that no earlier answer was typed twice.
  std::string expected;
  for (const Delivery& delivery : deliveries) {
    SCOPED_TRACE(delivery.what);
    // Same id and folder in each row, so the same pane is found again and just the question
    // differs.
    const auto session = asking("claude-code:alpha", alpha, delivery.question);
    const ReplyOutcome outcome = reply.answer(session, {session}, delivery.choice);
    // The receipt is compared too: it carries the session's last activity as the time of the
    // question, which ties the answer to what was asked.
    EXPECT_EQ(outcome, (ReplyOutcome{Result::delivered, "Sent to Claude Code in tmux.",
                                     AnswerReceipt{.outcome = AnswerReceipt::Sent{},
                                                   .isAnswer = true,
                                                   .destination = "tmux",
                                                   .at = now,
                                                   .askedAt = session.lastActivityAt}}));
    expected += delivery.typed;
    // The bytes arrive some time after answer() returns, hence the wait. A mismatch ends the test,
    // since the later rows build on the same expected text and would fail with it.
    ASSERT_TRUE(eventually([&] { return contents(record) == expected; })) << "the agent read " << contents(record);
  }
}

// One row of the table below; the line is the whole sentence the user gets, compared exactly.
struct Refusal {
  std::string what;
  AgentSession session;
  ReplyChoice choice;
  std::string line;
};

TEST_F(SessionReplyTmux, RefusesWithTheLibrarysSentenceAndTypesNothing) {
  const std::string alpha = folder("projects/alpha");
  const std::string beta = folder("projects/beta");
  const std::string gamma = folder("projects/gamma");
  const std::string record = home + "/agent-read.bin";
  const std::string pane = openPane(alpha, recordingAgent(record));
  // With exec the program takes the place of the shell that started it, so no shell stays in front
  // of it in the pane.
  const std::string sleeping = "exec " + (directory / "sleeping/claude") + " 86400";
  ASSERT_FALSE(pane.empty());
  // Two agents opened in the same folder: the folder alone can no longer tell which of them is
  // asking.
  ASSERT_FALSE(openPane(beta, sleeping).empty());
  ASSERT_FALSE(openPane(beta, sleeping).empty());
  const SessionReply reply(surroundings());
  // Without this wait a row meant to be refused for its choice could be refused because the
  // agent's pane was not found yet.
  ASSERT_TRUE(planInFront(reply, asking("claude-code:alpha", alpha))) << "the agent did not show";
  const auto inBeta = asking("claude-code:beta", beta);
  // Waits until both agents are seen; while just one shows, the folder still points to a single
  // pane and the ambiguous row would not hold.
  ASSERT_TRUE(eventually([&] {
    return reply.plan(inBeta, {inBeta}).route == AnswerRoute::unavailableBecause(AnswerUnavailable::ambiguous());
  })) << "the two agents in one folder did not show";

  // A copy that differs in its status alone, so the refusal can come from nothing else.
  auto working = asking("claude-code:alpha", alpha);
  working.status = SessionStatus::working;
  const std::vector<Refusal> refusals = {
      {"not waiting", working, ReplyChoice::option(1), "The agent is not waiting for an answer"},
      {"a blank text", asking("claude-code:alpha", alpha), ReplyChoice::text(" \n\t "), "Nothing to send"},
      {"a text of 1001 bytes", asking("claude-code:alpha", alpha), ReplyChoice::text(std::string(1001, 'a')),
       "Too long to send"},
      {"an option past the last", asking("claude-code:alpha", alpha), ReplyChoice::option(4), "There is no option 4"},
      {"option zero", asking("claude-code:alpha", alpha), ReplyChoice::option(0), "There is no option 0"},
      {"a text where none is taken", asking("claude-code:alpha", alpha, choices(3, false)), ReplyChoice::text("mine"),
       "This question takes no typed answer"},
      {"a text for a plan", asking("claude-code:alpha", alpha, planApproval()), ReplyChoice::text("mine"),
       "This question takes no typed answer"},
      {"two agents in the folder", inBeta, ReplyChoice::option(1),
       "Several agents run in this folder, so Lumbra cannot tell which is asking. Answer in its terminal."},
      {"no agent in the folder", asking("claude-code:gamma", gamma), ReplyChoice::option(1),
       "Lumbra found no terminal for this session. Answer where it runs."},
      {"no folder", asking("claude-code:nowhere", std::nullopt), ReplyChoice::option(1),
       "Lumbra found no terminal for this session. Answer where it runs."},
  };
  for (const Refusal& refused : refusals) {
    SCOPED_TRACE(refused.what);
    // Each call passes the refused session as the one known session, so the ambiguity in beta
    // comes from its two panes and not from a second session.
    EXPECT_EQ(reply.answer(refused.session, {refused.session}, refused.choice), refusal(refused.line));
  }

  // Whatever had been typed would have reached the agent before this.
  typeDirectly(pane, "Z");
  EXPECT_TRUE(eventually([&] { return !contents(record).empty(); }));
  // Compared whole: had option 1 slipped through, the record would read "1Z".
  EXPECT_EQ(contents(record), "Z");
}

TEST_F(SessionReplyTmux, RefusesWhenAShellHasTakenTheFrontOfTheAgent) {
  // The agent (bash named claude, with job control) records what it reads;
  // "~" runs a stand-in shell (cat named sh) in front of it, which records
  // what reaches it instead.
  const std::string alpha = folder("projects/alpha");
  // Separate records show which of the two programs a key reached, whichever is in front.
  const std::string agentRecord = home + "/agent-read.bin";
  const std::string shellRecord = home + "/shell-read.bin";
  const std::string pane = openAgentThatCanBeHidden(alpha, agentRecord, shellRecord);
  ASSERT_FALSE(pane.empty());
  const auto session = asking("claude-code:alpha", alpha);
  const SessionReply reply(surroundings());
  const auto plan = planInFront(reply, session);
  ASSERT_TRUE(plan) << "the agent did not show in front of its pane";

  typeDirectly(pane, "~");
  // The "~" takes effect some time after it is typed. Without this wait the delivery below could
  // still find the agent in front and type into it.
  ASSERT_TRUE(eventually([&] { return foreground(pane) == "sh"; })) << "the shell did not take the front";

  // Planned while the agent was in front: the guard refuses at typing.
  EXPECT_EQ(reply.deliver(*plan, session, {session}, ReplyChoice::option(2)), refusal("Agent is not in front"));
  // Planned now: the route refuses.
  EXPECT_EQ(reply.answer(session, {session}, ReplyChoice::text("go")),
            refusal("Something else is in front of the agent in its terminal. Answer there."));

  typeDirectly(pane, "Z");
  EXPECT_TRUE(eventually([&] { return !contents(shellRecord).empty(); }));
  // The "Z" alone in the shell's record, with nothing in the agent's, shows that neither the "2"
  // nor "go" was typed into either program.
  EXPECT_EQ(contents(shellRecord), "Z");
  EXPECT_EQ(contents(agentRecord), "");
}

TEST_F(SessionReplyTmux, RefusesWhenTheAgentWasRestartedOrItsPaneClosed) {
  const std::string alpha = folder("projects/alpha");
  const std::string record = home + "/agent-read.bin";
  // Kept in a variable because the respawn below has to start the very same command again.
  const std::string command = recordingAgent(record);
  const std::string pane = openPane(alpha, command);
  ASSERT_FALSE(pane.empty());
  const auto session = asking("claude-code:alpha", alpha);
  const SessionReply reply(surroundings());
  const auto plan = planInFront(reply, session);
  ASSERT_TRUE(plan && plan->target) << "the agent did not show in front of its pane";

  // Respawning with -k ends the running agent and starts another in the same pane. The pane's ID
  // stays, so the ID alone cannot tell the old agent from the new one.
  ASSERT_TRUE(server.control({"respawn-pane", "-k", "-t", pane, "-c", alpha, command}).hasValue());
  // The new process ID is what proves the restart was seen; the first two conditions could still
  // be met by the agent that is going away.
  ASSERT_TRUE(eventually([&] {
    const auto fresh = reply.plan(session, {session});
    return fresh.target && fresh.target->isInForeground && fresh.target->agentPID != plan->target->agentPID;
  })) << "the restarted agent did not show";
  // The plan still names the old process, so it is refused although the pane exists and an agent
  // of the same name is in front.
  EXPECT_EQ(reply.deliver(*plan, session, {session}, ReplyChoice::option(1)), refusal("Pane changed"));
  typeDirectly(pane, "Z");
  EXPECT_TRUE(eventually([&] { return !contents(record).empty(); }));
  EXPECT_EQ(contents(record), "Z");

  ASSERT_TRUE(server.control({"kill-pane", "-t", pane}).hasValue());
  // The same old plan gets another reason now, because the pane itself is gone.
  EXPECT_EQ(reply.deliver(*plan, session, {session}, ReplyChoice::option(1)), refusal("Pane not found"));
}

using SessionReplyHerdr = HerdrAgentPane;

TEST_F(SessionReplyHerdr, AnswersThroughHerdrsPaneCommands) {
  const SessionReply reply(surroundings());
  const auto session = asking("claude-code:app", "/work/app");
  EXPECT_EQ(reply.answer(session, {session}, ReplyChoice::option(2)).line, "Sent to Claude Code in herdr.");
  EXPECT_EQ(reply.answer(session, {session}, ReplyChoice::text("hello there")).result, Result::delivered);
  EXPECT_EQ(reply.answer(session, {session}, ReplyChoice::text("-rf")),
            refusal("Herdr cannot type a reply that begins with \"-\""));
  // An option is one key. A text takes three commands: the number after the last option, the text,
  // then Enter. The reply "-rf" leaves no trace here, not even its leading "4", so it is refused
  // before the first command goes out.
  EXPECT_EQ(actions(), (std::vector<std::vector<std::string>>{{"pane", "send-keys", pane, "2"},
                                                               {"pane", "send-keys", pane, "4"},
                                                               {"pane", "send-text", pane, "hello there"},
                                                               {"pane", "send-keys", pane, "Enter"}}));
}

TEST_F(SessionReplyHerdr, ReportsKeysHerdrRefused) {
  // Herdr reports an error for the key press, so the answer fails after an attempt instead of
  // being refused beforehand.
  herdr.answer("pane-send-keys", R"({"error":{"code":"pane_not_found","message":"gone"}})", 1);
  const SessionReply reply(surroundings());
  const auto session = asking("claude-code:app", "/work/app");
  // Unlike a refusal, a failed attempt does carry a receipt, and the reason in it is the one the
  // user's sentence quotes.
  EXPECT_EQ(reply.answer(session, {session}, ReplyChoice::option(1)),
            (ReplyOutcome{Result::failed, "Not sent: herdr refused. Try again, or answer in the terminal.",
                          AnswerReceipt{.outcome = AnswerReceipt::Failed{"herdr refused"},
                                        .isAnswer = true,
                                        .destination = "herdr",
                                        .at = 800'000'000,
                                        .askedAt = session.lastActivityAt}}));
}

}  // namespace sessionReplyTests
}  // namespace
}  // namespace vessamire::watch
