// A Claude Code session watched the way the app watches it: its transcript
// through the parser, its lifecycle reports through real report files, and
// its permission requests as prompts. Hook inputs and transcript lines are
// written in the shapes Claude Code 2.1 gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Lifecycle/HookSessionPresentation.h"
#include "Lifecycle/LifecycleReportFile.h"
#include "Listeners/ClaudeCodeTranscriptParser.h"
#include "Notifications/HookAttentionActivities.h"
#include "Prompts/PermissionPrompt.h"
#include "Sessions/SessionRegistry.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {

using testing::TemporaryDirectory;

// The id as hook inputs and transcript lines carry it. The registry and the prompts use sessionID,
// which has the agent prefix.
const std::string nativeSession = "9b2f7c1e-4d3a-4f6b-8e2d-5c1a0b9f3e7d";
const std::string sessionID = "claude-code:" + nativeSession;
const std::set<AgentKind> enabled = {AgentKind::claudeCode};

// Seconds after 2026-05-04T10:00:00Z.
Time at(double seconds) { return TimeBase::fromUnixSeconds(1777888800.0 + seconds); }
// Fills in just the seconds field, so the argument must stay below 60. It names the same instant
// as at(): 3.05 becomes 10:00:03.050, which lets transcript lines and reports be ordered against
// each other.
std::string timestamp(double seconds) {
  char text[40];
  std::snprintf(text, sizeof text, "2026-05-04T10:00:%06.3fZ", seconds);
  return text;
}

// ---- Hook inputs ----

std::string hookInput(const std::string& event, const std::string& rest = "") {
  // The rest is pasted in before the closing brace, so it must be empty or start with a comma.
  // Nothing is escaped here or in the other builders: a quote or backslash in an argument would
  // break the JSON.
  return R"({"session_id":")" + nativeSession + R"(","transcript_path":"/home/u/.claude/projects/-home-u-shop/)" +
         nativeSession + R"(.jsonl","cwd":"/home/u/shop","permission_mode":"default","hook_event_name":")" + event +
         "\"" + rest + "}";
}
// Returns a JSON object, to be pasted without quotes as the tool's input. Tests use one such text
// for the hook inputs and the transcript line, so that both describe the same call.
std::string bashInput(const std::string& command, const std::string& description) {
  return R"({"command":")" + command + R"(","description":")" + description + R"("})";
}
// The id must be the one in the transcript's tool use line when both are meant to be the same
// call.
std::string preToolUse(const std::string& input, const std::string& toolUseID) {
  return hookInput("PreToolUse", R"(,"tool_name":"Bash","tool_input":)" + input + R"(,"tool_use_id":")" + toolUseID + "\"");
}
std::string postToolUse(const std::string& input, const std::string& toolUseID) {
  return hookInput("PostToolUse", R"(,"tool_name":"Bash","tool_input":)" + input +
                                      R"(,"tool_response":{"stdout":"","stderr":"","interrupted":false,"isImage":false},"tool_use_id":")" +
                                      toolUseID + "\"");
}
// Has no tool_use_id, unlike the two inputs above, so nothing in it names the tool call by id.
std::string permissionRequest(const std::string& input) {
  return hookInput("PermissionRequest",
                   R"(,"tool_name":"Bash","tool_input":)" + input +
                       R"(,"permission_suggestions":[{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"sleep:*"}],"behavior":"allow","destination":"localSettings"}])");
}
// Built at program start from nativeSession, which is ready by then because it is defined earlier
// in the same source file. The stop and sessionEnd constants rely on the same order.
const std::string sessionStart = hookInput("SessionStart", R"(,"source":"startup","model":"claude-sonnet-4-5")");
std::string userPromptSubmit(const std::string& prompt) {
  return hookInput("UserPromptSubmit", R"(,"prompt":")" + prompt + "\"");
}
const std::string stop = hookInput("Stop", R"(,"stop_hook_active":false)");
const std::string sessionEnd = hookInput("SessionEnd", R"(,"reason":"prompt_input_exit")");

// ---- Transcript lines ----

struct Line {
  std::string text;
  bool sidechain = false;  // read from the sub-agent's own transcript
};

// Leaves the JSON object open, so the caller has to add the message and the closing brace. A
// sub-agent's line gets an agentId but keeps the session id of the main session.
std::string head(const std::string& type, const std::string& uuid, double seconds, bool sidechain = false) {
  return R"({"parentUuid":null,"isSidechain":)" + std::string(sidechain ? "true" : "false") +
         (sidechain ? R"(,"agentId":"a4e1c9")" : "") +
         R"(,"userType":"external","cwd":"/home/u/shop","sessionId":")" + nativeSession +
         R"(","version":"2.1.346","gitBranch":"main","type":")" + type + R"(","uuid":")" + uuid +
         R"(","timestamp":")" + timestamp(seconds) + "\"";
}
Line prompt(const std::string& uuid, double seconds, const std::string& text) {
  return {head("user", uuid, seconds) + R"(,"message":{"role":"user","content":")" + text + "\"}}"};
}
// The uuid names the line, while the id names the tool call that a later toolResult refers to. The
// sidechain flag goes both into the text and into the Line, where it selects the transcript.
Line toolUse(const std::string& uuid, double seconds, const std::string& id, const std::string& name,
             const std::string& input, bool sidechain = false) {
  return {head("assistant", uuid, seconds, sidechain) +
              R"(,"message":{"id":"msg_)" + uuid + R"(","type":"message","role":"assistant","model":"claude-sonnet-4-5","content":[{"type":"tool_use","id":")" +
              id + R"(","name":")" + name + R"(","input":)" + input + R"(}],"stop_reason":"tool_use"}})",
          sidechain};
}
// A result is a line of type "user", like a prompt, and is told apart by its content. Denials and
// interruptions are written with isError set.
Line toolResult(const std::string& uuid, double seconds, const std::string& id, const std::string& content,
                bool isError) {
  return {head("user", uuid, seconds) + R"(,"message":{"role":"user","content":[{"tool_use_id":")" + id +
          R"(","type":"tool_result","content":")" + content + R"(","is_error":)" + (isError ? "true" : "false") +
          "}]}}"};
}
// Ends with "end_turn" where a tool use line has "tool_use". In the main transcript this finishes
// the turn, and the tests expect an idle session after it.
Line reply(const std::string& uuid, double seconds, const std::string& text, bool sidechain = false) {
  return {head("assistant", uuid, seconds, sidechain) +
              R"(,"message":{"id":"msg_)" + uuid + R"(","type":"message","role":"assistant","model":"claude-sonnet-4-5","content":[{"type":"text","text":")" +
              text + R"("}],"stop_reason":"end_turn"}})",
          sidechain};
}
// What Claude Code writes when the user presses Esc while a tool runs.
Line interruption(const std::string& uuid, double seconds) {
  // Also of type "user", but its fixed text is no prompt: the wait cases expect the session to be
  // idle after it.
  return {head("user", uuid, seconds) +
          R"(,"message":{"role":"user","content":[{"type":"text","text":"[Request interrupted by user for tool use]"}]}})"};
}
// Does not start with head(), since this kind of line has neither a uuid nor a timestamp.
Line customTitle(const std::string& title) {
  return {R"({"type":"custom-title","customTitle":")" + title + R"(","sessionId":")" + nativeSession + "\"}"};
}

// The session's transcript and one sub-agent's, read as the listener reads them.
class Transcripts {
 public:
  // Takes just the lines added since the last call. Parser states and offsets carry over, so a
  // tool result can follow its tool use in a later pass.
  std::vector<AgentActivity> read(const std::vector<Line>& lines) {
    std::vector<AgentActivity> activities;
    for (const Line& line : lines) {
      // A reference, so that the addition below moves the offset of the transcript this line
      // belongs to and leaves the other one alone.
      std::uint64_t& offset = line.sidechain ? subAgentOffset_ : offset_;
      parser_.appendActivities(line.text, offset, line.sidechain ? subAgent_ : main_, activities);
      // One more for the newline that the text leaves out: after a first line of 300 bytes, the
      // next one starts at 301.
      offset += line.text.size() + 1;
    }
    return activities;
  }

 private:
  // One parser serves both transcripts; what has to be kept apart is the state and the offset.
  ClaudeCodeTranscriptParser parser_{ToolCatalog::standard()};
  TranscriptState main_;
  TranscriptState subAgent_;
  std::uint64_t offset_ = 0;
  std::uint64_t subAgentOffset_ = 0;
};

// The app's side: each pass hands the listeners' new activities to the
// hooks, reads the stored reports, and applies everything in time order.
class HookedApp {
 public:
  // Must be the directory the fixture's report() writes to, or the passes find no reports.
  explicit HookedApp(std::string data) : data_(std::move(data)) {}

  void pass(const std::vector<AgentActivity>& listened) {
    // From here on the pass uses what passive returns, not the listened list itself.
    std::vector<AgentActivity> activities = hooks.passive(listened);
    const auto reports = LifecycleReportFile::read(data_);
    presentation.receive(reports);
    // The sessions given here are still those from before this pass, because its activities are
    // applied at the end.
    const auto fromHooks = hooks.receive(reports, enabled, registry.sessions());
    activities.insert(activities.end(), fromHooks.begin(), fromHooks.end());
    // The list holds the listened activities first and then those from the hooks, so it has to be
    // merged by time. A stable sort keeps that order for equal times, so the listened activity is
    // applied first.
    std::stable_sort(activities.begin(), activities.end(),
                     [](const AgentActivity& a, const AgentActivity& b) { return a.timestamp < b.timestamp; });
    apply(activities);
  }

  // The request arrived on the prompts socket.
  void ask(const std::string& input, Time receivedAt) {
    auto prompt = PermissionPrompt::make(input, receivedAt);
    // A fatal failure leaves just this helper and the calling test goes on. The same holds for
    // allow() and the fixture's report().
    ASSERT_TRUE(prompt.has_value());
    prompts.push_back(std::move(*prompt));
  }

  // The user allows the pending prompt in the app; the decision line goes back.
  void allow(Time when) {
    // The reply goes to the front prompt and then all are cleared, so a second pending prompt
    // would be lost without an answer.
    ASSERT_EQ(prompts.size(), 1u);
    // A copy, since clearing the list destroys the element and its session id is needed
    // afterwards.
    const PermissionPrompt prompt = prompts.front();
    const auto line = prompt.reply({PermissionPrompt::Options{{0}}});
    ASSERT_TRUE(line.has_value());
    // The line holds a plain allow, with nothing of the rule that the request suggested.
    EXPECT_EQ(*line, R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})");
    prompts.clear();
    // Applied at once, with the time of the user's answer, rather than in the next pass.
    apply(hooks.answered(prompt.sessionID, when));
  }

  std::optional<AgentSession> shown() const {
    // Two layers in a fixed order: the hooks' status goes over the registry's sessions, then the
    // pending prompts go over that result. Nothing is stored, so a test can ask after any pass.
    const auto overlaid = presentation.presenting(registry.sessions(), enabled);
    for (const auto& session : PermissionPrompt::presenting(overlaid, prompts)) {
      if (session.id == sessionID) return session;
    }
    return std::nullopt;
  }

  SessionRegistry registry;
  HookAttentionActivities hooks;
  HookSessionPresentation presentation;
  std::vector<PermissionPrompt> prompts;
  // What the registry accepted, in the order it was applied, for comparison with a registry that
  // has no hooks.
  std::vector<AgentActivity> applied;

 private:
  void apply(const std::vector<AgentActivity>& activities) {
    for (const auto& activity : activities) {
      // An activity that the registry turns down is left out, so the counts show what took effect
      // and not what was offered.
      if (isApplied(registry.apply(activity))) applied.push_back(activity);
    }
  }

  std::string data_;
};

class HookTranscript : public ::testing::Test {
 protected:
  // lumbra-hook --report claude, run by Claude Code at `seconds`.
  void report(const std::string& input, double seconds) {
    // The environment and the process ancestry are empty, so the report depends on the input and
    // the time alone and not on the machine that runs the test.
    const auto report = LifecycleReport::normalize(input, AgentKind::claudeCode, {}, {}, at(seconds));
    ASSERT_TRUE(report.has_value()) << input;
    ASSERT_TRUE(LifecycleReportFile::write(*report, data).hasValue());
  }

  TemporaryDirectory directory;
  // Has to stand after directory, because members are initialized in the order of their
  // declaration. The wait test points it to another directory for each case, and report() writes
  // to wherever it points at that moment.
  std::string data = directory / "data";
};

// The milestones among the activities, by id.
std::vector<std::string> milestones(const std::vector<AgentActivity>& activities) {
  // Keeps the order of the activities, so comparing two results compares their order too.
  std::vector<std::string> found;
  for (const auto& activity : activities) {
    if (activity.milestone()) found.push_back(activity.id);
  }
  return found;
}

// The event type cannot be deduced from the argument, so callers must name it.
template <class Event>
long count(const std::vector<AgentActivity>& activities) {
  return std::count_if(activities.begin(), activities.end(),
                       [](const AgentActivity& activity) { return std::holds_alternative<Event>(activity.event); });
}

// A session that pushed, ran a sub-agent, got a title and finished its
// turn; then the user sent a new prompt that the transcript does not show yet.
TEST_F(HookTranscript, KeepsWhatOnlyTheTranscriptTells) {
  const std::string push = bashInput("git push origin main", "Push the fix");
  // Each entry is one pass and belongs to the entry of reports with the same index. The loop runs
  // over the size of this list, so both need the same length, and passes without new lines need an
  // empty entry.
  const std::vector<std::vector<Line>> lines = {
      {},
      {prompt("u1", 1, "push the fix"), toolUse("a1", 3, "toolu_01Push", "Bash", push)},
      {toolResult("u2", 5, "toolu_01Push", "To /srv/git/shop.git", false), customTitle("Ship the fix"),
       toolUse("s1", 6, "toolu_01Grep", "Grep", R"({"pattern":"TODO"})", true), reply("s2", 7, "Found 3.", true),
       reply("a2", 8, "Pushed.")},
      {},
  };
  // The last entry is a prompt at 20 that has no transcript line, which is what makes the two
  // registries differ at the end.
  const std::vector<std::vector<std::pair<std::string, double>>> reports = {
      {{sessionStart, 0.5}},
      {{userPromptSubmit("push the fix"), 0.9}, {preToolUse(push, "toolu_01Push"), 3.05}},
      {{postToolUse(push, "toolu_01Push"), 5.05}, {stop, 8.05}},
      {{userPromptSubmit("now tag it"), 20}},
  };

  HookedApp hooked(data);
  // Gets the same lines without any hooks and so gives the expected values for the comparisons
  // below.
  SessionRegistry plain;
  std::vector<AgentActivity> plainApplied;
  // Two readers, because reading moves the parser state and the offsets; a shared one would see
  // every line twice.
  Transcripts hookedTranscripts;
  Transcripts plainTranscripts;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Reports are written first so that the pass right after finds them.
    for (const auto& [input, seconds] : reports[i]) report(input, seconds);
    hooked.pass(hookedTranscripts.read(lines[i]));
    for (const auto& activity : plainTranscripts.read(lines[i])) {
      if (isApplied(plain.apply(activity))) plainApplied.push_back(activity);
    }
  }

  const auto withHooks = hooked.registry.session(sessionID);
  const auto withoutHooks = plain.session(sessionID);
  ASSERT_TRUE(withHooks && withoutHooks);
  // The push shows up in the transcript at 3 and 5 and in the reports at 3.05 and 5.05, but must
  // give a single milestone. Its id is made of the session, the tool call and the kind.
  EXPECT_EQ(milestones(hooked.applied), (std::vector<std::string>{sessionID + ":toolu_01Push#codePushed"}));
  EXPECT_EQ(milestones(hooked.applied), milestones(plainApplied));
  // Makes sure there is a sub-agent at all, as two empty lists would also be equal. The check on
  // the summary below does the same.
  ASSERT_EQ(withoutHooks->subAgents.size(), 1u);
  EXPECT_EQ(withHooks->subAgents, withoutHooks->subAgents);
  ASSERT_TRUE(withoutHooks->lastActivitySummary.has_value());
  EXPECT_EQ(withHooks->lastActivitySummary, withoutHooks->lastActivitySummary);
  EXPECT_EQ(withHooks->title, "Ship the fix");
  // Each prompt and tool use is counted once, as without the hooks.
  EXPECT_EQ(count<events::PromptSubmitted>(hooked.applied), count<events::PromptSubmitted>(plainApplied));
  EXPECT_EQ(count<events::ToolUsed>(hooked.applied), count<events::ToolUsed>(plainApplied));

  // The status is the hooks': the new prompt, which only they know of yet.
  EXPECT_EQ(withoutHooks->status, SessionStatus::idle);
  const auto shown = hooked.shown();
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->status, SessionStatus::working);
  // The overlay changes the status, while the summary still comes from the transcript.
  EXPECT_EQ(shown->lastActivitySummary, withoutHooks->lastActivitySummary);
}

// One pass of the app: reports written since the last, requests that
// arrived on the prompts socket, new transcript lines, and the user's
// answer in the app.
struct WaitStep {
  std::vector<std::pair<std::string, double>> reports;
  // Separate from the reports, because the same request can reach the app by both ways and in
  // different passes.
  std::vector<std::pair<std::string, double>> requests;
  std::vector<Line> lines;
  // Needs exactly one pending prompt, from this step's requests or an earlier step's.
  std::optional<double> allowedAt;
  // The status expected once the whole step is done.
  SessionStatus shown;
};

struct WaitCase {
  const char* name;
  std::vector<WaitStep> steps;
};

TEST_F(HookTranscript, AWaitEndsWhenItEnds) {
  const std::string sleep = bashInput("sleep 30", "Wait half a minute");
  const Line asks = toolUse("a1", 3, "toolu_01Sleep", "Bash", sleep);
  // An interruption leaves two lines: the failed tool result at 9 and the user's note at 9.3. Both
  // are later than the request at 3.1 and the answer at 5.
  const std::vector<Line> interrupted = {
      toolResult("u2", 9, "toolu_01Sleep", "[Request interrupted by user for tool use]", true),
      interruption("u3", 9.3)};
  // The common start: the tool call is known from the transcript at 3 and from its report at 3.05,
  // and no permission has been asked for yet.
  const WaitStep pre{{{preToolUse(sleep, "toolu_01Sleep"), 3.05}}, {}, {prompt("u1", 1, "wait a bit"), asks}, {},
                     SessionStatus::working};
  // The common end, at 12 and so after everything else: however the wait ended, the session must
  // still be able to end.
  const WaitStep ends{{{sessionEnd, 12}}, {}, {}, {}, SessionStatus::ended};
  // The cases differ in where the request is answered and in which pass its report is read. In the
  // fourth, the prompt comes one pass before the report; when the report is read, still with its
  // time of 3.1, the answer at 5 has been given and the session must not wait again.
  const std::vector<WaitCase> cases = {
      {"AllowedInTheAppThenInterrupted",
       {pre,
        {{{permissionRequest(sleep), 3.1}}, {{permissionRequest(sleep), 3.1}}, {}, {}, SessionStatus::waitingForUser},
        {{}, {}, {}, 5.0, SessionStatus::working},
        {{}, {}, interrupted, {}, SessionStatus::idle},
        ends}},
      {"AllowedInTheTerminalThenInterrupted",
       {pre,
        {{{permissionRequest(sleep), 3.1}}, {}, {}, {}, SessionStatus::waitingForUser},
        {{}, {}, interrupted, {}, SessionStatus::idle},
        ends}},
      {"InterruptedBeforeTheRequestsReportIsRead",
       {pre, {{{permissionRequest(sleep), 3.1}}, {}, interrupted, {}, SessionStatus::idle}, ends}},
      {"AllowedInTheAppBeforeTheRequestsReportIsRead",
       {pre,
        {{}, {{permissionRequest(sleep), 3.1}}, {}, {}, SessionStatus::waitingForUser},
        {{{permissionRequest(sleep), 3.1}}, {}, {}, 5.0, SessionStatus::working},
        {{}, {}, interrupted, {}, SessionStatus::idle},
        ends}},
      {"TheTurnEndsAfterADenial",
       {pre,
        {{{permissionRequest(sleep), 3.1}}, {}, {}, {}, SessionStatus::waitingForUser},
        {{}, {}, {toolResult("u2", 6, "toolu_01Sleep", "The user doesn't want to proceed with this tool use.", true),
                  reply("a2", 7, "Understood, I will not wait.")}, {}, SessionStatus::idle},
        ends}},
  };
  for (const auto& c : cases) {
    TemporaryDirectory caseDirectory;
    // Set before the app is made, because the app keeps its own copy of the path. A directory for
    // each case keeps one case's reports out of the next.
    data = caseDirectory / "data";
    HookedApp app(data);
    Transcripts transcripts;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const WaitStep& step = c.steps[i];
      for (const auto& [input, seconds] : step.reports) report(input, seconds);
      for (const auto& [input, seconds] : step.requests) app.ask(input, at(seconds));
      // Comes before the pass, so the answer is applied before this step's reports are read.
      if (step.allowedAt) app.allow(at(*step.allowedAt));
      app.pass(transcripts.read(step.lines));
      const auto shown = app.shown();
      // A missing session ends the whole test, since the checks below read from it; a wrong status
      // is noted and the steps go on.
      ASSERT_TRUE(shown.has_value()) << c.name << ", step " << i;
      EXPECT_EQ(shown->status, step.shown) << c.name << ", step " << i;
      // A question left over after the wait would still ask the user for something already
      // settled.
      if (step.shown != SessionStatus::waitingForUser) {
        EXPECT_FALSE(shown->question.has_value()) << c.name << ", step " << i;
      }
      // While a prompt is pending, the question shown must be the prompt's own, since that is the
      // one the user answers.
      if (!app.prompts.empty()) {
        EXPECT_EQ(shown->question, app.prompts.front().question) << c.name << ", step " << i;
      }
    }
  }
}

}  // namespace
}  // namespace vessamire
