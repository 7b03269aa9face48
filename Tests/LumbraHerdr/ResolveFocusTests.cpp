/*
 * Runs the built program's resolve and focus verbs against a fake herdr and compares its exit
 * status and JSON lines with exact texts. A test first writes the fake's replies as fixture files,
 * then starts the program, and afterwards reads back the calls the fake noted. The fixtures must
 * be in place before the run, because the fake answers from whatever files it finds. The call log
 * is what tells a refusal after the snapshot from one that came after a focus request.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "HerdrProgramTest.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace resolveFocusTests {

using testing::agentPane;
using testing::failureLine;
using testing::focusReply;
using testing::HerdrProgramTest;
using testing::pane;
using testing::snapshotReply;

// Seven panes chosen so that each lookup has one clear outcome: p0 has no agent session, s1 and s2
// are unique, "shared" is one ID under two agents, and "twice" is one ID in two panes of the same
// agent. So "shared" can be settled by naming the agent, while "twice" needs a pane ID. Changing a
// pane here changes the expected lines of many cases below.
const std::string twoSessions = snapshotReply({
    pane("p0", "t0"),
    agentPane("p1", "t1", "claude", "s1"),
    agentPane("p2", "t2", "codex", "s2"),
    agentPane("p3", "t3", "claude", "shared"),
    agentPane("p4", "t4", "codex", "shared"),
    agentPane("p5", "t5", "claude", "twice"),
    agentPane("p6", "t6", "claude", "twice"),
});

// The comparison is by text, not by parsed JSON, so the fields must be given in the order the
// program prints them, which is alphabetical by key.
std::string bindingLine(const std::string& fields) { return "{" + fields + "}\n"; }

// One row of the resolve table. Exactly one of output and error is filled in, and the test derives
// the expected exit status from which one it is.
struct BridgeCase {
  const char* name;
  std::vector<std::string> arguments;  // after the verb and socket
  std::string snapshot;
  std::string output;
  std::string error;
  // GoogleTest finds this by argument lookup and prints the case's name in place of a dump of the
  // struct.
  friend void PrintTo(const BridgeCase& c, std::ostream* out) { *out << c.name; }
};

// Each case gets a fresh fixture with its own temporary directory, so the fake's call log starts
// empty.
class HerdrResolve : public HerdrProgramTest, public ::testing::WithParamInterface<BridgeCase> {};

// The binding must come from a single snapshot request, whether the case succeeds or fails.
TEST_P(HerdrResolve, AnswersWithTheBindingOrTheError) {
  const BridgeCase& c = GetParam();
  herdr.answer("snapshot.out", c.snapshot);
  std::vector<std::string> arguments{"resolve", "--socket", "/run/h.sock"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const testing::HerdrRun result = run(with(arguments));
  // An empty expected output marks a failing case, so the status must be 1; with a binding line it
  // must be 0.
  EXPECT_EQ(result.status, c.output.empty() ? 1 : 0);
  EXPECT_EQ(result.output, c.output);
  EXPECT_EQ(result.error, c.error);
  // A retry, or a focus request slipped into resolve, would add a line here and fail the case.
  EXPECT_EQ(herdr.calls(), std::vector<std::string>{"api snapshot"});
}

// Shared by the unknown pane, the unknown session and the session held by another agent: the
// caller sees the same answer for all three.
const std::string notFound =
    failureLine("target_not_found", "The agent pane is no longer available in this Herdr session.");

// Several rows break two conditions at once to pin the order of checks. With p1 (t1, claude, s1),
// asking for t9 and s2 must give stale_terminal, so the terminal is judged before the session.
// Asking for t1, s2 and codex must give session_mismatch, so the session is judged before the
// agent. UnknownPane pairs p9 with the valid s1 and still finds nothing: a given pane ID is not
// replaced by a session lookup. For p0, which has no session, the caller's own session and agent
// are printed, or left out when none were given.
INSTANTIATE_TEST_SUITE_P(
    Cases, HerdrResolve,
    ::testing::Values(
        BridgeCase{"BySession",
                   {"--session-id", "s1"},
                   twoSessions,
                   bindingLine(R"("agent":"claude","focused":false,"pane_id":"p1","schema_version":1,)"
                               R"("session_id":"s1","socket_path":"/run/h.sock","terminal_id":"t1")"),
                   ""},
        BridgeCase{"BySessionAndAgent",
                   {"--session-id", "shared", "--agent", "codex"},
                   twoSessions,
                   bindingLine(R"("agent":"codex","focused":false,"pane_id":"p4","schema_version":1,)"
                               R"("session_id":"shared","socket_path":"/run/h.sock","terminal_id":"t4")"),
                   ""},
        BridgeCase{"SessionInTwoPanes",
                   {"--session-id", "twice"},
                   twoSessions,
                   "",
                   failureLine("ambiguous_session", "This session appears in several panes. Provide its pane ID.")},
        BridgeCase{"SessionInTwoPanesWithPaneID",
                   {"--session-id", "twice", "--pane-id", "p6"},
                   twoSessions,
                   bindingLine(R"("agent":"claude","focused":false,"pane_id":"p6","schema_version":1,)"
                               R"("session_id":"twice","socket_path":"/run/h.sock","terminal_id":"t6")"),
                   ""},
        BridgeCase{"SessionWithAnotherAgent", {"--session-id", "s1", "--agent", "codex"}, twoSessions, "", notFound},
        BridgeCase{"UnknownSession", {"--session-id", "s9"}, twoSessions, "", notFound},
        BridgeCase{"UnknownPane", {"--pane-id", "p9", "--session-id", "s1"}, twoSessions, "", notFound},
        BridgeCase{"StaleTerminalBeforeSession",
                   {"--pane-id", "p1", "--terminal-id", "t9", "--session-id", "s2"},
                   twoSessions,
                   "",
                   failureLine("stale_terminal", "The Herdr pane contains a different terminal.")},
        BridgeCase{"PaneOfAnotherSession",
                   {"--pane-id", "p1", "--terminal-id", "t1", "--session-id", "s2", "--agent", "codex"},
                   twoSessions,
                   "",
                   failureLine("session_mismatch", "The Herdr pane belongs to a different agent session.")},
        BridgeCase{"PaneOfAnotherAgent",
                   {"--pane-id", "p1", "--session-id", "s1", "--agent", "codex"},
                   twoSessions,
                   "",
                   failureLine("agent_mismatch", "The Herdr pane belongs to a different agent.")},
        BridgeCase{"PaneWithoutSessionKeepsTheCallers",
                   {"--pane-id", "p0", "--session-id", "mine", "--agent", "pi"},
                   twoSessions,
                   bindingLine(R"("agent":"pi","focused":false,"pane_id":"p0","schema_version":1,)"
                               R"("session_id":"mine","socket_path":"/run/h.sock","terminal_id":"t0")"),
                   ""},
        BridgeCase{"PaneWithoutSessionAndNoneGiven",
                   {"--pane-id", "p0", "--terminal-id", "t0"},
                   twoSessions,
                   bindingLine(R"("focused":false,"pane_id":"p0","schema_version":1,)"
                               R"("socket_path":"/run/h.sock","terminal_id":"t0")"),
                   ""},
        BridgeCase{"PaneSessionWinsOverNoneGiven",
                   {"--pane-id", "p2"},
                   twoSessions,
                   bindingLine(R"("agent":"codex","focused":false,"pane_id":"p2","schema_version":1,)"
                               R"("session_id":"s2","socket_path":"/run/h.sock","terminal_id":"t2")"),
                   ""},
        BridgeCase{"SlashesAndUnicodeAsThemselves",
                   {"--pane-id", "w/1\xC3\xA9"},
                   snapshotReply({pane("w/1\xC3\xA9", "t\\/1")}),
                   bindingLine(R"("focused":false,"pane_id":"w/1)" "\xC3\xA9"
                               R"(","schema_version":1,"socket_path":"/run/h.sock","terminal_id":"t/1")"),
                   ""},
        BridgeCase{"NoSnapshot",
                   {"--pane-id", "p1"},
                   R"({"result":{"type":"pong","snapshot":null}})",
                   "",
                   failureLine("invalid_response", "Herdr did not return a session snapshot.")},
        BridgeCase{"NoResult",
                   {"--pane-id", "p1"},
                   R"({"id":"req-1"})",
                   "",
                   failureLine("invalid_response", "Herdr returned no result.")},
        BridgeCase{"Unreadable",
                   {"--pane-id", "p1"},
                   "Herdr 0.4.2\n",
                   "",
                   failureLine("invalid_response", "Herdr returned an unreadable response.")},
        BridgeCase{"PaneWithoutTerminal",
                   {"--pane-id", "p1"},
                   R"({"result":{"snapshot":{"panes":[{"pane_id":"p1"}]}}})",
                   "",
                   failureLine("invalid_response", "Herdr returned an unreadable response.")},
        BridgeCase{"ErrorWinsOverResult",
                   {"--pane-id", "p1"},
                   R"({"error":{"code":"session_locked","message":"The session is locked."},)"
                   R"("result":{"snapshot":{"panes":[{"pane_id":"p1","terminal_id":"t1"}]}}})",
                   "",
                   failureLine("session_locked", "The session is locked.")}),
    [](const auto& info) { return std::string(info.param.name); });

// The session s2 leads to p2 in the snapshot, and that pane ID is then what herdr is asked to
// focus.
TEST_F(HerdrProgramTest, FocusResolvesThenFocusesThePane) {
  herdr.answer("snapshot.out", twoSessions);
  herdr.answer("focus.out", focusReply("p2", "t2"));
  const testing::HerdrRun result = run(with({"focus", "--socket", "/run/h.sock", "--session-id", "s2"}));
  EXPECT_EQ(result.status, 0);
  // The focus reply built by focusReply says "focused":false, yet the printed binding must say
  // true: the program reports the confirmed focus itself and does not copy that field.
  EXPECT_EQ(result.output, bindingLine(R"("agent":"codex","focused":true,"pane_id":"p2","schema_version":1,)"
                                       R"("session_id":"s2","socket_path":"/run/h.sock","terminal_id":"t2")"));
  EXPECT_EQ(result.error, "");
  // The order matters: the pane ID for the second call is known only from the first call's reply.
  EXPECT_EQ(herdr.calls(), (std::vector<std::string>{"api snapshot", "pane focus p2"}));
  // One line for each call, so both the snapshot and the focus request must go to the socket given
  // by --socket.
  EXPECT_EQ(herdr.lines("sockets"), (std::vector<std::string>{"/run/h.sock", "/run/h.sock"}));
}

// No focus reply is prepared, as the ambiguous session must end the run before any pane is
// focused.
TEST_F(HerdrProgramTest, FocusFailsWhenResolvingFails) {
  herdr.answer("snapshot.out", twoSessions);
  const testing::HerdrRun result = run(with({"focus", "--socket", "/run/h.sock", "--session-id", "twice"}));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.error,
            failureLine("ambiguous_session", "This session appears in several panes. Provide its pane ID."));
  EXPECT_EQ(herdr.calls(), std::vector<std::string>{"api snapshot"});
}

// Pairs a case name with herdr's reply to the focus request; the snapshot and arguments are the
// same for all of them.
class HerdrFocusReply : public HerdrProgramTest, public ::testing::WithParamInterface<std::pair<const char*, std::string>> {};

// Herdr exits with status 0 here, so the failure must come from checking the reply's content
// against the resolved pane.
TEST_P(HerdrFocusReply, UnconfirmedFocusIsAnInvalidResponse) {
  herdr.answer("snapshot.out", twoSessions);
  herdr.answer("focus.out", GetParam().second);
  const testing::HerdrRun result = run(with({"focus", "--socket", "/run/h.sock", "--pane-id", "p1"}));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.error, failureLine("invalid_response", "Herdr did not confirm focus on the requested pane."));
  // The focus request was made, unlike in a failed resolve; it is the answer that is refused.
  EXPECT_EQ(herdr.calls(), (std::vector<std::string>{"api snapshot", "pane focus p1"}));
}

// The resolved target is p1 with t1. The first reply has the right pane but terminal t9, the
// second the right terminal but pane p2, so both IDs have to match. A missing pane and a null one
// count as unconfirmed too.
INSTANTIATE_TEST_SUITE_P(
    Replies, HerdrFocusReply,
    ::testing::Values(std::pair{"AnotherTerminal", focusReply("p1", "t9")},
                      std::pair{"AnotherPane", focusReply("p2", "t1")},
                      std::pair{"NoPane", std::string(R"({"result":{"type":"ok"}})")},
                      std::pair{"NullPane", std::string(R"({"result":{"pane":null}})")}),
    [](const auto& info) { return std::string(info.param.first); });

// A pane id holding a NUL could not reach herdr whole: the focus of a cut
// id (another pane's) is never asked for.
TEST_F(HerdrProgramTest, PaneIDWithNulIsNeverFocused) {
  herdr.answer("snapshot.out", snapshotReply({agentPane(R"(p1\u0000p2)", "t1", "claude", "s1"), pane("p1", "t0")}));
  // This reply would confirm the wrong pane p1 with t0, so a cut ID could go as far as a focus
  // call being answered.
  herdr.answer("focus.out", focusReply("p1", "t0"));
  const testing::HerdrRun result = run(with({"focus", "--socket", "/run/h.sock", "--session-id", "s1"}));
  EXPECT_EQ(result.status, 1);
  // The failure is reported as a launch that did not happen, and the log below holds the snapshot
  // call alone.
  EXPECT_EQ(result.error, failureLine("herdr_unavailable", "Could not launch Herdr at " + herdr.path() + "."));
  EXPECT_EQ(herdr.calls(), std::vector<std::string>{"api snapshot"});
}

}  // namespace resolveFocusTests
}  // namespace
}  // namespace vessamire
