#include "Agents/LifecycleHookSettings.h"

#include <nlohmann/json.hpp>

#include "Agents/ClaudeHookSettings.h"
#include "Agents/HookEntries.h"
#include "Agents/ShellQuoting.h"
#include "Platform/Files.h"

namespace vessamire {

namespace {

constexpr std::string_view reportFlag = " --report ";

bool hasLifecycleHooks(AgentKind agent) { return agent == AgentKind::claudeCode || agent == AgentKind::codex; }

// Our report command for this agent: an installer's path, then the flag
// and this agent's word (a Codex hook in a Claude file is not ours).
bool isOurCommand(std::string_view command, AgentKind agent) {
  const std::string suffix = std::string(reportFlag) + std::string(LifecycleHookSettings::reportWord(agent));
  if (command.size() < suffix.size() || command.substr(command.size() - suffix.size()) != suffix) return false;
  return ClaudeHookSettings::helperPath(command.substr(0, command.size() - suffix.size())).has_value();
}

bool isOurHook(const Json& hook, AgentKind agent) {
  const auto command = hook.find("command");
  return command != hook.end() && command->is_string() && isOurCommand(command->get_ref<const std::string&>(), agent);
}

bool eventHasOurHook(const Json& entries, AgentKind agent) {
  if (!entries.is_array()) return false;
  for (const auto& entry : entries) {
    if (!entry.is_object()) continue;
    const auto hooks = entry.find("hooks");
    if (hooks == entry.end() || !hooks->is_array()) continue;
    for (const auto& hook : *hooks) {
      if (hook.is_object() && isOurHook(hook, agent)) return true;
    }
  }
  return false;
}

}  // namespace

LifecycleHookSettings LifecycleHookSettings::user(AgentKind agent, const Environment& environment,
                                                  const std::string& home) {
  if (agent == AgentKind::claudeCode) return LifecycleHookSettings(ClaudeSettingsFile::user(environment, home), agent);
  const auto codexHome = nonEmptyValue(environment, "CODEX_HOME");
  return LifecycleHookSettings(
      platform::joinPath(codexHome ? *codexHome : platform::joinPath(home, ".codex"), "hooks.json"), agent);
}

std::string_view LifecycleHookSettings::reportWord(AgentKind agent) {
  return agent == AgentKind::claudeCode ? "claude" : "codex";
}

std::vector<std::string_view> LifecycleHookSettings::events(AgentKind agent) {
  std::vector<std::string_view> events = {"SessionStart", "UserPromptSubmit", "PreToolUse", "PermissionRequest",
                                          "PostToolUse",  "Stop",             "SessionEnd"};
  events.push_back(agent == AgentKind::claudeCode ? "PostToolUseFailure" : "Interrupt");
  return events;
}

std::string LifecycleHookSettings::command(AgentKind agent, const std::string& helperPath) {
  return shellQuotedPath(helperPath) + std::string(reportFlag) + std::string(reportWord(agent));
}

Expected<bool, ClaudeSettingsFile::Failure> LifecycleHookSettings::isInstalled() const {
  const auto settings = ClaudeSettingsFile(file_).read();
  if (!settings) return settings.error();
  const auto hooks = settings->find("hooks");
  if (hooks == settings->end() || !hooks->is_object()) return false;
  for (const auto event : events(agent_)) {
    const auto entries = hooks->find(std::string(event));
    if (entries == hooks->end() || !eventHasOurHook(*entries, agent_)) return false;
  }
  return true;
}

SettingsResult LifecycleHookSettings::removingOurs(JSONTextEditor& editor, AgentKind agent) {
  return hookEntries::removeOurs(editor, events(agent), [agent](const Json& hook) { return isOurHook(hook, agent); });
}

SettingsResult LifecycleHookSettings::installing(JSONTextEditor& editor, AgentKind agent,
                                                 const std::string& helperPath) {
  if (!hasLifecycleHooks(agent) || !ClaudeHookSettings::isHelperPath(helperPath)) return SettingsFailure::unreadable;
  const std::string before = editor.text();
  const auto refused = [&](SettingsResult failure) {
    editor = *JSONTextEditor::make(before);
    return failure;
  };
  if (auto done = removingOurs(editor, agent); !done) return refused(done);
  const Json entry{{"hooks", Json::array({hookEntries::commandHook(command(agent, helperPath), timeoutSeconds)})}};
  for (const auto event : events(agent)) {
    if (auto done = hookEntries::appendEntry(editor, event, entry); !done) return refused(done);
  }
  return hookEntries::keepingTextWhenEqual(editor, before);
}

Expected<ClaudeSettingsFile::Change, ClaudeSettingsFile::Error> LifecycleHookSettings::install(
    const std::string& helperPath) const {
  if (!hasLifecycleHooks(agent_) || !ClaudeHookSettings::isHelperPath(helperPath)) {
    return ClaudeSettingsFile::Error{ClaudeSettingsFile::Failure::unreadable};
  }
  return ClaudeSettingsFile(file_).edit(
      [&](JSONTextEditor& editor) { return installing(editor, agent_, helperPath); });
}

Expected<ClaudeSettingsFile::Change, ClaudeSettingsFile::Error> LifecycleHookSettings::uninstall() const {
  return ClaudeSettingsFile(file_).edit([&](JSONTextEditor& editor) { return removingOurs(editor, agent_); });
}

}  // namespace vessamire
