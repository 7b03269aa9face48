// The lifecycle hooks of Claude Code ("settings.json") and Codex
// ("hooks.json") that run `lumbra-hook --report claude|codex` on each
// session event, so the app learns starts, prompts, tool use, permission
// waits, stops and ends. Installs, detects and removes them by editing the
// file's text in place: our hooks are recognised only by their command,
// every other entry stays byte for byte, and nothing is written when
// nothing changes. Entries of a shape no installer writes are passed over.
//
// Being in the file is not being run. Codex runs a command hook from its
// hooks file only after the user trusted it in Codex's own review (/hooks),
// which leaves a mark per hook in "config.toml" beside the hooks file (see
// CodexHookReview), and it skips an untrusted or changed hook without a
// word. So `state` tells three things apart: `installed` (for Codex: and
// trusted), `awaitingReview` (Codex: in the file, not yet trusted as it
// stands) and `notInstalled`. Trust is never written here: the review is
// Codex's safety gate and stays the user's.
//
// How trust is judged, since what Codex takes its trust hash over is no
// documented contract (its hook fields have grown between releases), so
// the hash is not recomputed here: every event's hook of ours must have a mark at its own
// position (the key from the hooks file's path, as given or with its folder
// made canonical as Codex makes CODEX_HOME, the event, the entry's and the
// hook's indices) with a non-empty `trusted_hash`, not turned off; and
// "config.toml" must have been written no earlier than the hooks file.
// The second half catches what the first cannot see: a reinstall with
// another program path puts the new commands at the old positions, where
// the old marks no longer match their content, and a review in Codex
// writes "config.toml" again. Its limits: an edit of the hooks file by
// hand after the review reads as waiting until Codex next writes its
// config; a write of the config for another reason between a reinstall and
// the review reads as trusted.
//
//   auto codex = LifecycleHookSettings::user(AgentKind::codex, environment, home);
//   if (auto installed = codex.isInstalled(); installed && !*installed) (void)codex.install(helperPath);
//   if (auto state = codex.state()) show(LifecycleHookSettings::description(codex.agent(), *state));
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

  enum class State {
    notInstalled,    // some event has no hook of ours
    awaitingReview,  // Codex: all in the file, but not all trusted as they stand
    installed,       // all in the file, and for Codex all trusted
  };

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

  // "config.toml" in the hooks file's folder: where Codex keeps its review.
  std::string codexConfigFile() const;

  // True when every event has at least one hook of ours (whatever its path
  // or time-out). Shapes that do not match are passed over, never refused.
  // A file that cannot be read or holds no object: `unreadable`. Whether
  // Codex runs them is `state`'s question.
  [[nodiscard]] Expected<bool, ClaudeSettingsFile::Failure> isInstalled() const;

  // `notInstalled` when `isInstalled` is false; for Claude Code otherwise
  // `installed`; for Codex `installed` only when trusted by the rule above,
  // else `awaitingReview`. A "config.toml" that is missing, unreadable or
  // not TOML trusts nothing. Failures as for `isInstalled`.
  [[nodiscard]] Expected<State, ClaudeSettingsFile::Failure> state() const;

  // One sentence for the user: what stands and, when Codex waits for a
  // review, what to do.
  static std::string_view description(AgentKind agent, State state);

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
