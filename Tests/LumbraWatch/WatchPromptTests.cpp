// Permission requests relayed by the real lumbra-hook and answered in the
// real lumbra-watch's terminal by key, as a user does: the decision line
// lumbra-hook prints is compared byte for byte, and after Esc it prints
// nothing, so Claude Code asks in its own dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Eventually.h"
#include "ProgramRun.h"
#include "PseudoTerminalProgram.h"
#include "SpawnedProcess.h"
#include "TerminalFrames.h"
#include "WatchProgram.h"

namespace vessamire::testing {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace watchPromptTests {

const std::string withSuggestions =
    R"(,"permission_suggestions":[{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"touch:*"}],"behavior":"allow","destination":"localSettings"}])";

std::string permissionRequest(const std::string& command, const std::string& rest = withSuggestions) {
  return R"({"session_id":"9b2f7c1e-4d3a-4f6b-8e2d-5c1a0b9f3e7d","transcript_path":"/nowhere/9b2f.jsonl","cwd":"/home/u/shop","permission_mode":"default","hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":")" +
         command + R"(","description":"Touch a file"})" + rest + "}";
}

// lumbra-hook run as Claude Code runs it for its PermissionRequest hook.
std::unique_ptr<ProgramRun> relay(const WatchHome& home, const std::string& request) {
  return std::make_unique<ProgramRun>(reportingHookProgram(), std::vector<std::string>{"lumbra-hook"}, request,
                                      ProgramRun::Options{home.environment()});
}

struct KeyCase {
  const char* name;
  std::string key;
  std::string rest;  // the request's fields after its tool input
  std::string printed;
};

TEST(WatchPrompts, TheKeyDecidesWhatLumbraHookPrints) {
  const std::vector<KeyCase> cases = {
      {"y allows once", "y", withSuggestions,
       R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})" "\n"},
      {"a allows always", "a", withSuggestions,
       R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedPermissions":[{"behavior":"allow","destination":"localSettings","rules":[{"ruleContent":"touch:*","toolName":"Bash"}],"type":"addRules"}]},"hookEventName":"PermissionRequest"}})" "\n"},
      {"n denies", "n", withSuggestions,
       R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"The user declined this tool use in Lumbra. Do not retry it; ask the user what to do instead if you need it."},"hookEventName":"PermissionRequest"}})" "\n"},
      {"Esc leaves it to Claude Code", "\x1b", withSuggestions, ""},
      {"a without Claude Code's suggestions does nothing; n then denies", "an", "",
       R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"The user declined this tool use in Lumbra. Do not retry it; ask the user what to do instead if you need it."},"hookEventName":"PermissionRequest"}})" "\n"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    WatchHome home;
    PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch", "--no-notify"},
                                {.environment = home.environment(), .columns = 120, .rows = 30});
    ASSERT_TRUE(watch.awaitOutput("[q] quit"));
    const size_t before = watch.output().size();
    auto hook = relay(home, permissionRequest("touch held.txt", c.rest));
    ASSERT_TRUE(watch.awaitOutput("touch held.txt", before));
    ASSERT_TRUE(watch.awaitOutput("[Esc] ask in Claude Code", before));
    watch.send(c.key);
    EXPECT_EQ(hook->wait(), 0);
    EXPECT_EQ(hook->output(), c.printed);
    EXPECT_EQ(hook->error(), "");
    watch.signal(SIGTERM);
    EXPECT_EQ(watch.waitForExit(), 0);
  }
}

// The "a" key is shown with what it grants: what Claude Code suggested for
// this request, a rule for one exact command or every edit of the session.
TEST(WatchPrompts, TheAlwaysKeySaysWhatItGrants) {
  const struct {
    const char* name;
    std::string command;
    std::string suggestions;
    std::string shown;
  } cases[] = {
      {"a rule for the command", "ln -sf notes.md NOTES.md",
       R"(,"permission_suggestions":[{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"ln -sf notes.md NOTES.md"}],"behavior":"allow","destination":"localSettings"}])",
       "[a] Yes, and always allow Bash(ln -sf notes.md NOTES.md) in this project  [n] No"},
      {"the session's edits", "touch held.txt",
       R"(,"permission_suggestions":[{"type":"setMode","mode":"acceptEdits","destination":"session"}])",
       "[a] Yes, and allow all edits during this session  [n] No"},
      // A command that is no text is not every command: the key keeps its
      // own label rather than "always allow Bash in this project".
      {"a rule whose command is no text", "touch held.txt",
       R"(,"permission_suggestions":[{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":7}],"behavior":"allow","destination":"localSettings"}])",
       "[a] Yes, and don't ask again  [n] No"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WatchHome home;
    PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch", "--no-notify"},
                                {.environment = home.environment(), .columns = 160, .rows = 30});
    ASSERT_TRUE(watch.awaitOutput("[q] quit"));
    const size_t before = watch.output().size();
    auto hook = relay(home, permissionRequest(c.command, c.suggestions));
    ASSERT_TRUE(watch.awaitOutput(c.shown, before)) << watch.output().substr(before);
    watch.send("\x1b");
    EXPECT_EQ(hook->wait(), 0);
    EXPECT_EQ(hook->output(), "");
    watch.signal(SIGTERM);
    EXPECT_EQ(watch.waitForExit(), 0);
  }
}

// Two requests queue: the oldest is the one answered first, and one whose
// lumbra-hook goes away (its agent answered in its own dialog) leaves the
// queue without a word.
TEST(WatchPrompts, RequestsQueueOldestFirstAndLeaveWhenTheirHookGoesAway) {
  WatchHome home;
  PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch", "--no-notify"},
                              {.environment = home.environment(), .columns = 120, .rows = 30});
  ASSERT_TRUE(watch.awaitOutput("[q] quit"));
  auto first = relay(home, permissionRequest("touch first.txt"));
  ASSERT_TRUE(watch.awaitOutput("touch first.txt"));
  auto second = relay(home, permissionRequest("touch second.txt"));
  ASSERT_TRUE(watch.awaitOutput("(1 more waiting)"));
  const size_t answered = watch.output().size();
  watch.send("y");
  EXPECT_EQ(first->wait(), 0);
  EXPECT_EQ(first->output(),
            R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})" "\n");
  ASSERT_TRUE(watch.awaitOutput("touch second.txt", answered));

  // The second hook goes away, as when Claude Code's own dialog answered.
  ::kill(second->pid(), SIGTERM);
  EXPECT_EQ(second->wait(), -1);
  ASSERT_TRUE(watch.awaitOutput("No agent sessions right now.", answered));
  // The whole screen, not only what was drawn of it so far.
  const auto contains = [](const Frame& frame, const std::string& text) {
    return std::any_of(frame.begin(), frame.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  ASSERT_TRUE(awaitFrame(watch, [&](const Frame& frame) {
    return !contains(frame, "touch second.txt") && contains(frame, "[q] quit");
  })) << watch.output().substr(answered);
  watch.signal(SIGINT);
  EXPECT_EQ(watch.waitForExit(), 0);
}

// With Claude Code's hooks installed, the request's own report makes the
// session wait; the answer given here ends that wait at once, before any
// later report or transcript line says so.
TEST(WatchPrompts, TheAnswerEndsTheSessionsWaitAtOnce) {
  WatchHome home;
  // Its run, beside the session: with none, the session would end a few
  // seconds after the report, before a busy machine had drawn the answer.
  const AgentRunning running("claude", home.folder("/home/u/shop"));
  ProgramRun install(watchProgram(), {"lumbra-watch", "hooks", "install", "claude"}, "",
                     {.environment = home.environment()});
  ASSERT_EQ(install.wait(), 0) << install.error();
  PseudoTerminalProgram watch(watchProgram(), {"lumbra-watch", "--no-notify"},
                              {.environment = home.environment(), .columns = 120, .rows = 30});
  ASSERT_TRUE(watch.awaitOutput("[q] quit"));
  const std::string request = home.ownFolders(permissionRequest("touch held.txt"));
  ProgramRun reported(reportingHookProgram(), {"lumbra-hook", "--report", "claude"}, request,
                      {.environment = home.environment()});
  ASSERT_EQ(reported.wait(), 0);
  auto hook = relay(home, request);
  ASSERT_TRUE(watch.awaitOutput("waiting for you"));
  ASSERT_TRUE(watch.awaitOutput("[Esc] ask in Claude Code"));
  const size_t answered = watch.output().size();
  watch.send("y");
  EXPECT_EQ(hook->wait(), 0);
  ASSERT_TRUE(watch.awaitOutput("working", answered)) << watch.output().substr(answered);
  watch.signal(SIGTERM);
  EXPECT_EQ(watch.waitForExit(), 0);
}

// With JSON lines the watch serves no prompts: lumbra-hook finds nobody on
// the socket and prints nothing, at once.
TEST(WatchPrompts, JsonLinesServeNoPrompts) {
  WatchHome home;
  SpawnedProcess watch(watchProgram(), {"lumbra-watch", "--json"}, SpawnedProcess::Options{home.environment()});
  ASSERT_TRUE(awaitWatchRunning(home));
  auto hook = relay(home, permissionRequest("touch nobody.txt"));
  EXPECT_EQ(hook->wait(), 0);
  EXPECT_EQ(hook->output(), "");
  EXPECT_FALSE(std::filesystem::exists(home.dataFile("prompts.sock")));
}

}  // namespace watchPromptTests
}  // namespace
}  // namespace vessamire::testing
