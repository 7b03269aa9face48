// An answer goes only where the watch placed the session's run: into the
// pane of the process it tied the session to, never on a guess of the
// pane matcher's that the watch does not make (several agents could be
// its run, or it placed the session on another process, or on none).
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "AgentPanes.h"
#include "MachineProcesses.h"
#include "SessionReply.h"

namespace vessamire::watch {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace replyJudgementTests {

using testing::AgentPanes;
using testing::asking;
using testing::contents;
using testing::eventually;

class SessionReplyOnTheWatchsPlacement : public AgentPanes {
 protected:
  // The process the pane runs, as the watch refers to it.
  std::optional<ProcessReference> agentOf(const std::string& pane) const {
    const std::string pid = server.firstLine({"display-message", "-p", "-t", pane, "#{pane_pid}"});
    for (const RunningProcess& process : MachineProcesses::read().processes) {
      if (std::to_string(process.pid) == pid) return ProcessReference::started(process.pid, process.startedAt);
    }
    return std::nullopt;
  }
};

TEST_F(SessionReplyOnTheWatchsPlacement, TypesOnlyIntoThePaneOfTheRunTheWatchPlacedTheSessionOn) {
  const std::string alpha = folder("projects/alpha");
  const std::string record = home + "/agent-read.bin";
  const std::string pane = openPane(alpha, recordingAgent(record));
  ASSERT_FALSE(pane.empty());
  ASSERT_TRUE(eventually([&] { return foreground(pane) == "claude"; })) << foreground(pane);
  const auto agent = agentOf(pane);
  ASSERT_TRUE(agent);
  const auto session = asking("claude-code:alpha", alpha);

  struct Case {
    const char* name;
    std::map<std::string, AgentProcessMatcher::Match> runs;  // the watch's judgement
    bool delivered;
  };
  const std::vector<Case> cases = {
      {"several could be its run", {{session.id, AgentProcessMatcher::Match{std::nullopt, true}}}, false},
      {"placed on another process", {{session.id, AgentProcessMatcher::Match{ProcessReference{1, 0.0}, false}}}, false},
      {"placed on none", {}, false},
      {"placed on the pane's agent", {{session.id, AgentProcessMatcher::Match{*agent, false}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surroundings surroundings = this->surroundings();
    surroundings.runs = [&] { return c.runs; };
    const SessionReply reply(surroundings);
    const ReplyOutcome outcome = reply.answer(session, {session}, ReplyChoice::option(2));
    if (!c.delivered) {
      EXPECT_EQ(outcome.result, ReplyOutcome::Result::refused) << outcome.line;
      EXPECT_EQ(contents(record), "");
      continue;
    }
    EXPECT_EQ(outcome.result, ReplyOutcome::Result::delivered) << outcome.line;
    EXPECT_TRUE(eventually([&] { return contents(record) == "2"; })) << "the agent read " << contents(record);
  }
}

}  // namespace replyJudgementTests
}  // namespace
}  // namespace vessamire::watch
