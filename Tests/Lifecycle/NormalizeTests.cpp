/*
 * Checks how a hook's JSON input, the agent kind, the environment and a list of ancestor processes
 * are reduced to one LifecycleReport, or to none. A table of cases feeds one parameterized test,
 * which compares the report's JSON as text once the random id is taken out. The builders above the
 * table make the input, the process lists and the expected text, so that a row shows little more
 * than what differs from a plain Stop. Separate tests cover the size limit of the input, the fresh
 * ids and the status each event stands for.
 */
#include <gtest/gtest.h>

#include "Foundation/JsonCoding.h"

#include "Lifecycle/LifecycleReport.h"
#include "ProcessTables.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace normalizeTests {

constexpr Time observedAt = 100.5;

// The terminal is set after the call because testing::runningProcess is not given one. Leaving out
// tty or startedAt makes a process for which that fact is unknown, as claudeWithoutTTY needs.
RunningProcess process(int32_t pid, std::string name, std::vector<std::string> arguments,
                       std::optional<std::string> tty = std::nullopt, std::optional<Time> startedAt = std::nullopt) {
  RunningProcess running =
      testing::runningProcess(pid, pid - 1, std::move(name), std::move(arguments), std::nullopt, startedAt);
  running.tty = std::move(tty);
  return running;
}

enum class Ancestry { none, claude, claudeWithoutTTY, codex, codexAppServer, codexDaemon, openCodeBelowClaude };

// Lists run from the nearest process outwards. In openCodeBelowClaude the opencode process comes
// first and hides the claude process behind it, so the expected report names no process at all. A
// shell is not an agent and is passed over.
std::vector<RunningProcess> ancestry(Ancestry which) {
  // Its pts/9 must not turn up in a report: the expected texts hold the agent's own pts/4 or
  // pts/5, so taking the nearest process instead of the agent would show.
  const auto shell = process(300, "zsh", {"-zsh"}, "pts/9", 1.0);
  // Start times are shifted on their way into the JSON: 787192800.25 is expected as 1765500000.25,
  // which is 978307200 more, and the 50.0 of codex as 978307250. The time of observation gets no
  // such shift and stays 100.5.
  const auto claude = process(200, "claude", {"claude"}, "pts/4", 787192800.25);
  switch (which) {
    case Ancestry::none: return {};
    case Ancestry::claude: return {shell, claude};
    case Ancestry::claudeWithoutTTY: return {process(200, "claude", {"claude"})};
    // The program is node here, so the agent has to be recognised by its arguments.
    case Ancestry::codex: return {shell, process(210, "node", {"node", "/x/@openai/codex/bin/codex.js"}, "pts/5", 50.0)};
    // Named codex like a session of its own, but the argument app-server must keep the report from
    // taking any process, terminal or herdr data. The daemon below is treated the same way.
    case Ancestry::codexAppServer: return {process(211, "codex", {"codex", "app-server"}, "pts/5", 50.0)};
    case Ancestry::codexDaemon: return {process(212, "codex", {"codex", "daemon", "--x"}, "pts/5", 50.0)};
    case Ancestry::openCodeBelowClaude: return {process(220, "opencode", {"opencode"}, "pts/6"), claude};
  }
  // No enumerator gets here; the line gives a result for any other number cast to Ancestry.
  return {};
}

// One row of the table. The label also becomes the test's name, with underscores for everything
// but letters and digits, so two labels must still differ after that change.
struct NormalizeCase {
  const char* label;
  std::string input;
  AgentKind agent;
  Environment environment;
  Ancestry parents;
  std::string expected;  // the report's JSON without "id"; "" for no report
};

// Session and cwd are raw JSON tokens with their own quotes, so a row can pass 17 as a numeric id
// or a string with an escape in it. The extra text is one or more finished members without a
// leading comma.
std::string hook(const std::string& event, const std::string& extra = "", const std::string& session = "\"s1\"",
                 const std::string& cwd = "\"/w\"") {
  return "{\"session_id\":" + session + ",\"cwd\":" + cwd + ",\"hook_event_name\":\"" + event + "\"" +
         (extra.empty() ? "" : "," + extra) + "}";
}

// Ids are random, so the full text could not be compared. The other keys keep the order
// orderedJson gives them, which makes that order part of what the table checks.
std::string withoutID(const LifecycleReport& report) {
  OrderedJson object = lifecycleReport::orderedJson(report);
  object.erase("id");
  return json::write(object);
}

class Normalize : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(Normalize, ChecksAndReducesTheHookInput) {
  const auto& c = GetParam();
  const auto report = LifecycleReport::normalize(c.input, c.agent, c.environment, ancestry(c.parents), observedAt);
  if (c.expected.empty()) {
    // The message may dereference the report because GoogleTest evaluates streamed values only
    // when the expectation fails, and here it fails only if there is a report.
    EXPECT_FALSE(report.has_value()) << c.label << ": " << withoutID(*report);
    return;
  }
  ASSERT_TRUE(report.has_value()) << c.label;
  EXPECT_EQ(withoutID(*report), c.expected) << c.label;
  // Normalizing looks at one hook call and leaves this unset; LifecycleReportFile::write fills it
  // in when a compaction replaces a stored report.
  EXPECT_EQ(report->effectiveStatus, std::nullopt);
}

// Expected wherever an addition to the plain Stop has to change nothing, such as unknown keys or
// an unusable agent_id.
const std::string stopClaude = R"({"agent":"claudeCode","nativeSessionID":"s1","workingDirectory":"/w","event":"Stop","observedAt":100.5})";

std::string claudeEvent(const std::string& event) {
  return R"({"agent":"claudeCode","nativeSessionID":"s1","workingDirectory":"/w","event":")" + event +
         R"(","observedAt":100.5})";
}
std::string codexEvent(const std::string& event) {
  return R"({"agent":"codex","nativeSessionID":"s1","workingDirectory":"/w","event":")" + event +
         R"(","observedAt":100.5})";
}

// UNRELATED must leave no trace in a report. TTY is a fallback: in the full context row its
// /dev/pts/2 loses to pts/4 of the claude process, and it is used when that process has no
// terminal or no agent process is found.
const Environment terminalEnvironment = {{"KITTY_WINDOW_ID", "7"},
                                         {"KITTY_LISTEN_ON", "unix:/tmp/kitty-1"},
                                         {"WARP_FOCUS_URL", "warp://focus/1"},
                                         {"TTY", "/dev/pts/2"},
                                         {"HERDR_SOCKET_PATH", "/tmp/herdr.sock"},
                                         {"HERDR_PANE_ID", "p-3"},
                                         {"UNRELATED", "x"}};

// At 64 bytes this is still accepted as a window id. With 65 digits the id is dropped but
// listenAddress stays, so an unusable value costs its own field and not the whole terminal.
const std::string e128(64, 'x');

// Event names match exactly, and tool names count for one agent only: AskUserQuestion gives
// UserQuestion for Claude Code but stays PreToolUse for Codex. UserQuestion and SessionCompacted
// are derived names, so a hook that sends them itself gets no report, while Interrupt may be
// either sent or derived. A source, tool_name or is_interrupt of the wrong JSON type is treated as
// absent, and the event keeps its own name.
std::vector<NormalizeCase> cases() {
  // Each of these characters takes two bytes in UTF-8, so 64 of them make 128 bytes. That id is
  // accepted and the same id with one more letter, 129 bytes, is refused: the limit counts bytes,
  // not characters.
  const std::string twoByte64 = [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "\xC3\xA9";
    return s;
  }();
  // A bad required field, such as a numeric session id or a relative directory, yields no report.
  // A bad optional one is ignored: an empty, numeric or 4097-byte agent_id changes nothing,
  // whereas a1 marks a sub-agent and yields none. A thread_id passes if it equals the session id.
  // Herdr data needs both socket and pane, and goes altogether if one is unusable.
  return {
      {"plain stop", hook("Stop"), AgentKind::claudeCode, {}, Ancestry::none, stopClaude},
      {"unknown keys ignored", hook("Stop", R"("transcript_path":"/t","extra":[1,2])"), AgentKind::claudeCode, {},
       Ancestry::none, stopClaude},
      {"compaction start", hook("SessionStart", R"("source":"compact")"), AgentKind::claudeCode, {}, Ancestry::none,
       claudeEvent("SessionCompacted")},
      {"resumed start", hook("SessionStart", R"("source":"resume")"), AgentKind::claudeCode, {}, Ancestry::none,
       claudeEvent("SessionStart")},
      {"source of another type", hook("SessionStart", R"("source":5)"), AgentKind::claudeCode, {}, Ancestry::none,
       claudeEvent("SessionStart")},
      {"claude question tool", hook("PreToolUse", R"("tool_name":"AskUserQuestion")"), AgentKind::claudeCode, {},
       Ancestry::none, claudeEvent("UserQuestion")},
      {"claude plan tool", hook("PreToolUse", R"("tool_name":"ExitPlanMode")"), AgentKind::claudeCode, {},
       Ancestry::none, claudeEvent("UserQuestion")},
      // Claude Code asks its permission hook for the question it is asking.
      {"claude question's permission", hook("PermissionRequest", R"("tool_name":"AskUserQuestion")"),
       AgentKind::claudeCode, {}, Ancestry::none, claudeEvent("UserQuestion")},
      {"claude plan's permission", hook("PermissionRequest", R"("tool_name":"ExitPlanMode")"), AgentKind::claudeCode,
       {}, Ancestry::none, claudeEvent("UserQuestion")},
      {"claude tool's permission", hook("PermissionRequest", R"("tool_name":"Bash")"), AgentKind::claudeCode, {},
       Ancestry::none, claudeEvent("PermissionRequest")},
      {"permission for a tool name of another type", hook("PermissionRequest", R"("tool_name":["AskUserQuestion"])"),
       AgentKind::claudeCode, {}, Ancestry::none, claudeEvent("PermissionRequest")},
      {"codex question's permission", hook("PermissionRequest", R"("tool_name":"request_user_input")"),
       AgentKind::codex, {}, Ancestry::none, codexEvent("UserQuestion")},
      {"claude tool of codex", hook("PreToolUse", R"("tool_name":"AskUserQuestion")"), AgentKind::codex, {},
       Ancestry::none, codexEvent("PreToolUse")},
      {"codex question tool", hook("PreToolUse", R"("tool_name":"functions.request_user_input_async")"),
       AgentKind::codex, {}, Ancestry::none, codexEvent("UserQuestion")},
      {"codex question tool, plain name", hook("PreToolUse", R"("tool_name":"request_user_input")"),
       AgentKind::codex, {}, Ancestry::none, codexEvent("UserQuestion")},
      {"codex tool of another name", hook("PreToolUse", R"("tool_name":"request_user_input_sync")"),
       AgentKind::codex, {}, Ancestry::none, codexEvent("PreToolUse")},
      {"question tool case differs", hook("PreToolUse", R"("tool_name":"askuserquestion")"), AgentKind::claudeCode,
       {}, Ancestry::none, claudeEvent("PreToolUse")},
      {"interrupted failure", hook("PostToolUseFailure", R"("is_interrupt":true)"), AgentKind::claudeCode, {},
       Ancestry::none, claudeEvent("Interrupt")},
      {"failure not interrupted", hook("PostToolUseFailure", R"("is_interrupt":false)"), AgentKind::claudeCode, {},
       Ancestry::none, claudeEvent("PostToolUseFailure")},
      {"interrupt flag as text", hook("PostToolUseFailure", R"("is_interrupt":"true")"), AgentKind::claudeCode, {},
       Ancestry::none, claudeEvent("PostToolUseFailure")},
      {"interrupt event", hook("Interrupt"), AgentKind::claudeCode, {}, Ancestry::none,
       claudeEvent("Interrupt")},
      {"derived question name", hook("UserQuestion"), AgentKind::claudeCode, {}, Ancestry::none, ""},
      {"derived compaction name", hook("SessionCompacted"), AgentKind::claudeCode, {}, Ancestry::none, ""},
      {"event in other case", hook("stop"), AgentKind::claudeCode, {}, Ancestry::none, ""},
      {"event of no report", hook("Notification"), AgentKind::claudeCode, {}, Ancestry::none, ""},
      {"numeric event", R"({"session_id":"s1","cwd":"/w","hook_event_name":3})", AgentKind::claudeCode, {},
       Ancestry::none, ""},
      {"session id of 128 bytes", hook("Stop", "", "\"" + twoByte64 + "\""), AgentKind::claudeCode, {},
       Ancestry::none,
       (R"({"agent":"claudeCode","nativeSessionID":")" + twoByte64 +
               R"(","workingDirectory":"/w","event":"Stop","observedAt":100.5})")
                  },
      {"session id of 129 bytes", hook("Stop", "", "\"" + twoByte64 + "a\""), AgentKind::claudeCode, {},
       Ancestry::none, ""},
      {"numeric session id", hook("Stop", "", "17"), AgentKind::claudeCode, {}, Ancestry::none, ""},
      {"empty session id", hook("Stop", "", "\"\""), AgentKind::claudeCode, {}, Ancestry::none, ""},
      {"session id with a format character", hook("Stop", "", "\"a\\u200db\""), AgentKind::claudeCode, {},
       Ancestry::none, ""},
      {"session id with a tab", hook("Stop", "", "\"a\\tb\""), AgentKind::claudeCode, {}, Ancestry::none, ""},
      {"root directory", hook("Stop", "", "\"s1\"", "\"/\""), AgentKind::claudeCode, {}, Ancestry::none,
       R"({"agent":"claudeCode","nativeSessionID":"s1","workingDirectory":"/","event":"Stop","observedAt":100.5})"},
      {"relative directory", hook("Stop", "", "\"s1\"", "\"w\""), AgentKind::claudeCode, {}, Ancestry::none, ""},
      {"tilde directory", hook("Stop", "", "\"s1\"", "\"~/w\""), AgentKind::claudeCode, {}, Ancestry::none, ""},
      {"directory with a newline", hook("Stop", "", "\"s1\"", "\"/a\\nb\""), AgentKind::claudeCode, {},
       Ancestry::none, ""},
      {"no directory", R"({"session_id":"s1","hook_event_name":"Stop"})", AgentKind::claudeCode, {}, Ancestry::none,
       ""},
      {"empty agent id", hook("Stop", R"("agent_id":"")"), AgentKind::claudeCode, {}, Ancestry::none,
       stopClaude},
      {"numeric agent id", hook("Stop", R"("agent_id":4)"), AgentKind::claudeCode, {}, Ancestry::none,
       stopClaude},
      {"oversized agent id", hook("Stop", "\"agent_id\":\"" + std::string(4097, 'a') + "\""), AgentKind::claudeCode,
       {}, Ancestry::none, stopClaude},
      {"sub-agent event", hook("Stop", R"("agent_id":"a1")"), AgentKind::claudeCode, {}, Ancestry::none, ""},
      {"parent session", hook("Stop", R"("parent_session_id":"p")"), AgentKind::claudeCode, {}, Ancestry::none, ""},
      {"thread of the session", hook("Stop", R"("thread_id":"s1")"), AgentKind::claudeCode, {}, Ancestry::none,
       stopClaude},
      {"thread of another session", hook("Stop", R"("thread_id":"s2")"), AgentKind::claudeCode, {}, Ancestry::none,
       ""},
      {"agent that has no hooks", hook("Stop"), AgentKind::openCode, {}, Ancestry::none, ""},
      {"array input", "[1]", AgentKind::claudeCode, {}, Ancestry::none, ""},
      {"malformed input", "{\"session_id\":", AgentKind::claudeCode, {}, Ancestry::none, ""},
      {"full context", hook("Stop"), AgentKind::claudeCode, terminalEnvironment, Ancestry::claude,
       R"({"agent":"claudeCode","nativeSessionID":"s1","workingDirectory":"/w","event":"Stop","observedAt":100.5,)"
       R"("process":{"pid":200,"startedAt":1765500000.25},"terminal":{"kittyWindowID":"7","listenAddress":"unix:/tmp/kitty-1",)"
       R"("warpFocusURL":"warp://focus/1","tty":"pts/4"},"herdr":{"socketPath":"/tmp/herdr.sock","paneID":"p-3"}})"},
      {"agent without start time or terminal", hook("Stop"), AgentKind::claudeCode, {{"TTY", "/dev/pts/2"}},
       Ancestry::claudeWithoutTTY,
       R"({"agent":"claudeCode","nativeSessionID":"s1","workingDirectory":"/w","event":"Stop","observedAt":100.5,)"
       R"("process":{"pid":200},"terminal":{"tty":"/dev/pts/2"}})"},
      {"nearer agent of another kind", hook("Stop"), AgentKind::claudeCode, {{"TTY", "/dev/pts/2"}},
       Ancestry::openCodeBelowClaude,
       R"({"agent":"claudeCode","nativeSessionID":"s1","workingDirectory":"/w","event":"Stop","observedAt":100.5,)"
       R"("terminal":{"tty":"/dev/pts/2"}})"},
      {"codex under node", hook("Stop"), AgentKind::codex, {{"CODEX_THREAD_ID", "s1"}}, Ancestry::codex,
       R"({"agent":"codex","nativeSessionID":"s1","workingDirectory":"/w","event":"Stop","observedAt":100.5,)"
       R"("process":{"pid":210,"startedAt":978307250},"terminal":{"tty":"pts/5"}})"},
      {"codex of another thread", hook("Stop"), AgentKind::codex,
       [] {
         // With a thread other than s1 in CODEX_THREAD_ID, the surroundings are taken to belong to
         // another session. The bare event is expected, although the process list and the other
         // variables could fill in process, terminal and herdr. An empty variable counts as unset,
         // and Claude Code reports ignore it.
         auto environment = terminalEnvironment;
         environment["CODEX_THREAD_ID"] = "other";
         return environment;
       }(),
       Ancestry::codex, codexEvent("Stop")},
      {"codex thread variable not a text", hook("Stop"), AgentKind::codex, {{"CODEX_THREAD_ID", ""}, {"TTY", "t1"}},
       Ancestry::none,
       R"({"agent":"codex","nativeSessionID":"s1","workingDirectory":"/w","event":"Stop","observedAt":100.5,)"
       R"("terminal":{"tty":"t1"}})"},
      {"codex app server", hook("Stop"), AgentKind::codex, terminalEnvironment, Ancestry::codexAppServer,
       codexEvent("Stop")},
      {"codex daemon", hook("Stop"), AgentKind::codex, terminalEnvironment, Ancestry::codexDaemon,
       codexEvent("Stop")},
      {"claude report ignores codex thread", hook("Stop"), AgentKind::claudeCode, {{"CODEX_THREAD_ID", "other"}, {"TTY", "t1"}},
       Ancestry::none,
       R"({"agent":"claudeCode","nativeSessionID":"s1","workingDirectory":"/w","event":"Stop","observedAt":100.5,)"
       R"("terminal":{"tty":"t1"}})"},
      {"oversized kitty window", hook("Stop"), AgentKind::claudeCode,
       {{"KITTY_WINDOW_ID", std::string(65, '1')}, {"KITTY_LISTEN_ON", "tcp:1"}}, Ancestry::none,
       R"({"agent":"claudeCode","nativeSessionID":"s1","workingDirectory":"/w","event":"Stop","observedAt":100.5,)"
       R"("terminal":{"listenAddress":"tcp:1"}})"},
      {"kitty window of 64 bytes", hook("Stop"), AgentKind::claudeCode, {{"KITTY_WINDOW_ID", e128}}, Ancestry::none,
       (R"({"agent":"claudeCode","nativeSessionID":"s1","workingDirectory":"/w","event":"Stop","observedAt":100.5,)"
               R"("terminal":{"kittyWindowID":")" + e128 + "\"}}")
                  },
      {"herdr pane without socket", hook("Stop"), AgentKind::claudeCode, {{"HERDR_PANE_ID", "p"}}, Ancestry::none,
       stopClaude},
      {"herdr pane of 129 bytes", hook("Stop"), AgentKind::claudeCode,
       {{"HERDR_SOCKET_PATH", "/s"}, {"HERDR_PANE_ID", std::string(129, 'p')}}, Ancestry::none, stopClaude},
      {"herdr pane", hook("Stop"), AgentKind::claudeCode, {{"HERDR_SOCKET_PATH", "/s"}, {"HERDR_PANE_ID", "p"}},
       Ancestry::none,
       R"({"agent":"claudeCode","nativeSessionID":"s1","workingDirectory":"/w","event":"Stop","observedAt":100.5,)"
       R"("herdr":{"socketPath":"/s","paneID":"p"}})"},
      {"control character in the environment", hook("Stop"), AgentKind::claudeCode,
       {{"WARP_FOCUS_URL", "warp://x\x1b"}, {"TTY", ""}}, Ancestry::none, stopClaude},
  };
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique;
// "codex under node" becomes codex_under_node.
INSTANTIATE_TEST_SUITE_P(HookInputs, Normalize, ::testing::ValuesIn(cases()), [](const auto& info) {
  std::string name;
  // The cast is needed because isalnum is undefined for the negative values a plain char may hold.
  for (const char c : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

TEST(NormalizeLimits, ParsesInputUpToOneMebibyte) {
  const std::string body = hook("Stop");
  // Trailing spaces are valid JSON, so the length alone decides. The body has 55 bytes and gets
  // 1,048,521 spaces; one space more, further down, must turn the report into none.
  std::string exact = body + std::string(LifecycleReport::maximumInputBytes - body.size(), ' ');
  // Pins the constant itself, since the padding is computed from it and would follow any other
  // limit.
  ASSERT_EQ(exact.size(), 1'048'576u);
  EXPECT_TRUE(LifecycleReport::normalize(exact, AgentKind::claudeCode, {}, {}, observedAt).has_value());
  exact += ' ';
  EXPECT_FALSE(LifecycleReport::normalize(exact, AgentKind::claudeCode, {}, {}, observedAt).has_value());
}

TEST(NormalizeLimits, GivesEveryReportAFreshIdentifier) {
  const auto first = LifecycleReport::normalize(hook("Stop"), AgentKind::claudeCode, {}, {}, observedAt);
  const auto second = LifecycleReport::normalize(hook("Stop"), AgentKind::claudeCode, {}, {}, observedAt);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->id, second->id);
  // The session id spells the agent claude-code, while the report's JSON has claudeCode; the two
  // are not interchangeable.
  EXPECT_EQ(first->sessionID(), "claude-code:s1");
}

TEST(LifecycleEvents, GiveTheirStatuses) {
  const std::vector<std::pair<LifecycleEvent, SessionStatus>> table = {
      {LifecycleEvent::sessionStart, SessionStatus::idle},
      {LifecycleEvent::sessionCompacted, SessionStatus::idle},
      {LifecycleEvent::userQuestion, SessionStatus::waitingForUser},
      {LifecycleEvent::userPromptSubmit, SessionStatus::working},
      {LifecycleEvent::permissionRequest, SessionStatus::waitingForUser},
      {LifecycleEvent::preToolUse, SessionStatus::working},
      {LifecycleEvent::postToolUse, SessionStatus::working},
      {LifecycleEvent::postToolUseFailure, SessionStatus::working},
      {LifecycleEvent::stop, SessionStatus::idle},
      {LifecycleEvent::interrupt, SessionStatus::idle},
      {LifecycleEvent::sessionEnd, SessionStatus::ended},
  };
  // Makes a new event fail here until it has a row of its own.
  ASSERT_EQ(table.size(), allCases<LifecycleEvent>().size());
  for (const auto& [event, status] : table) EXPECT_EQ(lifecycleEvent::status(event), status) << rawValue(event);
  LifecycleReport report;
  report.event = LifecycleEvent::stop;
  EXPECT_EQ(report.status(), SessionStatus::idle);
  // An effective status takes precedence over the one derived from the event: Stop alone gives
  // idle, and with this set the report counts as working.
  report.effectiveStatus = SessionStatus::working;
  EXPECT_EQ(report.status(), SessionStatus::working);
  report.agent = AgentKind::codex;
  report.nativeSessionID = "x";
  EXPECT_EQ(report.sessionID(), "codex:x");
}

}  // namespace normalizeTests
}  // namespace
}  // namespace vessamire
