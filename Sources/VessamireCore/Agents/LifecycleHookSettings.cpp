/*
 * Installs, removes and reports the hooks through which an agent runs a helper command on its
 * lifecycle events. Installing strips our old hooks and appends fresh ones under each event of the
 * agent; reading finds them again by the form of their command text. For Codex, presence in the
 * hooks file is not enough: the positions found are turned into the keys of Codex's own marks and
 * looked up in the config file beside it. The event list, the command form and the recognition
 * test must agree, since installing, removing and state all depend on them.
 */
#include "Agents/LifecycleHookSettings.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <utility>

#include "Agents/ClaudeHookSettings.h"
#include "Agents/CodexHookReview.h"
#include "Agents/HookEntries.h"
#include "Agents/ShellQuoting.h"
#include "Platform/FileStatus.h"
#include "Platform/Files.h"

namespace vessamire {

namespace {

// The spaces are part of it: a command ends in ` --report codex`, say, and cutting that off leaves
// just the quoted helper path.
constexpr std::string_view reportFlag = " --report ";

bool hasLifecycleHooks(AgentKind agent) { return agent == AgentKind::claudeCode || agent == AgentKind::codex; }

// Our report command for this agent: an installer's path, then the flag
// and this agent's word (a Codex hook in a Claude file is not ours).
bool isOurCommand(std::string_view command, AgentKind agent) {
  const std::string suffix = std::string(reportFlag) + std::string(LifecycleHookSettings::reportWord(agent));
  // The length test comes first; for a shorter command the subtraction would wrap and `substr`
  // would throw.
  if (command.size() < suffix.size() || command.substr(command.size() - suffix.size()) != suffix) return false;
  return ClaudeHookSettings::helperPath(command.substr(0, command.size() - suffix.size())).has_value();
}

bool lifecycleHookSettingsIsOurHook(const Json& hook, AgentKind agent) {
  const auto command = hook.find("command");
  return command != hook.end() && command->is_string() && isOurCommand(command->get_ref<const std::string&>(), agent);
}

// Where one event's hooks of ours stand: the entry's index in the event's
// array and the hook's index in the entry's "hooks", as Codex counts them.
struct Position {
  size_t entry = 0;
  size_t hook = 0;
};

std::vector<Position> ourPositions(const Json& entries, AgentKind agent) {
  std::vector<Position> positions;
  if (!entries.is_array()) return positions;
  // Skipped entries and hooks that are not ours still count in the indices: with one foreign entry
  // first, ours stands at entry 1, hook 0.
  for (size_t entryIndex = 0; entryIndex < entries.size(); ++entryIndex) {
    const auto& entry = entries[entryIndex];
    if (!entry.is_object()) continue;
    const auto hooks = entry.find("hooks");
    if (hooks == entry.end() || !hooks->is_array()) continue;
    for (size_t hookIndex = 0; hookIndex < hooks->size(); ++hookIndex) {
      const auto& hook = (*hooks)[hookIndex];
      if (hook.is_object() && lifecycleHookSettingsIsOurHook(hook, agent)) positions.push_back({entryIndex, hookIndex});
    }
  }
  return positions;
}

// Each event's hooks of ours, in the order of the events; none when some
// event has none.
std::optional<std::vector<std::vector<Position>>> ourHooks(const Json& settings, AgentKind agent) {
  const auto hooks = settings.find("hooks");
  if (hooks == settings.end() || !hooks->is_object()) return std::nullopt;
  std::vector<std::vector<Position>> found;
  for (const auto event : LifecycleHookSettings::events(agent)) {
    const auto entries = hooks->find(std::string(event));
    if (entries == hooks->end()) return std::nullopt;
    found.push_back(ourPositions(*entries, agent));
    // A partial set thus reads as not installed. On success each list holds at least one position,
    // and list `i` belongs to event `i`, which `isTrustedInCodex` relies on.
    if (found.back().empty()) return std::nullopt;
  }
  return found;
}

// The hooks file's path as Codex may have written it into its keys: as we
// have it, and with its folder made canonical (Codex canonicalises
// CODEX_HOME).
std::vector<std::string> keyedPaths(const std::string& file) {
  std::vector<std::string> paths = {file};
  std::error_code failure;
  // A folder that cannot be resolved sets `failure` and leaves only the path as given. A link in
  // the file name itself is not resolved, just those in its folder.
  const auto folder = std::filesystem::canonical(platform::parentDirectory(file), failure);
  if (!failure) {
    auto canonical = platform::joinPath(folder.string(), std::filesystem::path(file).filename().string());
    if (canonical != file) paths.push_back(std::move(canonical));
  }
  return paths;
}

// Whether Codex last wrote its config no earlier than the hooks file was
// written (both must exist).
bool configWrittenSinceHooks(const std::string& hooksFile, const std::string& configFile) {
  const auto hooks = FileStatus::of(hooksFile, /*followingLinks=*/true);
  const auto config = FileStatus::of(configFile, /*followingLinks=*/true);
  if (!hooks || !config) return false;
  // Pairs compare seconds first and nanoseconds on a tie, so (100, 5) is later than (99, 900).
  const auto stamp = [](const FileStatus::Stamp& modified) { return std::pair(modified.seconds, modified.nanoseconds); };
  return stamp(config->modified) >= stamp(hooks->modified);
}

// Trust needs a config file no older than the hooks file, since a mark cannot be checked against
// the hook's content here, and then, for each event, at least one of our hooks marked as reviewed
// under either spelling of the path. Two hooks of ours in one event need only one mark.
bool isTrustedInCodex(const std::string& file, const std::string& configFile, AgentKind agent,
                      const std::vector<std::vector<Position>>& positions) {
  if (!configWrittenSinceHooks(file, configFile)) return false;
  const auto review = CodexHookReview::read(configFile);
  const auto paths = keyedPaths(file);
  const auto events = LifecycleHookSettings::events(agent);
  for (size_t index = 0; index < events.size(); ++index) {
    const auto reviewed = [&](const Position& position) {
      return std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
        return review.isReviewed(CodexHookReview::key(path, events[index], position.entry, position.hook));
      });
    };
    if (std::none_of(positions[index].begin(), positions[index].end(), reviewed)) return false;
  }
  return true;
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
  // Removal looks only at events listed here, so a name taken out leaves hooks installed under it
  // behind; a name added makes existing installs read as not installed until the next install. The
  // views point at string literals and stay valid.
  std::vector<std::string_view> events = {"SessionStart", "UserPromptSubmit", "PreToolUse", "PermissionRequest",
                                          "PostToolUse",  "Stop",             "SessionEnd"};
  events.push_back(agent == AgentKind::claudeCode ? "PostToolUseFailure" : "Interrupt");
  return events;
}

// The result must end exactly in the suffix that `isOurCommand` strips, or a later install would
// add a second hook beside the old one instead of replacing it.
std::string LifecycleHookSettings::command(AgentKind agent, const std::string& helperPath) {
  return shellQuotedPath(helperPath) + std::string(reportFlag) + std::string(reportWord(agent));
}

std::string LifecycleHookSettings::codexConfigFile() const {
  return platform::joinPath(platform::parentDirectory(file_), "config.toml");
}

Expected<bool, ClaudeSettingsFile::Failure> LifecycleHookSettings::isInstalled() const {
  const auto settings = ClaudeSettingsFile(file_).read();
  if (!settings) return settings.error();
  return ourHooks(*settings, agent_).has_value();
}

Expected<LifecycleHookSettings::State, ClaudeSettingsFile::Failure> LifecycleHookSettings::state() const {
  const auto settings = ClaudeSettingsFile(file_).read();
  if (!settings) return settings.error();
  const auto positions = ourHooks(*settings, agent_);
  if (!positions) return State::notInstalled;
  if (agent_ == AgentKind::claudeCode) return State::installed;
  return isTrustedInCodex(file_, codexConfigFile(), agent_, *positions) ? State::installed : State::awaitingReview;
}

std::string_view LifecycleHookSettings::description(AgentKind agent, State state) {
  switch (state) {
    case State::notInstalled:
      return "Not installed.";
    case State::awaitingReview:
      return "Installed, waiting for your review in Codex: open Codex and review the hooks with /hooks. "
             "Until you trust them, Codex skips them.";
    case State::installed:
      return agent == AgentKind::claudeCode ? "Installed." : "Installed and trusted in Codex.";
  }
  return "Not installed.";
}

SettingsResult LifecycleHookSettings::removingOurs(JSONTextEditor& editor, AgentKind agent) {
  return hookEntries::removeOurs(editor, events(agent), [agent](const Json& hook) { return lifecycleHookSettingsIsOurHook(hook, agent); });
}

SettingsResult LifecycleHookSettings::installing(JSONTextEditor& editor, AgentKind agent,
                                                 const std::string& helperPath) {
  if (!hasLifecycleHooks(agent) || !ClaudeHookSettings::isHelperPath(helperPath)) return SettingsFailure::unreadable;
  const std::string before = editor.text();
  const auto refused = [&](SettingsResult failure) {
    // Needed once the removal has succeeded: a failed append would otherwise leave the text
    // without our old hooks.
    editor = *JSONTextEditor::make(before);
    return failure;
  };
  // Old hooks go first, so a changed helper path replaces them rather than adding a second set.
  if (auto done = removingOurs(editor, agent); !done) return refused(done);
  const Json entry{{"hooks", Json::array({hookEntries::commandHook(command(agent, helperPath), timeoutSeconds)})}};
  for (const auto event : events(agent)) {
    if (auto done = hookEntries::appendEntry(editor, event, entry); !done) return refused(done);
  }
  // When the removed hooks were the last entries and the command is the same, the JSON comes out
  // equal and the original formatting returns.
  return hookEntries::keepingTextWhenEqual(editor, before);
}

Expected<ClaudeSettingsFile::Change, ClaudeSettingsFile::Error> LifecycleHookSettings::install(
    const std::string& helperPath) const {
  // Tested again in `installing`; here it turns the request down before `edit` is called on the
  // settings file.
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
