// Answering and going to a session from lumbra-watch's table, as a user
// does it (AnsweringWatch.h): the session's transcript ends on Claude
// Code's own AskUserQuestion line of one part. What the agent receives is
// recorded byte for byte; what the user is told is read off the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

#include "AnsweringWatch.h"
#include "Lifecycle/LifecycleReportFile.h"
#include "Platform/Clock.h"
#include "ProgramRun.h"
#include "SessionReply.h"
#include "WatchProgram.h"

namespace vessamire::watch {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace watchAnswerTests {

using testing::AnsweringWatch;
using testing::asking;
using testing::contents;
using testing::eventually;
using testing::hasLine;
using testing::rowShows;
using testing::transcriptFolder;
using testing::writtenIn;

const std::string delivered = "Sent to Claude Code in alpha (tmux).";
const std::string typing = "Answer to Claude Code in alpha: ";
const std::string shellInFront = "Something else is in front of the agent in its terminal. Answer there.";
const std::string choosing = "[1-9] choose  [t] type an answer";  // the help under a selected question
const std::string down = "\x1b[B";

// How many options the fixture's question offers.
size_t fixtureOptions() {
  const auto line = Json::parse(vessamire::testing::questionTurnLines()[vessamire::testing::question], nullptr, false);
  const auto options = line.value(Json::json_pointer("/message/content/0/input/questions/0/options"), Json::array());
  return options.size();
}

class WatchAnswer : public AnsweringWatch {
 protected:
  // The session's transcript, its last line Claude Code's question.
  void ask() const {
    const auto lines = vessamire::testing::questionTurnLines();
    writeTranscript({lines[vessamire::testing::prompt], lines[vessamire::testing::textBeforeQuestion],
                     lines[vessamire::testing::question]});
  }

  // The watch started, then the session selected with `select`.
  void startWatchAndSelect(const std::string& select = "j") {
    ASSERT_NO_FATAL_FAILURE(startWatch());
    watch->send(select);
    ASSERT_TRUE(awaitHelp()) << "the waiting session was not selected:" << screen();
    // The digits' options stand above the keys, numbered as the agent numbers them.
    ASSERT_TRUE(awaitScreen([](const auto& screen) {
      return screen.size() >= 2 && screen[screen.size() - 2].starts_with("  1. notes.txt   2. NOTES.md");
    })) << screen();
  }

  // Until the table is back to the keys of a selected question.
  std::optional<std::vector<std::string>> awaitHelp() const {
    return awaitScreen([](const auto& screen) { return !screen.empty() && screen.back().ends_with(choosing); });
  }

  // A recording agent in its pane asks; the watch runs with its row selected.
  void askFromARecordingAgent() {
    pane = openPane(alpha, recordingAgent(record));
    ASSERT_FALSE(pane.empty());
    ask();
    ASSERT_NO_FATAL_FAILURE(awaitAgentInFront());
    ASSERT_NO_FATAL_FAILURE(startWatchAndSelect());
  }
};

TEST_F(WatchAnswer, ADigitTypesThatOptionsNumberIntoTheAgentsPane) {
  ASSERT_NO_FATAL_FAILURE(askFromARecordingAgent());

  watch->send("2");
  EXPECT_TRUE(awaitLine(delivered)) << screen();
  EXPECT_EQ(receivedBeforeMarker(pane, record), "2");
  // Answered from here, the session reads as working until its agent moves on.
  EXPECT_TRUE(awaitScreen([](const auto& screen) { return rowShows(screen, "working"); })) << screen();
  stopWatch();
}

// With no row selected, the digit answers the one session that waits.
TEST_F(WatchAnswer, ADigitAnswersTheOnlyWaitingSessionWhenNoneIsSelected) {
  pane = openPane(alpha, recordingAgent(record));
  ASSERT_FALSE(pane.empty());
  ask();
  ASSERT_NO_FATAL_FAILURE(awaitAgentInFront());
  ASSERT_NO_FATAL_FAILURE(startWatch());

  watch->send("2");
  EXPECT_TRUE(awaitLine(delivered)) << screen();
  EXPECT_EQ(receivedBeforeMarker(pane, record), "2");
  stopWatch();
}

TEST_F(WatchAnswer, ATypedAnswerIsSentWithEnterAndDroppedWithEsc) {
  ASSERT_NO_FATAL_FAILURE(askFromARecordingAgent());

  // Begun, then dropped: the digit goes into the answer, nothing is sent.
  watch->send("t");
  ASSERT_TRUE(awaitLine(typing + "_")) << screen();
  watch->send("no 1");
  ASSERT_TRUE(awaitLine(typing + "no 1_")) << screen();
  watch->send("\x1b");
  ASSERT_TRUE(awaitHelp()) << screen();

  watch->send("t");
  ASSERT_TRUE(awaitLine(typing + "_")) << screen();
  watch->send("yess");
  ASSERT_TRUE(awaitLine(typing + "yess_")) << screen();
  watch->send("\x7f");
  ASSERT_TRUE(awaitLine(typing + "yes_")) << screen();
  watch->send("\r");
  EXPECT_TRUE(awaitLine(delivered)) << screen();

  // The number after the last option opens the question's own text field;
  // the text follows, and Enter.
  const size_t options = fixtureOptions();
  ASSERT_EQ(options, 2u);
  EXPECT_EQ(receivedBeforeMarker(pane, record), std::to_string(options + 1) + "yes\r");
  stopWatch();
}

TEST_F(WatchAnswer, AShellInFrontOfTheAgentIsRefusedAndNothingTyped) {
  // As in the reply's own tests: the agent (bash named claude, with job
  // control) records what it reads; "~" runs a stand-in shell (cat named
  // sh) in front of it, which records what reaches it instead.
  const std::string agentRecord = home + "/agent-read.bin";
  const std::string shellRecord = home + "/shell-read.bin";
  const std::string pane = openAgentThatCanBeHidden(alpha, agentRecord, shellRecord);
  ASSERT_FALSE(pane.empty());
  ask();
  ASSERT_NO_FATAL_FAILURE(awaitAgentInFront());
  typeDirectly(pane, "~");
  ASSERT_TRUE(eventually([&] { return foreground(pane) == "sh"; })) << "the shell did not take the front";
  // The library's own view of the pane now (planning types nothing).
  const auto session = asking(vessamire::testing::fixtureSessionID, alpha);
  ASSERT_TRUE(eventually([&] {
    const auto reason = SessionReply(surroundings()).plan(session, {session}).route.unavailable();
    return reason && explanation(*reason) == shellInFront;
  })) << "the shell in front did not show";

  ASSERT_NO_FATAL_FAILURE(startWatchAndSelect());
  watch->send("2");
  const auto refused = awaitLine("Claude Code in alpha: " + shellInFront);
  ASSERT_TRUE(refused) << screen();
  EXPECT_FALSE(hasLine(*refused, delivered));
  EXPECT_EQ(receivedBeforeMarker(pane, shellRecord), "");
  EXPECT_EQ(contents(agentRecord), "");
  stopWatch();
}

TEST_F(WatchAnswer, EnterGoesToTheAgentsPaneAndSwitchesTheClientThere) {
  // The user's client shows session "main"; the agent runs in session
  // "other", in a pane that is not the active one of a window that is not
  // the current one.
  const auto away = openAgentAwayFromTheClient(alpha);
  ASSERT_TRUE(away) << "no agent, or no client attached";
  const std::string& agent = away->pane;
  ASSERT_TRUE(clientShows(away->client).starts_with("main ")) << clientShows(away->client);
  ASSERT_EQ(activeness(agent), "00");
  ask();
  ASSERT_NO_FATAL_FAILURE(awaitAgentInFront());
  ASSERT_NO_FATAL_FAILURE(startWatchAndSelect(down));

  watch->send("\r");
  EXPECT_TRUE(eventually([&] { return activeness(agent) == "11"; })) << "the agent's pane was not chosen";
  EXPECT_TRUE(eventually([&] { return clientShows(away->client) == "other " + agent; }))
      << "the client shows " << clientShows(away->client);
  stopWatch();
}

// With Claude Code's hooks installed, its question is reported and relayed
// by lumbra-hook while its own dialog shows it too. `t` on the relayed
// prompt starts an answer instead of being swallowed; once the prompt is
// left to Claude Code (Esc), the row still holds the question, and a digit
// answers it into the agent's pane as without the hooks.
TEST_F(WatchAnswer, WithTheHooksAQuestionLeftToClaudeCodeIsAnsweredFromTheTable) {
  vessamire::testing::ProgramRun install(vessamire::testing::watchProgram(),
                                         {"lumbra-watch", "hooks", "install", "claude"}, "",
                                         {.environment = watchHome.environment()});
  ASSERT_EQ(install.wait(), 0) << install.error();
  pane = openPane(alpha, recordingAgent(record));
  ASSERT_FALSE(pane.empty());

  // The hooks report before the question's line reaches the transcript.
  LifecycleReport asked;
  asked.id = UUID::random();
  asked.nativeSessionID = vessamire::testing::fixtureSession;
  asked.workingDirectory = alpha;
  asked.event = LifecycleEvent::permissionRequest;
  asked.observedAt = platform::wallClockNow();
  ASSERT_TRUE(LifecycleReportFile::write(asked, watchHome.data).hasValue());
  ask();
  ASSERT_NO_FATAL_FAILURE(awaitAgentInFront());
  ASSERT_NO_FATAL_FAILURE(startWatchAndSelect());

  const auto question = Json::parse(vessamire::testing::questionTurnLines()[vessamire::testing::question]);
  const std::string request =
      R"({"session_id":")" + vessamire::testing::fixtureSession + R"(","transcript_path":")" + watchHome.home +
      "/.claude/projects/" + transcriptFolder(alpha) + "/" + vessamire::testing::fixtureSession +
      R"(.jsonl","cwd":")" + alpha +
      R"(","permission_mode":"default","hook_event_name":"PermissionRequest","tool_name":"AskUserQuestion","tool_input":)" +
      question.at(Json::json_pointer("/message/content/0/input")).dump() + "}";
  vessamire::testing::ProgramRun relayed(vessamire::testing::reportingHookProgram(), {"lumbra-hook"}, request,
                                         {.environment = watchHome.environment()});
  ASSERT_TRUE(watch->awaitOutput("[Esc] answer in Claude Code")) << screen();

  watch->send("t");
  EXPECT_TRUE(awaitLine(typing + "_")) << screen();
  watch->send("\x1b");
  ASSERT_TRUE(awaitScreen([](const auto& screen) { return !hasLine(screen, typing + "_"); })) << screen();
  watch->send("\x1b");
  EXPECT_EQ(relayed.wait(), 0);
  EXPECT_EQ(relayed.output(), "") << "left to Claude Code's dialog";
  ASSERT_TRUE(awaitHelp()) << "the question left the row:" << screen();

  watch->send("2");
  EXPECT_TRUE(awaitLine(delivered)) << screen();
  EXPECT_EQ(receivedBeforeMarker(pane, record), "2");
  stopWatch();
}

// Two sessions wait at once: alpha's question in Claude Code's own dialog,
// its row selected, and charlie's relayed by lumbra-hook and shown in
// front. Every key that answers acts on charlie's prompt, and alpha's agent
// receives nothing.
struct FrontKeyCase {
  const char* name;
  bool permission;  // charlie asks for a Bash permission, else the fixture's question
  // What is typed, each with the line the screen then shows ("" for none awaited).
  std::vector<std::pair<std::string, std::string>> steps;
  std::string hookPrints;    // part of what lumbra-hook prints for charlie ("" for nothing at all)
  std::string charlieReads;  // what charlie's agent receives in its pane
};

void PrintTo(const FrontKeyCase& c, std::ostream* out) { *out << c.name; }

const std::string charlieSession = "5a0c7c2e-2f1d-4b8e-9d3a-7e6f5b4c3a21";

class WatchFrontPrompt : public WatchAnswer, public ::testing::WithParamInterface<FrontKeyCase> {
 protected:
  // Charlie's transcript: the fixture's turn in its own folder and session,
  // up to the question or, for a permission, to the text before it.
  void charlieWrites(bool question) const {
    const auto lines = vessamire::testing::questionTurnLines();
    std::vector<size_t> wanted = {vessamire::testing::prompt, vessamire::testing::textBeforeQuestion};
    if (question) wanted.push_back(vessamire::testing::question);
    for (const size_t index : wanted) {
      const std::string line = vessamire::testing::asSession(writtenIn(lines[index], charlie), charlieSession);
      watchHome.appendTranscriptLine(line, charlieSession, transcriptFolder(charlie));
    }
  }

  std::string request(bool permission) const {
    std::string tool;
    if (permission) {
      tool = R"("tool_name":"Bash","tool_input":{"command":"touch for-charlie.txt","description":"Touch a file"},"permission_suggestions":[{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"touch for-charlie.txt"}],"behavior":"allow","destination":"localSettings"}])";
    } else {
      const auto question = Json::parse(vessamire::testing::questionTurnLines()[vessamire::testing::question]);
      tool = R"("tool_name":"AskUserQuestion","tool_input":)" +
             question.at(Json::json_pointer("/message/content/0/input")).dump();
    }
    return R"({"session_id":")" + charlieSession + R"(","transcript_path":")" + watchHome.home +
           "/.claude/projects/" + transcriptFolder(charlie) + "/" + charlieSession + R"(.jsonl","cwd":")" + charlie +
           R"(","permission_mode":"default","hook_event_name":"PermissionRequest",)" + tool + "}";
  }

  std::string charlie;
};

TEST_P(WatchFrontPrompt, EveryAnsweringKeyActsOnThePromptInFront) {
  const FrontKeyCase& c = GetParam();
  charlie = folder("projects/charlie");
  const std::string charlieRecord = home + "/charlie-read.bin";
  const std::string charliePane = openPane(charlie, recordingAgent(charlieRecord));
  ASSERT_FALSE(charliePane.empty());
  charlieWrites(!c.permission);
  ASSERT_NO_FATAL_FAILURE(askFromARecordingAgent());
  ASSERT_TRUE(awaitScreen([](const auto& screen) {
    return std::any_of(screen.begin(), screen.end(),
                       [](const std::string& line) { return line.starts_with("Claude Code  charlie  "); });
  })) << screen();

  vessamire::testing::ProgramRun relayed(vessamire::testing::reportingHookProgram(), {"lumbra-hook"},
                                         request(c.permission), {.environment = watchHome.environment()});
  ASSERT_TRUE(watch->awaitOutput("Claude Code in charlie asks")) << screen();

  for (const auto& [keys, line] : c.steps) {
    watch->send(keys);
    if (!line.empty()) {
      ASSERT_TRUE(awaitLine(line)) << screen();
    }
  }
  if (c.hookPrints.empty()) {
    watch->send("\x1b");  // what charlie's dialog took needs no decision here
  }
  EXPECT_EQ(relayed.wait(), 0);
  if (c.hookPrints.empty()) {
    EXPECT_EQ(relayed.output(), "");
  } else {
    EXPECT_NE(relayed.output().find(c.hookPrints), std::string::npos) << relayed.output();
  }
  EXPECT_EQ(receivedBeforeMarker(charliePane, charlieRecord), c.charlieReads);
  EXPECT_EQ(receivedBeforeMarker(pane, record), "") << "alpha's agent received an answer meant for charlie";
  stopWatch();
}

INSTANTIATE_TEST_SUITE_P(
    WatchAnswer, WatchFrontPrompt,
    ::testing::ValuesIn(std::vector<FrontKeyCase>{
        FrontKeyCase{"DigitChoosesCharliesOption", false, {{"2", ""}}, R"("behavior":"allow")", ""},
        FrontKeyCase{"TypedAnswerGoesToCharliesDialog",
                     false,
                     {{"t", "Answer to Claude Code in charlie: _"},
                      {"For charlie", "Answer to Claude Code in charlie: For charlie_"},
                      {"\r", "Sent to Claude Code in charlie (tmux)."}},
                     "",
                     "3For charlie\r"},
        FrontKeyCase{"EscLeavesCharliesQuestionToClaudeCode", false, {{"\x1b", ""}}, "", ""},
        FrontKeyCase{"TOnAPermissionSaysItTakesNoTypedAnswer",
                     true,
                     {{"t", std::string("Claude Code in charlie: ") + SessionReply::noTypedAnswer}},
                     "",
                     ""},
        FrontKeyCase{"YAllowsCharliesTool", true, {{"y", ""}}, R"({"behavior":"allow"})", ""},
        FrontKeyCase{"AAlwaysAllowsCharliesTool", true, {{"a", ""}}, R"("updatedPermissions")", ""},
        FrontKeyCase{"NDeniesCharliesTool", true, {{"n", ""}}, R"("behavior":"deny")", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace watchAnswerTests
}  // namespace
}  // namespace vessamire::watch
