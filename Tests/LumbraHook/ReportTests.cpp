/*
 * Runs the built hook with "--report" and an agent's name, feeds it one event on standard input,
 * and reads back what it left in a temporary data directory. Accepted events must end up as one
 * report for their session, with the event translated into the system's own kind; refused ones
 * must leave no trace. In both cases the hook exits with 0 and prints nothing, so the tests judge
 * it by the stored files and by how much input it consumed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "HookProgram.h"
#include "Lifecycle/LifecycleReportFile.h"
#include "Platform/Clock.h"
#include "ProgramRun.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace reportTests {

using testing::ProgramRun;
using testing::TemporaryDirectory;

// The largest input a report may have. The hook reads at most one byte more, which is enough to
// tell that an input is too long.
constexpr size_t mebibyte = 1'048'576;

// Hook inputs as Claude Code writes them.
const std::string claudeSession = "4f1c2d3e-5a6b-4c7d-8e9f-0a1b2c3d4e5f";
// `rest` is pasted in right after the event's closing quote, so it must be empty or begin with a
// comma: ,"source":"startup" continues the object, while a missing comma would make the input
// invalid JSON.
std::string claude(const std::string& event, const std::string& rest) {
  return R"({"session_id":")" + claudeSession + R"(","transcript_path":"/home/u/.claude/projects/-home-u-shop/)" +
         claudeSession + R"(.jsonl","cwd":"/home/u/shop","permission_mode":"default","hook_event_name":")" + event +
         "\"" + rest + "}";
}

// Hook inputs as Codex writes them.
const std::string codexSession = "0199a213-81c0-7800-8aa1-bbab2a035a53";
// The same rule holds for `rest` here. The working directory differs from the one in the other
// agent's inputs, so a mixed-up value would show in the stored report.
std::string codex(const std::string& event, const std::string& rest) {
  return R"({"session_id":")" + codexSession +
         R"(","transcript_path":"/home/u/.codex/sessions/2026/12/12/rollout.jsonl","cwd":"/srv/api",)"
         R"("model":"gpt-5-codex","hook_event_name":")" + event + "\"" + rest + "}";
}

// `agentName` is the word given on the command line and `agent` the kind expected in the report;
// the fields after it are the other expected values.
struct StoredCase {
  const char* name;
  const char* agentName;
  std::string input;
  AgentKind agent;
  std::string session;
  std::string workingDirectory;
  LifecycleEvent event;
  friend void PrintTo(const StoredCase& c, std::ostream* out) { *out << c.name; }
};

class HookReport : public ::testing::Test {
 protected:
  ProgramRun::Options options() const {
    return {.environment = testing::hookEnvironment(directory.path(), data)};
  }
  std::vector<LifecycleReport> reports() const { return LifecycleReportFile::read(data); }
  // Looks for the reports' directory, not for files in it, so a refused event must not even create
  // the directory.
  bool anyReportFile() const { return std::filesystem::exists(LifecycleReportFile::directory(data)); }

  TemporaryDirectory directory;
  // Must stay declared after `directory`: members are initialised in the order of declaration, and
  // this path is built from the other one.
  std::string data = directory / "data";
};

class HookStoredReport : public HookReport, public ::testing::WithParamInterface<StoredCase> {};

// The clock is read before the start and after the exit, and the report's time must lie between
// the two readings, ends included. That shows the time was taken during this run, without needing
// to know it exactly.
TEST_P(HookStoredReport, StoresTheSessionsReportSilently) {
  const StoredCase& c = GetParam();
  const Time before = platform::wallClockNow();
  ProgramRun run(testing::hookProgram(), {"lumbra-hook", "--report", c.agentName}, c.input, options());
  EXPECT_EQ(run.wait(), 0);
  const Time after = platform::wallClockNow();
  EXPECT_EQ(run.output(), "");
  EXPECT_EQ(run.error(), "");
  EXPECT_EQ(run.inputConsumed(), c.input.size());

  // The file's name follows from agent and session alone, which is what lets a later event of the
  // same session find it.
  EXPECT_TRUE(std::filesystem::is_regular_file(LifecycleReportFile::directory(data) + "/" +
                                               LifecycleReportFile::fileName(c.agent, c.session)));
  const auto stored = reports();
  // An assertion, not an expectation, because the lines below index the first element.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].agent, c.agent);
  EXPECT_EQ(stored[0].nativeSessionID, c.session);
  EXPECT_EQ(stored[0].workingDirectory, c.workingDirectory);
  EXPECT_EQ(stored[0].event, c.event);
  EXPECT_GE(stored[0].observedAt, before);
  EXPECT_LE(stored[0].observedAt, after);
}

// The event's name alone does not settle the kind. A SessionStart with source "compact" becomes
// sessionCompacted, and a PostToolUseFailure with is_interrupt set becomes interrupt. For Claude,
// the tool AskUserQuestion turns both PreToolUse and PermissionRequest into userQuestion. Codex
// has its own question tool, request_user_input, so AskUserQuestion under Codex stays a plain
// preToolUse. A thread_id is accepted when it equals the session's id.
INSTANTIATE_TEST_SUITE_P(
    AgentEvents, HookStoredReport,
    ::testing::ValuesIn(std::vector<StoredCase>{
        StoredCase{"ClaudeSessionStart", "claude", claude("SessionStart", R"(,"source":"startup")"),
                   AgentKind::claudeCode, claudeSession, "/home/u/shop", LifecycleEvent::sessionStart},
        StoredCase{"ClaudeSessionCompacted", "claude", claude("SessionStart", R"(,"source":"compact")"),
                   AgentKind::claudeCode, claudeSession, "/home/u/shop", LifecycleEvent::sessionCompacted},
        StoredCase{"ClaudeUserPromptSubmit", "claude", claude("UserPromptSubmit", R"(,"prompt":"fix the cart total")"),
                   AgentKind::claudeCode, claudeSession, "/home/u/shop", LifecycleEvent::userPromptSubmit},
        StoredCase{"ClaudePreToolUse", "claude",
                   claude("PreToolUse", R"(,"tool_name":"Bash","tool_input":{"command":"npm test"})"),
                   AgentKind::claudeCode, claudeSession, "/home/u/shop", LifecycleEvent::preToolUse},
        StoredCase{"ClaudeQuestion", "claude",
                   claude("PreToolUse", R"(,"tool_name":"AskUserQuestion","tool_input":{"questions":[]})"),
                   AgentKind::claudeCode, claudeSession, "/home/u/shop", LifecycleEvent::userQuestion},
        StoredCase{"ClaudeQuestionsPermissionRequest", "claude",
                   claude("PermissionRequest", R"(,"tool_name":"AskUserQuestion","tool_input":{"questions":[]})"),
                   AgentKind::claudeCode, claudeSession, "/home/u/shop", LifecycleEvent::userQuestion},
        StoredCase{"ClaudePermissionRequest", "claude",
                   claude("PermissionRequest", R"(,"tool_name":"Write","tool_input":{"file_path":"/home/u/shop/a"})"),
                   AgentKind::claudeCode, claudeSession, "/home/u/shop", LifecycleEvent::permissionRequest},
        StoredCase{"ClaudeInterrupt", "claude",
                   claude("PostToolUseFailure", R"(,"tool_name":"Bash","error":"stopped","is_interrupt":true)"),
                   AgentKind::claudeCode, claudeSession, "/home/u/shop", LifecycleEvent::interrupt},
        StoredCase{"ClaudeStop", "claude", claude("Stop", R"(,"stop_hook_active":false)"), AgentKind::claudeCode,
                   claudeSession, "/home/u/shop", LifecycleEvent::stop},
        StoredCase{"ClaudeSessionEnd", "claude", claude("SessionEnd", R"(,"reason":"prompt_input_exit")"),
                   AgentKind::claudeCode, claudeSession, "/home/u/shop", LifecycleEvent::sessionEnd},
        StoredCase{"CodexSessionStart", "codex", codex("SessionStart", R"(,"source":"startup")"), AgentKind::codex,
                   codexSession, "/srv/api", LifecycleEvent::sessionStart},
        StoredCase{"CodexUserPromptSubmit", "codex",
                   codex("UserPromptSubmit", R"(,"turn_id":"t1","prompt":"add a health check")"), AgentKind::codex,
                   codexSession, "/srv/api", LifecycleEvent::userPromptSubmit},
        StoredCase{"CodexPreToolUse", "codex",
                   codex("PreToolUse", R"(,"turn_id":"t1","tool_name":"shell","tool_input":{"command":["ls"]})"),
                   AgentKind::codex, codexSession, "/srv/api", LifecycleEvent::preToolUse},
        StoredCase{"CodexQuestion", "codex", codex("PreToolUse", R"(,"tool_name":"request_user_input")"),
                   AgentKind::codex, codexSession, "/srv/api", LifecycleEvent::userQuestion},
        StoredCase{"CodexClaudeQuestionToolIsATool", "codex", codex("PreToolUse", R"(,"tool_name":"AskUserQuestion")"),
                   AgentKind::codex, codexSession, "/srv/api", LifecycleEvent::preToolUse},
        StoredCase{"CodexPermissionRequest", "codex", codex("PermissionRequest", R"(,"tool_name":"shell")"),
                   AgentKind::codex, codexSession, "/srv/api", LifecycleEvent::permissionRequest},
        StoredCase{"CodexStopWithItsThread", "codex",
                   codex("Stop", R"(,"thread_id":")" + codexSession + R"(","last_assistant_message":"done")"),
                   AgentKind::codex, codexSession, "/srv/api", LifecycleEvent::stop},
        StoredCase{"CodexSessionEnd", "codex", codex("SessionEnd", ""), AgentKind::codex, codexSession, "/srv/api",
                   LifecycleEvent::sessionEnd}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  const char* agentName;
  std::string input;
  friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }
};

class HookRefusedReport : public HookReport, public ::testing::WithParamInterface<RefusedCase> {};

// The whole input is read even when nothing in it is usable, and the status stays 0, so a refusal
// looks to the agent just like a stored report.
TEST_P(HookRefusedReport, StoresNothingAndSaysNothing) {
  const RefusedCase& c = GetParam();
  ProgramRun run(testing::hookProgram(), {"lumbra-hook", "--report", c.agentName}, c.input, options());
  EXPECT_EQ(run.wait(), 0);
  EXPECT_EQ(run.output(), "");
  EXPECT_EQ(run.error(), "");
  EXPECT_EQ(run.inputConsumed(), c.input.size());
  EXPECT_FALSE(anyReportFile());
}

// Several of these are well-formed events refused for a single field: an agent_id, a thread_id
// other than the session's, a parent_session_id, or a working directory that is not absolute
// ("shop"). UserQuestion is refused because it is a kind the hook derives itself, not an event
// name it takes from an agent.
INSTANTIATE_TEST_SUITE_P(
    Inputs, HookRefusedReport,
    ::testing::ValuesIn(std::vector<RefusedCase>{
        RefusedCase{"EmptyInput", "claude", ""}, RefusedCase{"NotJSON", "claude", "SessionStart please"},
        RefusedCase{"TopLevelArray", "codex", "[]"},
        RefusedCase{"Notification", "claude", claude("Notification", R"(,"message":"Claude needs your permission")")},
        RefusedCase{"SubagentStop", "claude", claude("SubagentStop", R"(,"stop_hook_active":false)")},
        RefusedCase{"SubAgentsEvent", "claude", claude("PreToolUse", R"(,"agent_id":"a1","tool_name":"Bash")")},
        RefusedCase{"DerivedEventName", "claude", claude("UserQuestion", "")},
        RefusedCase{"RelativeDirectory", "claude",
                    R"({"session_id":"s","cwd":"shop","hook_event_name":"Stop"})"},
        RefusedCase{"OtherThread", "codex", codex("Stop", R"(,"thread_id":"another")")},
        RefusedCase{"ChildSession", "codex", codex("Stop", R"(,"parent_session_id":"p")")}}),
    [](const auto& info) { return std::string(info.param.name); });

// A run of the agent's program that the system started itself marks its
// environment, which the agent hands down to its hooks: such events are
// read and dropped in silence. An empty mark is no mark.
TEST_F(HookReport, StoresNothingForTheSystemsOwnRunOfTheAgent) {
  const struct {
    const char* mark;
    bool stored;
  } cases[] = {{"1", false}, {"yes", false}, {"", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("VESSAMIRE_OWN_RUN=") + c.mark);
    // Each mark starts without a data directory, so a report from an earlier round cannot be
    // counted in this one.
    std::filesystem::remove_all(data);
    auto environment = testing::hookEnvironment(directory.path(), data);
    environment["VESSAMIRE_OWN_RUN"] = c.mark;
    // Both ends of a session are sent, so that neither its first nor its last event slips through
    // under a mark.
    for (const auto& input : {claude("SessionStart", R"(,"source":"startup")"), claude("SessionEnd", "")}) {
      ProgramRun run(testing::hookProgram(), {"lumbra-hook", "--report", "claude"}, input,
                     {.environment = environment});
      EXPECT_EQ(run.wait(), 0);
      EXPECT_EQ(run.output(), "");
      EXPECT_EQ(run.error(), "");
      EXPECT_EQ(run.inputConsumed(), input.size());
    }
    EXPECT_EQ(anyReportFile(), c.stored);
    // With the empty mark both events are stored, yet one report remains, because they belong to
    // the same session.
    EXPECT_EQ(reports().size(), c.stored ? 1u : 0u);
  }
}

// A valid event padded to `size` bytes with spaces after its closing brace.
std::string padded(const std::string& input, size_t size) { return input + std::string(size - input.size(), ' '); }

// Trailing spaces keep the JSON valid, so only the size is under test. The padded size must not be
// smaller than the event itself, since the unsigned subtraction in `padded` would wrap to a huge
// count.
TEST_F(HookReport, TakesAnInputOfTheLargestSizeWhole) {
  const std::string input = padded(codex("Stop", ""), mebibyte);
  ProgramRun run(testing::hookProgram(), {"lumbra-hook", "--report", "codex"}, input, options());
  EXPECT_EQ(run.wait(), 0);
  EXPECT_EQ(run.inputConsumed(), mebibyte);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].event, LifecycleEvent::stop);
}

// The same event as in the test before, with one more space: the extra byte alone makes the
// difference between stored and refused.
TEST_F(HookReport, RefusesAnInputOneByteLonger) {
  const std::string input = padded(codex("Stop", ""), mebibyte + 1);
  ProgramRun run(testing::hookProgram(), {"lumbra-hook", "--report", "codex"}, input, options());
  EXPECT_EQ(run.wait(), 0);
  EXPECT_EQ(run.inputConsumed(), mebibyte + 1);
  EXPECT_FALSE(anyReportFile());
}

// With twice the limit on offer, the hook must stop at 1,048,577 bytes; a count of 2,097,152 would
// mean that it reads whatever it is sent.
TEST_F(HookReport, StopsReadingALongInputOneBytePastTheLimit) {
  const std::string input = padded(claude("Stop", ""), 2 * mebibyte);
  ProgramRun run(testing::hookProgram(), {"lumbra-hook", "--report", "claude"}, input, options());
  EXPECT_EQ(run.wait(), 0);
  EXPECT_EQ(run.output(), "");
  EXPECT_EQ(run.inputConsumed(), mebibyte + 1);
  EXPECT_FALSE(anyReportFile());
}

// The runs must follow one another, since the last to finish decides what is kept. Each run is
// waited for before the next begins, and the three events leave one report, holding the Stop.
TEST_F(HookReport, KeepsTheSessionsLatestEvent) {
  for (const auto& input : {claude("SessionStart", R"(,"source":"startup")"),
                            claude("UserPromptSubmit", R"(,"prompt":"go")"), claude("Stop", "")}) {
    ProgramRun run(testing::hookProgram(), {"lumbra-hook", "--report", "claude"}, input, options());
    EXPECT_EQ(run.wait(), 0);
  }
  const auto stored = reports();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].event, LifecycleEvent::stop);
}

// The data directory's path names an ordinary file, so no directory can be made beneath it. The
// failure must stay invisible to the agent: status 0 and no message.
TEST_F(HookReport, IgnoresADataDirectoryItCannotWriteTo) {
  const std::string blocked = directory.write("file", "not a directory");
  ProgramRun::Options blockedOptions{.environment = testing::hookEnvironment(directory.path(), blocked)};
  ProgramRun run(testing::hookProgram(), {"lumbra-hook", "--report", "claude"}, claude("Stop", ""), blockedOptions);
  EXPECT_EQ(run.wait(), 0);
  EXPECT_EQ(run.output(), "");
  EXPECT_EQ(run.error(), "");
}

TEST_F(HookReport, FindsTheDataDirectoryInTheApplicationSupportFolderWithoutTheVariable) {
  auto environment = testing::hookEnvironment(directory.path(), "");
  // Erased, not left empty, because `hookEnvironment` always sets the variable and this test is
  // about its absence.
  environment.erase("VESSAMIRE_DATA_DIR");
  environment["XDG_DATA_HOME"] = directory / "share";
  ProgramRun run(testing::hookProgram(), {"lumbra-hook", "--report", "claude"}, claude("Stop", ""),
                 {.environment = environment});
  EXPECT_EQ(run.wait(), 0);
  // The fallback is the folder "Vessamire" under XDG_DATA_HOME, here "share/Vessamire" within the
  // temporary directory, so the tester's own data is not touched.
  EXPECT_EQ(LifecycleReportFile::read(directory / "share/Vessamire").size(), 1u);
}

}  // namespace reportTests
}  // namespace
}  // namespace vessamire
