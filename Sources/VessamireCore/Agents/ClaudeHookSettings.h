// The PermissionRequest hook in Claude Code's user settings that runs
// lumbra-hook, with no argument, so that each permission request is relayed
// to the app. Installs, detects and removes that one entry by editing the
// settings text in place: our entries are recognised only by their command
// (an absolute path, maybe single-quoted, whose last component is
// "lumbra-hook"), every other entry stays byte for byte, and nothing is
// written when nothing changes.
//
//   auto settings = ClaudeHookSettings::userSettings(environment, home);
//   auto done = settings.install("/opt/lumbra/lumbra-hook");
//   if (!done) ...  // ClaudeSettingsFile::Error
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Agents/ClaudeSettingsFile.h"
#include "Agents/JSONTextEditor.h"
#include "Foundation/Environment.h"
#include "Foundation/Expected.h"

namespace vessamire {

class ClaudeHookSettings {
 public:
  static constexpr std::string_view helperName = "lumbra-hook";
  static constexpr std::string_view event = "PermissionRequest";

  struct Installed {
    std::string helperPath;
    bool operator==(const Installed&) const = default;
  };
  struct Absent {
    bool operator==(const Absent&) const = default;
  };
  using State = std::variant<Installed, Absent>;

  explicit ClaudeHookSettings(std::string file) : file_(std::move(file)) {}
  const std::string& file() const { return file_; }

  // Claude Code's user "settings.json" (see ClaudeSettingsFile::user).
  static ClaudeHookSettings userSettings(const Environment& environment, const std::string& home);

  // `Installed` with the path of our first hook command, else `Absent`
  // (also when "hooks" or its PermissionRequest has an unexpected shape).
  // A settings file that cannot be read or holds no object: `unreadable`.
  [[nodiscard]] Expected<State, ClaudeSettingsFile::Failure> state() const;

  // Removes every hook of ours, then appends one entry that runs
  // `helperPath`. A path that is not absolute or does not end in the
  // component "lumbra-hook" is refused as `unreadable` before the file is
  // read: it could never be recognised as ours again, so it could never be
  // removed. When the result equals the old file as JSON (our entry already
  // stood last), nothing is written.
  [[nodiscard]] Expected<ClaudeSettingsFile::Change, ClaudeSettingsFile::Error> install(
      const std::string& helperPath) const;
  // Removes every hook of ours; nothing is written when there was none.
  [[nodiscard]] Expected<ClaudeSettingsFile::Change, ClaudeSettingsFile::Error> uninstall() const;

  // The lumbra-hook path that `command` runs when it is ours: after
  // trimming spaces and tabs, either a single-quoted text (with '\'' for a
  // quote inside) or a text without a space, that begins with "/" and whose
  // last path component is "lumbra-hook". Anything else: none.
  static std::optional<std::string> helperPath(std::string_view command);

  // Whether `path` is one an installer may write: absolute, last path
  // component "lumbra-hook".
  static bool isHelperPath(std::string_view path);

  // The bodies of `install` and `uninstall`, for an editor in hand.
  [[nodiscard]] static SettingsResult installing(JSONTextEditor& editor, const std::string& helperPath);
  [[nodiscard]] static SettingsResult removingOurs(JSONTextEditor& editor);

 private:
  std::string file_;
};

}  // namespace vessamire
