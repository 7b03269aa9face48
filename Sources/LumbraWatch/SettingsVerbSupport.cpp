/*
 * Maps agent kinds to and from the names users type, finds programs in this executable's folder
 * and prints a verb's usage on refusal. typedAgent searches by calling typedName, so one switch
 * holds the spelling for both directions.
 */
#include "SettingsVerbSupport.h"

#include "Platform/Files.h"
#include "Platform/Home.h"
#include "Platform/Processes.h"
#include "WatchCommand.h"

namespace vessamire::watch {

std::string_view typedName(AgentKind agent) {
  switch (agent) {
    case AgentKind::claudeCode: return "claude";
    case AgentKind::codex: return "codex";
    case AgentKind::openCode: return "opencode";
    case AgentKind::cursor: return "cursor";
    case AgentKind::grokBot: return "grok";
    case AgentKind::warp: return "warp";
    case AgentKind::pi: return "pi";
  }
  return "";
}

std::optional<AgentKind> typedAgent(std::string_view name) {
  for (const auto agent : allCases<AgentKind>()) {
    if (typedName(agent) == name) return agent;
  }
  return std::nullopt;
}

std::optional<std::string> besideThisProgram(std::string_view program) {
  const auto self = platform::processRecord(platform::currentProcessID());
  // An unreadable record, an empty path and a relative one all give none. The empty check must
  // come before front(), which is undefined on an empty string.
  if (!self || self->executablePath.empty() || self->executablePath.front() != '/') return std::nullopt;
  return platform::joinPath(platform::parentDirectory(self->executablePath), program);
}

int refuseCommandLine(const Verb& verb, const VerbContext& context) {
  constexpr std::string_view indentation = "       ";
  constexpr std::string_view lead = "Usage: ";
  // Equal widths keep the first line level with any usage lines indented below it.
  static_assert(indentation.size() == lead.size());
  std::string_view usage = verb.usage;
  if (usage.starts_with(indentation)) {
    context.error << lead;
    usage.remove_prefix(indentation.size());
  }
  context.error << usage;
  return ExitStatus::usage;
}

}  // namespace vessamire::watch
