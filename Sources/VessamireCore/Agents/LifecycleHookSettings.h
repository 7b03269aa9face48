// The lifecycle hooks of Claude Code ("settings.json") and Codex
// ("hooks.json") that run `lumbra-hook --report claude|codex` on each
// session event, so the app learns starts, prompts, tool use, permission
// waits, stops and ends. Installs, detects and removes them by editing the
// file's text in place: our hooks are recognised only by their command,
// every other entry stays byte for byte, and nothing is written when
// nothing changes. Entries of a shape no installer writes are passed over.
//
//   auto codex = LifecycleHookSettings::user(AgentKind::codex, environment, home);
//   if (auto installed = codex.isInstalled(); installed && !*installed) (void)codex.install(helperPath);
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Agents/ClaudeSettingsFile.h"
#include "Agents/JSONTextEditor.h"
#include "Foundation/Environment.h"
#include "Foundation/Expected.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

class LifecycleHookSettings {
 public:
  // The agents that have lifecycle hooks, in the order they are shown.
  static constexpr std::array<AgentKind, 2> agents = {AgentKind::claudeCode, AgentKind::codex};
  // Seconds an agent gives one report run.
  static constexpr std::int64_t timeoutSeconds = 2;

  LifecycleHookSettings(std::string file, AgentKind agent) : file_(std::move(file)), agent_(agent) {}
  const std::string& file() const { return file_; }
  AgentKind agent() const { return agent_; }

  // Claude Code: its user "settings.json". Any other agent: "hooks.json" in
  // CODEX_HOME when set and not empty, else in ".codex" in `home`.
  static LifecycleHookSettings user(AgentKind agent, const Environment& environment, const std::string& home);

  // "claude" for Claude Code, "codex" for every other agent.
  static std::string_view reportWord(AgentKind agent);
  // The events hooked for the agent, in the order entries are added.
  static std::vector<std::string_view> events(AgentKind agent);
  // The command a hook of ours runs: the quoted path, " --report ", the word.
  static std::string command(AgentKind agent, const std::string& helperPath);

  // True when every event has at least one hook of ours (whatever its path
  // or time-out). Shapes that do not match are passed over, never refused.
  // A file that cannot be read or holds no object: `unreadable`.
  [[nodiscard]] Expected<bool, ClaudeSettingsFile::Failure> isInstalled() const;

  // Removes ours, then appends one entry per event. Refused as `unreadable`
  // before the file is touched unless the agent is Claude Code or Codex and
  // the path is absolute with the last component "lumbra-hook". Nothing is
  // written when the result equals the old file as JSON.
  [[nodiscard]] Expected<ClaudeSettingsFile::Change, ClaudeSettingsFile::Error> install(
      const std::string& helperPath) const;
  // Removes every hook of ours under the agent's events.
  [[nodiscard]] Expected<ClaudeSettingsFile::Change, ClaudeSettingsFile::Error> uninstall() const;

  // The bodies of `install` and `uninstall`, for an editor in hand.
  [[nodiscard]] static SettingsResult installing(JSONTextEditor& editor, AgentKind agent, const std::string& helperPath);
  [[nodiscard]] static SettingsResult removingOurs(JSONTextEditor& editor, AgentKind agent);

 private:
  std::string file_;
  AgentKind agent_;
};

}  // namespace vessamire
