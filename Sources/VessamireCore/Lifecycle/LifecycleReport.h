// One normalised lifecycle event of a Claude Code or Codex session, as the
// agent's hook reported it through lumbra-hook: which session, which event,
// when, and where the agent runs (its process, terminal and Herdr pane).
// `normalize` checks and reduces the hook's input and environment; it never
// fails, it refuses by returning nothing.
//
//   auto report = LifecycleReport::normalize(stdinBytes, AgentKind::claudeCode,
//                                            environment, LifecycleProcessContext::ancestry(), now);
//
// JSON: keys in declared order ("id", "agent", "nativeSessionID",
// "workingDirectory", "event", "observedAt", then "process", "terminal",
// "herdr", "effectiveStatus" when present); readers accept any order. "id"
// is the upper-case canonical UUID; "observedAt" seconds since 2001;
// "process.startedAt" seconds since 1970.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Awareness/ProcessReference.h"
#include "Foundation/Environment.h"
#include "Foundation/Json.h"
#include "Foundation/Time.h"
#include "Jump/RunningProcess.h"
#include "Lifecycle/LifecycleTerminalContext.h"
#include "Platform/UUID.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

enum class LifecycleEvent {
  sessionStart,
  sessionCompacted,
  userQuestion,
  userPromptSubmit,
  permissionRequest,
  preToolUse,
  postToolUse,
  postToolUseFailure,
  stop,
  interrupt,
  sessionEnd,
};
template <>
struct EnumNames<LifecycleEvent> {
  static constexpr std::array<std::string_view, 11> names = {
      "SessionStart", "SessionCompacted", "UserQuestion", "UserPromptSubmit", "PermissionRequest", "PreToolUse",
      "PostToolUse",  "PostToolUseFailure", "Stop",     "Interrupt",        "SessionEnd"};
};

namespace lifecycleEvent {
SessionStatus status(LifecycleEvent event);
}  // namespace lifecycleEvent

struct LifecycleHerdrContext {
  std::string socketPath;
  std::string paneID;
  bool operator==(const LifecycleHerdrContext&) const = default;
};

struct LifecycleReport {
  static constexpr size_t maximumInputBytes = 1'048'576;

  UUID id;
  AgentKind agent = AgentKind::claudeCode;
  std::string nativeSessionID;
  std::string workingDirectory;
  LifecycleEvent event = LifecycleEvent::sessionStart;
  Time observedAt = 0;
  std::optional<ProcessReference> process;
  std::optional<LifecycleTerminalContext> terminal;
  std::optional<LifecycleHerdrContext> herdr;
  // Set only by the report file writer, for compaction reports.
  std::optional<SessionStatus> effectiveStatus;

  // "claude-code:" or "codex:" and the native session id.
  std::string sessionID() const;
  // The effective status when present, else the event's.
  SessionStatus status() const;

  // A string value that is not empty, has at most `limit` UTF-8 bytes and
  // holds no control or format character (general categories Cc, Cf).
  static std::optional<std::string> text(const Json* value, size_t limit);
  static std::optional<std::string> text(const Environment& environment, const std::string& name, size_t limit);

  // The report for one hook event, or nothing when the event is refused.
  // `ancestry` is the hook's parent processes, nearest first. The tool's
  // hook and the permission request of a question tool (AskUserQuestion,
  // ExitPlanMode, Codex's request_user_input) are reported as a
  // userQuestion: the user is asked, not asked for a tool's permission.
  [[nodiscard]] static std::optional<LifecycleReport> normalize(std::string_view input, AgentKind agent,
                                                  const Environment& environment,
                                                  const std::vector<RunningProcess>& ancestry, Time observedAt);

  bool operator==(const LifecycleReport&) const = default;
};

namespace lifecycleReport {
// The JSON object with its keys in declared order (what the files hold).
OrderedJson orderedJson(const LifecycleReport& report);
}  // namespace lifecycleReport

template <>
struct JsonCoding<LifecycleHerdrContext> {
  static Json encode(const LifecycleHerdrContext& value);
  static LifecycleHerdrContext decode(const Json& value);
};
template <>
struct JsonCoding<LifecycleReport> {
  static Json encode(const LifecycleReport& value);
  static LifecycleReport decode(const Json& value);
};

}  // namespace vessamire
