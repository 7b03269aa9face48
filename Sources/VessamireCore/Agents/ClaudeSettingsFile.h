// One JSON settings file of a coding agent: Claude Code's user
// "settings.json", or any file of the same kind (Codex's "hooks.json").
// Three ways in: `read` the object, `update` it as a value (rewritten
// pretty-printed with sorted keys), or `edit` its text through
// JSONTextEditor so the user's formatting survives. Each reads the file
// afresh; a body that changes nothing writes nothing.
//
// Every write goes through one guarded path:
// - the location is followed through symbolic links, so a settings file
//   that is a link stays a link and its target is replaced;
// - the first time a file is replaced, it is copied to
//   "<name>.lumbra-backup" beside it (with its own permission bits); an
//   existing backup is never replaced, so it keeps the user's original and
//   not a version that this type already edited (delete the backup to take
//   a fresh one);
// - a missing directory is created (mode 0700) with its missing parents;
// - the new content is written to a temporary file beside it, created with
//   the old file's permission bits (0600 for a new file) before any byte is
//   written, then renamed over it: a reader, or a writer killed half-way,
//   sees the old file or the new one whole (a killed writer's temporary
//   file ".<name>.tmp-<pid>-<random>" is removed by the next write);
// - just before the rename the file must still hold the bytes the change
//   was made from. Claude Code, the user's editor and other installers
//   write the same file: when one did in between, the change is made again
//   on the new text (the body runs again), and after `Limits::attempts`
//   tries the edit fails (`changedMeanwhile`) instead of replacing the
//   other writer's change. Writers through this type also hold one another
//   off around the rename.
//
//   ClaudeSettingsFile file(ClaudeSettingsFile::user(environment, home));
//   auto done = file.edit([](JSONTextEditor& editor) {
//     return editor.set("PermissionRequest", entries, "hooks");
//   });
//   if (!done) ...  // std::get_if<ClaudeSettingsFile::Failure>(&done.error())
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "Agents/JSONTextEditor.h"
#include "Foundation/Environment.h"
#include "Foundation/Expected.h"
#include "Foundation/Json.h"
#include "Platform/Files.h"

namespace vessamire {

class ClaudeSettingsFile {
 public:
  // The content is unusable (`unreadable`) or a value cannot be written
  // (`unencodable`). The file is unchanged.
  using Failure = SettingsFailure;

  // A step of writing failed, with the system's call and errno. The file is
  // unchanged; a backup may already have been made.
  struct WriteFailure {
    enum class Step {
      resolveLinks,     // following the location's symbolic links
      createDirectory,  // creating the missing directory
      backup,           // copying the old file to its backup
      replace,          // writing the new file aside and renaming it
      changedMeanwhile,  // another writer changed the file on every try ({"rename", EAGAIN})
    };
    Step step = Step::replace;
    platform::SystemFailure system;
    bool operator==(const WriteFailure&) const = default;
  };

  using Error = std::variant<Failure, WriteFailure>;

  enum class Change {
    unchanged,  // the body changed nothing: no file, backup or directory was touched
    written,
  };

  struct Limits {
    int attempts = 5;  // tries of one change on a file that other writers keep changing
    static const Limits standard;
  };

  // A body changes what it is given and returns success, or a failure that
  // is handed back unchanged with nothing written. It may run more than
  // once, each time on the file as it is then, and must not depend on an
  // earlier run.
  using TextBody = std::function<SettingsResult(JSONTextEditor&)>;
  using ValueBody = std::function<SettingsResult(Json&)>;

  static constexpr const char* backupSuffix = ".lumbra-backup";
  static constexpr unsigned newFileMode = 0600;

  explicit ClaudeSettingsFile(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }

  // "settings.json" in CLAUDE_CONFIG_DIR when set and not empty (taken as a
  // directory path), else in ".claude" in `home`.
  static std::string user(const Environment& environment, const std::string& home);

  // The file's object. A missing file, or one that is empty or holds only
  // JSON whitespace, is the empty object. A file that cannot be read, or
  // whose content is not a JSON object: `unreadable`. (When a name repeats,
  // the value is the last one's.)
  [[nodiscard]] Expected<Json, Failure> read() const;

  // Runs `body` on the object from `read`; when the result differs from it,
  // writes it pretty-printed with sorted keys, unescaped slashes and a final
  // line feed (the user's own formatting is not kept on this path).
  [[nodiscard]] Expected<Change, Error> update(const ValueBody& body) const;

  // Runs `body` on an editor of the file's text (a missing, empty or
  // whitespace-only file is "{}" and a line feed; invalid UTF-8 is
  // repaired); when the editor's text then differs, writes exactly that
  // text. A file that cannot be read or is not a JSON object: `unreadable`
  // before the body runs.
  [[nodiscard]] Expected<Change, Error> edit(const TextBody& body) const;

  // The backup's path for a settings file at `resolvedPath` (links already
  // followed).
  static std::string backupPath(const std::string& resolvedPath);

 private:
  // One try of a change: the new bytes made from the file's current bytes,
  // or none when the change leaves the file as it is.
  using Attempt = std::function<Expected<std::optional<std::string>, Error>(const std::string& current)>;
  [[nodiscard]] Expected<Change, Error> rewrite(const Attempt& attempt) const;
  // Writes `bytes` unless the file no longer holds `basis` (then
  // `changedMeanwhile`, and nothing is written).
  [[nodiscard]] Expected<platform::Replacement, Error> write(const std::string& bytes, const std::string& basis) const;
  std::string path_;
};

}  // namespace vessamire
