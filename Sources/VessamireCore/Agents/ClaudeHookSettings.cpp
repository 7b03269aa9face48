/*
 * Finds, adds and removes the hook entry whose command runs the helper. Recognition rests on
 * helperPath, which undoes the shell quoting that installing applies, so the two must stay in
 * step: a command it cannot read back could be neither detected nor removed. The public install
 * and uninstall hand their bodies to ClaudeSettingsFile::edit, which may run them again on newer
 * text, so the bodies work from the editor they are given.
 */
#include "Agents/ClaudeHookSettings.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "Agents/HookEntries.h"
#include "Agents/ShellQuoting.h"
#include "Foundation/Text.h"
#include "Prompts/PermissionHookTimeout.h"

namespace vessamire {

namespace {

// Spaces of every kind and tabs; line breaks are not trimmed.
bool isSpaceOrTab(char32_t scalar) { return text::isWhiteSpaceOrNewline(scalar) && !text::isNewline(scalar); }

// Walks whole scalars, not bytes, so that a multi-byte space is trimmed too. A begin equal to the
// size means nothing but spaces was seen so far; if that holds to the end, the result is empty.
std::string_view trimmedSpaces(std::string_view text) {
  size_t begin = text.size();
  size_t end = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    if (!isSpaceOrTab(text::decodeScalar(text, at))) {
      if (begin == text.size()) begin = start;
      end = at;
    }
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

// The last component of a file path: trailing slashes do not count.
std::string_view lastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The string test has to come before get_ref, which throws on a value of another type.
bool isOurHook(const Json& hook) {
  const auto command = hook.find("command");
  return command != hook.end() && command->is_string() &&
         ClaudeHookSettings::helperPath(command->get_ref<const std::string&>()).has_value();
}

}  // namespace

ClaudeHookSettings ClaudeHookSettings::userSettings(const Environment& environment, const std::string& home) {
  return ClaudeHookSettings(ClaudeSettingsFile::user(environment, home));
}

bool ClaudeHookSettings::isHelperPath(std::string_view path) {
  return !path.empty() && path.front() == '/' && lastComponent(path) == helperName;
}

std::optional<std::string> ClaudeHookSettings::helperPath(std::string_view command) {
  command = trimmedSpaces(command);
  std::string candidate;
  if (!command.empty() && command.front() == '\'') {
    if (command.size() < 2 || command.back() != '\'') return std::nullopt;
    const std::string_view inside = command.substr(1, command.size() - 2);
    for (size_t at = 0; at < inside.size();) {
      // These four characters stand for one quote: '/opt/it'\''s/lumbra-hook' is read as
      // /opt/it's/lumbra-hook.
      if (inside.substr(at, 4) == "'\\''") {
        candidate += '\'';
        at += 4;
      } else {
        candidate += inside[at++];
      }
    }
  } else {
    // Outside quotes a space would start an argument, so /opt/lumbra-hook --check is not taken as
    // ours.
    if (command.find(' ') != std::string_view::npos) return std::nullopt;
    candidate = std::string(command);
  }
  candidate = std::string(trimmedSpaces(candidate));
  if (!isHelperPath(candidate)) return std::nullopt;
  return candidate;
}

Expected<ClaudeHookSettings::State, ClaudeSettingsFile::Failure> ClaudeHookSettings::state() const {
  const auto settings = ClaudeSettingsFile(file_).read();
  if (!settings) return settings.error();
  const auto hooks = settings->find("hooks");
  if (hooks == settings->end() || !hooks->is_object()) return State{Absent{}};
  const auto entries = hooks->find(std::string(event));
  if (entries == hooks->end() || !entries->is_array()) return State{Absent{}};
  // Elements of an unexpected shape are skipped, not refused, so one odd entry does not hide an
  // installed hook after it.
  for (const auto& entry : *entries) {
    if (!entry.is_object()) continue;
    const auto commands = entry.find("hooks");
    if (commands == entry.end() || !commands->is_array()) continue;
    for (const auto& hook : *commands) {
      if (!hook.is_object()) continue;
      const auto command = hook.find("command");
      if (command == hook.end() || !command->is_string()) continue;
      if (auto path = helperPath(command->get_ref<const std::string&>())) return State{Installed{std::move(*path)}};
    }
  }
  return State{Absent{}};
}

SettingsResult ClaudeHookSettings::removingOurs(JSONTextEditor& editor) {
  return hookEntries::removeOurs(editor, {event}, isOurHook);
}

SettingsResult ClaudeHookSettings::installing(JSONTextEditor& editor, const std::string& helperPath) {
  if (!isHelperPath(helperPath)) return SettingsFailure::unreadable;
  // Kept from before the removal, both to fall back on when appending fails and to compare the
  // result with.
  const std::string before = editor.text();
  if (auto done = removingOurs(editor); !done) return done;
  const Json entry{{"matcher", "*"},
                   {"hooks", Json::array({hookEntries::commandHook(shellQuotedPath(helperPath),
                                                                   permissionHookTimeoutSeconds)})}};
  if (auto done = hookEntries::appendEntry(editor, event, entry); !done) {
    // The old hooks are already gone from the editor here, so it is rebuilt to give the caller its
    // earlier text back.
    editor = *JSONTextEditor::make(before);
    return done;
  }
  // Removing and appending the same entry may alter only the layout; returning to the old text
  // lets edit see no change and skip the write.
  return hookEntries::keepingTextWhenEqual(editor, before);
}

Expected<ClaudeSettingsFile::Change, ClaudeSettingsFile::Error> ClaudeHookSettings::install(
    const std::string& helperPath) const {
  if (!isHelperPath(helperPath)) return ClaudeSettingsFile::Error{ClaudeSettingsFile::Failure::unreadable};
  return ClaudeSettingsFile(file_).edit([&](JSONTextEditor& editor) { return installing(editor, helperPath); });
}

Expected<ClaudeSettingsFile::Change, ClaudeSettingsFile::Error> ClaudeHookSettings::uninstall() const {
  return ClaudeSettingsFile(file_).edit(removingOurs);
}

}  // namespace vessamire
