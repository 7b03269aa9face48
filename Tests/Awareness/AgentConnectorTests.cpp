/*
 * Checks which commands the connector runs for a status check, a connect and a disconnect, and
 * which state each action ends in. A scripted agent supplies the connector's two functions, one
 * finding the program and one running it, so no process is started. Each case lists the answers by
 * subcommand, the resulting state and the exact sequence of calls. The last test stands apart and
 * covers the busy flag and the equality of the states.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Awareness/AgentConnector.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace agentConnectorTests {

namespace state = agentConnectionState;
using Answer = Expected<AgentCLIOutput, CommandFailure>;

const std::string helper = "/opt/tools/lumbra-mcp";
// Must match the folder and name that the scripted lookup puts together for codex, because every
// expected call starts with it.
const std::string program = "/usr/local/bin/codex";

// Answers each command (its second argument: get, add, remove) from a
// queue of its own and records every call.
struct ScriptedAgent {
  // Keyed by subcommand, so a script fixes the order of answers within get, add or remove but not
  // between them. The order across subcommands is checked through the recorded calls.
  std::map<std::string, std::vector<Answer>> answers;
  std::vector<std::vector<std::string>> calls;
  bool installed = true;

  // Both functions capture this, so the scripted agent must outlive the connector and must not be
  // moved while it is in use.
  AgentConnector connector(AgentKind agent) {
    return AgentConnector{
        *AgentCLI::cli(agent), helper, "/home/u",
        [this](const std::string& name) -> std::optional<std::string> {
          if (!installed) return std::nullopt;
          return "/usr/local/bin/" + name;
        },
        [this](const std::string& path, const std::vector<std::string>& arguments) -> Answer {
          std::vector<std::string> call = {path};
          call.insert(call.end(), arguments.begin(), arguments.end());
          // Recorded before an answer is chosen, so a command that then fails to start still shows
          // up in the calls.
          calls.push_back(call);
          // Index 1 is the word after "mcp". A subcommand without a script gets a new, empty queue
          // here.
          auto& queue = answers[arguments.at(1)];
          // A missing answer doubles as a start failure. The case "add could not start" depends on
          // this, as it scripts only get.
          if (queue.empty()) return CommandFailure::couldNotStart;
          // Copied out first, because erasing the front destroys the element.
          Answer next = queue.front();
          queue.erase(queue.begin());
          return next;
        }};
  }
};

// Answers in the form codex gives: the first reads as not connected, the next two as connected to
// our helper and to another path. The last is a bare success for add and remove.
const AgentCLIOutput notFound{1, "", "No MCP server named 'lumbra' found"};
const AgentCLIOutput ours{0, R"({"transport":{"command":"/opt/tools/lumbra-mcp"}})", ""};
const AgentCLIOutput elsewhere{0, R"({"transport":{"command":"/other/lumbra-mcp"}})", ""};
const AgentCLIOutput ok{0, "", ""};

const std::vector<std::string> get = {program, "mcp", "get", "lumbra", "--json"};
const std::vector<std::string> add = {program, "mcp", "add", "lumbra", "--", helper};
const std::vector<std::string> remove = {program, "mcp", "remove", "lumbra"};

// Codex with scripted answers: what one action gives and the commands it runs.
struct ScriptCase {
  std::string name;
  std::map<std::string, std::vector<Answer>> answers;
  AgentConnectionState result;
  std::vector<std::vector<std::string>> calls;
};

// Takes a pointer to a const member function, so one loop serves both connect and disconnect.
void expectEach(const std::vector<ScriptCase>& cases, AgentConnectionState (AgentConnector::*action)() const) {
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // A fresh agent for each case keeps leftover answers and recorded calls from reaching the next
    // one.
    ScriptedAgent agent;
    agent.answers = each.answers;
    EXPECT_EQ((agent.connector(AgentKind::codex).*action)(), each.result);
    EXPECT_EQ(agent.calls, each.calls);
  }
}

TEST(AgentConnector, AProgramThatIsNotFoundRunsNothing) {
  ScriptedAgent agent;
  agent.installed = false;
  // No answers are scripted, so any command run would end in a start failure. Getting NotInstalled
  // instead shows that the lookup comes first and ends the action.
  const auto connector = agent.connector(AgentKind::codex);
  EXPECT_EQ(connector.status(), AgentConnectionState{state::NotInstalled{}});
  EXPECT_EQ(connector.connect(), AgentConnectionState{state::NotInstalled{}});
  EXPECT_EQ(connector.disconnect(), AgentConnectionState{state::NotInstalled{}});
  EXPECT_TRUE(agent.calls.empty());
}

TEST(AgentConnector, ConnectRunsTheCommandsItsCheckCallsFor) {
  // A first get decides what follows: a connected or failed check ends there, a missing server
  // leads to add, and another path leads to remove and then add. A failing step ends the sequence
  // with its reason. After a successful add, a second get supplies the result, so an agent that
  // still names /other/lumbra-mcp gives ConnectedElsewhere although add returned 0.
  const std::vector<ScriptCase> cases = {
      {"already connected", {{"get", {ours}}}, state::Connected{}, {get}},
      {"check failed", {{"get", {AgentCLIOutput{2, "", "boom"}}}}, state::Failed{"boom"}, {get}},
      {"not connected", {{"get", {notFound, ours}}, {"add", {ok}}}, state::Connected{}, {get, add, get}},
      {"elsewhere", {{"get", {elsewhere, ours}}, {"add", {ok}}, {"remove", {ok}}}, state::Connected{},
       {get, remove, add, get}},
      {"removal refused", {{"get", {elsewhere}}, {"remove", {AgentCLIOutput{1, "", "locked"}}}},
       state::Failed{"locked"}, {get, remove}},
      {"add refused", {{"get", {notFound}}, {"add", {AgentCLIOutput{1, "Error: no write access", ""}}}},
       state::Failed{"no write access"}, {get, add}},
      {"agent still reports another path", {{"get", {notFound, elsewhere}}, {"add", {ok}}},
       state::ConnectedElsewhere{"/other/lumbra-mcp"}, {get, add, get}},
      {"check timed out", {{"get", {CommandFailure::timedOut}}}, state::Failed{"codex did not answer in time."}, {get}},
      {"add could not start", {{"get", {notFound}}}, state::Failed{"codex could not be started."}, {get, add}},
  };
  expectEach(cases, &AgentConnector::connect);
}

TEST(AgentConnector, DisconnectRemovesThenAsksAgain) {
  // No check comes first. If remove succeeds or finds nothing, get supplies the final state; if it
  // is refused or times out, get is not run.
  const std::vector<ScriptCase> cases = {
      {"removed", {{"remove", {ok}}, {"get", {notFound}}}, state::NotConnected{}, {remove, get}},
      {"nothing to remove", {{"remove", {AgentCLIOutput{1, "", "no mcp server named lumbra"}}}, {"get", {notFound}}},
       state::NotConnected{}, {remove, get}},
      {"refused", {{"remove", {AgentCLIOutput{1, "", "", }}}}, state::Failed{"The command exited with status 1."},
       {remove}},
      {"timed out", {{"remove", {CommandFailure::timedOut}}}, state::Failed{"codex did not answer in time."}, {remove}},
  };
  expectEach(cases, &AgentConnector::disconnect);
}

TEST(AgentConnector, StatusIsTheCheckAlone) {
  ScriptedAgent agent;
  // A text answer, since the claude form of get does not ask for JSON.
  agent.answers = {{"get", {AgentCLIOutput{0, "lumbra:\n  Command: /opt/tools/lumbra-mcp\n", ""}}}};
  EXPECT_EQ(agent.connector(AgentKind::claudeCode).status(), AgentConnectionState{state::Connected{}});
  EXPECT_EQ(agent.calls, (std::vector<std::vector<std::string>>{{"/usr/local/bin/claude", "mcp", "get", "lumbra"}}));
}

TEST(AgentConnectionState, OnlyTheRunningStatesAreBusy) {
  // Checking, connecting and disconnecting are the states in which an action is under way; the
  // other five are at rest, failures included.
  const std::vector<std::pair<AgentConnectionState, bool>> cases = {
      {state::ConnectedElsewhere{}, false}, {state::Failed{"x"}, false}, {state::Checking{}, true},
      {state::NotInstalled{}, false},       {state::NotConnected{}, false}, {state::Connecting{}, true},
      {state::Disconnecting{}, true},       {state::Connected{}, false},
  };
  for (const auto& [each, busy] : cases) EXPECT_EQ(isBusy(each), busy);
  EXPECT_EQ(AgentConnectionState{state::ConnectedElsewhere{}}, AgentConnectionState{state::ConnectedElsewhere{}});
  // The path is part of the comparison, and an unknown path differs from a known one.
  EXPECT_NE(AgentConnectionState{state::ConnectedElsewhere{"/a"}}, AgentConnectionState{state::ConnectedElsewhere{}});
}

}  // namespace agentConnectorTests
}  // namespace
}  // namespace vessamire
