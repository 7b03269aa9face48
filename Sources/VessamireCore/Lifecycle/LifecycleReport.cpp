/*
 * Hook input in JSON becomes a checked report, which is then written to and read from JSON.
 * Normalizing first refuses input that lacks an identity, a directory or a known event, or that
 * speaks for a sub-agent; next it refines the event from the payload, and last it adds the
 * process, terminal and pane where they belong to the session. Missing required fields refuse the
 * whole report, while missing context is merely left out. The two encoders and the decoder share
 * their key names, so a key must change in all of them together.
 */
#include "Lifecycle/LifecycleReport.h"

#include <unicode/uchar.h>

#include <array>

#include "Foundation/JsonCoding.h"
#include "Foundation/Text.h"
#include "Lifecycle/LifecycleProcessContext.h"
#include "Sessions/AgentQuestion.h"

namespace vessamire {

namespace lifecycleEvent {
// The status an event implies by itself; LifecycleReport::status asks for it only when the report
// carries no effective status.
SessionStatus status(LifecycleEvent event) {
  switch (event) {
    case LifecycleEvent::sessionStart:
    case LifecycleEvent::sessionCompacted:
    case LifecycleEvent::stop:
    case LifecycleEvent::interrupt: return SessionStatus::idle;
    case LifecycleEvent::userQuestion:
    case LifecycleEvent::permissionRequest: return SessionStatus::waitingForUser;
    case LifecycleEvent::userPromptSubmit:
    case LifecycleEvent::preToolUse:
    case LifecycleEvent::postToolUse:
    case LifecycleEvent::postToolUseFailure: return SessionStatus::working;
    case LifecycleEvent::sessionEnd: return SessionStatus::ended;
  }
  // Reached only by a value outside the enumeration, since each case above returns.
  return SessionStatus::idle;
}
}  // namespace lifecycleEvent

namespace {

struct Limits {
  // These limits count bytes of UTF-8, not characters.
  static constexpr size_t sessionID = 128;
  static constexpr size_t path = 4096;
  static constexpr size_t kittyWindowID = 64;
  static constexpr size_t herdrPaneID = 128;
};

// A value passes whole or not at all; nothing is trimmed or cleaned. Empty text fails, so an empty
// variable counts as absent. Control characters such as a line break fail, and so do format
// characters such as a zero-width joiner or a direction mark, which would be invisible when shown.
bool passesTextCheck(std::string_view value, size_t limit) {
  if (value.empty() || value.size() > limit) return false;
  size_t at = 0;
  while (at < value.size()) {
    // The decoder moves the position past the scalar it returns, which is what advances this loop.
    const char32_t scalar = text::decodeScalar(value, at);
    const auto category = u_charType(static_cast<UChar32>(scalar));
    if (category == U_CONTROL_CHAR || category == U_FORMAT_CHAR) return false;
  }
  return true;
}

using json::member;

// Names are compared exactly, with case. Agents other than Claude Code are judged by Codex's rule.
bool isQuestionTool(AgentKind agent, std::string_view tool) {
  static constexpr std::array<std::string_view, 2> claude = {"AskUserQuestion", "ExitPlanMode"};
  if (agent == AgentKind::claudeCode) {
    for (const auto name : claude) {
      if (name == tool) return true;
    }
    return false;
  }
  return AgentQuestion::isCodexQuestionTool(tool);
}

// Narrows the event the hook named by looking into its payload. A field that is missing or of the
// wrong type leaves the event as it was.
LifecycleEvent refined(LifecycleEvent event, const Json& input, AgentKind agent) {
  switch (event) {
    case LifecycleEvent::sessionStart: {
      const Json* source = member(input, "source");
      // The agent starts a session again after compacting it; without this case the restart would
      // report idle over a turn that may still be going on.
      if (source && source->is_string() && source->get_ref<const std::string&>() == "compact") {
        return LifecycleEvent::sessionCompacted;
      }
      return event;
    }
    // Claude Code asks its permission hook for a question tool too, right
    // after the tool's own hook: the report file keeps only the newer
    // report, which must still say that the user is asked a question.
    case LifecycleEvent::preToolUse:
    case LifecycleEvent::permissionRequest: {
      const Json* tool = member(input, "tool_name");
      if (tool && tool->is_string() && isQuestionTool(agent, tool->get_ref<const std::string&>())) {
        return LifecycleEvent::userQuestion;
      }
      return event;
    }
    case LifecycleEvent::postToolUseFailure: {
      const Json* interrupt = member(input, "is_interrupt");
      // Only the boolean true counts. With it the failure means idle instead of working, because
      // the user stopped the tool; the string "true" changes nothing.
      if (interrupt && interrupt->is_boolean() && interrupt->get<bool>()) return LifecycleEvent::interrupt;
      return event;
    }
    // The remaining events are listed rather than caught by a default, so a compiler can warn when
    // a new event is not handled here.
    case LifecycleEvent::sessionCompacted:
    case LifecycleEvent::userQuestion:
    case LifecycleEvent::userPromptSubmit:
    case LifecycleEvent::postToolUse:
    case LifecycleEvent::stop:
    case LifecycleEvent::interrupt:
    case LifecycleEvent::sessionEnd: return event;
  }
  return event;
}

// Arguments are compared whole, so a path that merely contains "daemon" does not match.
bool runsAsCodexService(const RunningProcess& process) {
  for (const auto& argument : process.arguments) {
    if (argument == "app-server" || argument == "daemon") return true;
  }
  return false;
}

}  // namespace

std::string LifecycleReport::sessionID() const {
  // Every kind but Claude Code gets the Codex prefix; normalize lets only these two kinds through.
  // The result, such as "claude-code:abc", is the key under which hook reports meet the listeners'
  // sessions.
  return std::string(agent == AgentKind::claudeCode ? "claude-code:" : "codex:") + nativeSessionID;
}

SessionStatus LifecycleReport::status() const {
  return effectiveStatus ? *effectiveStatus : lifecycleEvent::status(event);
}

// Text from the payload: a missing member, a value that is no string and a string that fails the
// check all give none, so callers need not tell them apart.
std::optional<std::string> LifecycleReport::text(const Json* value, size_t limit) {
  if (!value || !value->is_string()) return std::nullopt;
  const auto& string = value->get_ref<const std::string&>();
  if (!passesTextCheck(string, limit)) return std::nullopt;
  return string;
}

std::optional<std::string> LifecycleReport::text(const Environment& environment, const std::string& name,
                                                 size_t limit) {
  const auto found = environment.find(name);
  if (found == environment.end()) return std::nullopt;
  // Environment values are raw bytes and may not be UTF-8, so they are repaired before being
  // decoded. The limit applies to the repaired text, whose length can differ from the original's.
  std::string value = text::repairUTF8(found->second);
  if (!passesTextCheck(value, limit)) return std::nullopt;
  return value;
}

std::optional<LifecycleReport> LifecycleReport::normalize(std::string_view input, AgentKind agent,
                                                          const Environment& environment,
                                                          const std::vector<RunningProcess>& ancestry,
                                                          Time observedAt) {
  // The size is checked before parsing, so oversized input costs no parse.
  if (input.size() > maximumInputBytes) return std::nullopt;
  if (agent != AgentKind::claudeCode && agent != AgentKind::codex) return std::nullopt;
  const auto parsed = json::parse(input);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& hook = *parsed;

  const auto nativeSessionID = text(member(hook, "session_id"), Limits::sessionID);
  if (!nativeSessionID) return std::nullopt;
  const auto workingDirectory = text(member(hook, "cwd"), Limits::path);
  // Only an absolute directory is accepted, as a relative one would mean nothing outside the
  // hook's process.
  if (!workingDirectory || !workingDirectory->starts_with('/')) return std::nullopt;
  const Json* eventName = member(hook, "hook_event_name");
  if (!eventName || !eventName->is_string()) return std::nullopt;
  const auto event = enumFromRaw<LifecycleEvent>(eventName->get_ref<const std::string&>());
  // These two events arise only from refining another one, so input that names them directly is
  // refused.
  if (!event || *event == LifecycleEvent::sessionCompacted || *event == LifecycleEvent::userQuestion) {
    return std::nullopt;
  }
  // Sub-agents' events belong to their parent session; the hook reports
  // only the session itself.
  if (text(member(hook, "agent_id"), Limits::path) || text(member(hook, "parent_session_id"), Limits::path)) {
    return std::nullopt;
  }
  // A thread id equal to the session id is the session itself and passes; a different one refuses
  // the report.
  if (const auto thread = text(member(hook, "thread_id"), Limits::path); thread && *thread != *nativeSessionID) {
    return std::nullopt;
  }

  LifecycleReport report;
  report.id = UUID::random();
  report.agent = agent;
  report.nativeSessionID = *nativeSessionID;
  report.workingDirectory = *workingDirectory;
  // Refining comes after the check above, which would otherwise refuse the very events it
  // produces.
  report.event = refined(*event, hook, agent);
  report.observedAt = observedAt;

  // A Codex hook running for another thread than the one it reports, or
  // under Codex's background service, sits in no terminal of the session.
  bool withContext = true;
  if (agent == AgentKind::codex) {
    // The thread in the environment only withholds the context, whereas a foreign thread in the
    // payload refuses the whole report.
    if (const auto thread = text(environment, "CODEX_THREAD_ID", Limits::path); thread && *thread != *nativeSessionID) {
      withContext = false;
    }
  }
  // Null when the nearest agent in the ancestry is of another kind or there is none; the report
  // then carries no process, but can still carry a terminal from the environment.
  const RunningProcess* process = LifecycleProcessContext::agent(ancestry, agent);
  if (agent == AgentKind::codex && process && runsAsCodexService(*process)) withContext = false;
  // Leaving here keeps the session, event and time but drops process, terminal and pane together,
  // since all three would point to the wrong place.
  if (!withContext) return report;

  if (process) {
    ProcessReference reference{process->pid, std::nullopt};
    // The start time goes with the pid because the system reuses pids; together they tell this
    // process from a later one with the same number.
    if (process->startedAt) reference.startedAt = TimeBase::toUnixSeconds(*process->startedAt);
    report.process = reference;
  }

  LifecycleTerminalContext terminal;
  terminal.kittyWindowID = text(environment, "KITTY_WINDOW_ID", Limits::kittyWindowID);
  terminal.listenAddress = text(environment, "KITTY_LISTEN_ON", Limits::path);
  terminal.warpFocusURL = text(environment, "WARP_FOCUS_URL", Limits::path);
  // The device read from the agent's process is preferred; the variable serves when there is no
  // such process or it has no terminal.
  terminal.tty = process && process->tty ? process->tty : text(environment, "TTY", Limits::path);
  // An empty context is left absent, so that readers need only test whether there is one.
  if (!terminal.isEmpty()) report.terminal = terminal;

  const auto socketPath = text(environment, "HERDR_SOCKET_PATH", Limits::path);
  const auto paneID = text(environment, "HERDR_PANE_ID", Limits::herdrPaneID);
  // A pane id means something only on its own socket, so the pair is stored complete or not at
  // all.
  if (socketPath && paneID) report.herdr = LifecycleHerdrContext{*socketPath, *paneID};
  return report;
}

namespace lifecycleReport {
// Adds the fields in a fixed sequence and gives absent optional ones no key, instead of writing
// null.
OrderedJson orderedJson(const LifecycleReport& report) {
  OrderedJson object = OrderedJson::object();
  object["id"] = report.id.uppercasedText();
  object["agent"] = std::string(rawValue(report.agent));
  object["nativeSessionID"] = report.nativeSessionID;
  object["workingDirectory"] = report.workingDirectory;
  object["event"] = std::string(rawValue(report.event));
  object["observedAt"] = report.observedAt;
  if (report.process) object["process"] = processReference::orderedJson(*report.process);
  if (report.terminal) object["terminal"] = lifecycleTerminalContext::orderedJson(*report.terminal);
  if (report.herdr) {
    OrderedJson herdr = OrderedJson::object();
    herdr["socketPath"] = report.herdr->socketPath;
    herdr["paneID"] = report.herdr->paneID;
    object["herdr"] = std::move(herdr);
  }
  // Written only when carried explicitly, so a reader can still tell it from a status implied by
  // the event.
  if (report.effectiveStatus) object["effectiveStatus"] = std::string(rawValue(*report.effectiveStatus));
  return object;
}
}  // namespace lifecycleReport

Json JsonCoding<LifecycleHerdrContext>::encode(const LifecycleHerdrContext& value) {
  Json object = Json::object();
  json::put(object, "socketPath", value.socketPath);
  json::put(object, "paneID", value.paneID);
  return object;
}

// The pane and its socket are both required here, matching the rule in normalize that one never
// stands alone.
LifecycleHerdrContext JsonCoding<LifecycleHerdrContext>::decode(const Json& value) {
  return {json::required<std::string>(value, "socketPath"), json::required<std::string>(value, "paneID")};
}

Json JsonCoding<LifecycleReport>::encode(const LifecycleReport& value) {
  Json object = Json::object();
  json::put(object, "id", value.id.uppercasedText());
  json::put(object, "agent", value.agent);
  json::put(object, "nativeSessionID", value.nativeSessionID);
  json::put(object, "workingDirectory", value.workingDirectory);
  json::put(object, "event", value.event);
  json::put(object, "observedAt", value.observedAt);
  json::put(object, "process", value.process);
  json::put(object, "terminal", value.terminal);
  json::put(object, "herdr", value.herdr);
  json::put(object, "effectiveStatus", value.effectiveStatus);
  return object;
}

LifecycleReport JsonCoding<LifecycleReport>::decode(const Json& value) {
  LifecycleReport report;
  const auto id = json::required<std::string>(value, "id");
  const auto uuid = UUID::parse(id);
  // The dereference below relies on json::fail not returning.
  if (!uuid) json::fail(DecodeError::Kind::dataCorrupted, "Attempted to decode UUID from invalid UUID string.");
  report.id = *uuid;
  report.agent = json::required<AgentKind>(value, "agent");
  report.nativeSessionID = json::required<std::string>(value, "nativeSessionID");
  report.workingDirectory = json::required<std::string>(value, "workingDirectory");
  report.event = json::required<LifecycleEvent>(value, "event");
  report.observedAt = json::required<double>(value, "observedAt");
  // The four context and status fields are optional, as normalize and both encoders may leave them
  // out; those read before them are required.
  report.process = json::optional<ProcessReference>(value, "process");
  report.terminal = json::optional<LifecycleTerminalContext>(value, "terminal");
  report.herdr = json::optional<LifecycleHerdrContext>(value, "herdr");
  report.effectiveStatus = json::optional<SessionStatus>(value, "effectiveStatus");
  return report;
}

}  // namespace vessamire
