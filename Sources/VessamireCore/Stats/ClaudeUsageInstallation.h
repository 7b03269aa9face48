// Installs, recognises and removes the status line capture in Claude Code's
// settings file. The capture command runs `executable` with
// "--claude-statusline" and the capture directory; the statusLine that was
// there before is kept in "claude-statusline-installation.json" in that
// directory ("hadSetting", "installed", "previous"), so removal can put it
// back and the capture can still run it.
//
// The settings file is changed only through ClaudeSettingsFile::edit: only
// the "statusLine" member's text changes, the rest stays as the user wrote
// it, the first change leaves a ".lumbra-backup", the file keeps its
// permission bits, and a settings file that is a link stays one. A missing,
// empty or blank settings file is an empty object. A settings file that
// another writer changes meanwhile is edited again on its new text (the
// record is then written again too), and the change fails rather than
// replace theirs when it cannot land.
//
// States: not installed (no record); installed (record, and the settings'
// statusLine deeply equal to its "installed"); changed outside (record, and
// a third statusLine): install and uninstall then refuse with
// `changedStatusline` and keep the record with the user's original.
// The state spans two files, so a change interrupted between its two
// writes (an install killed after its record, an uninstall killed before
// deleting it) leaves a stale record: the settings hold exactly the
// record's "previous" (no statusLine when it says there was none). Install
// and uninstall delete a stale record and go on as not installed.
//
//   ClaudeUsageInstallation installation(settingsPath, captureDirectory);
//   auto done = installation.install("/opt/vessamire/bin/vessamire");
//   if (!done) if (auto* refusal = std::get_if<ClaudeUsageRefusal>(&done.error())) show(description(*refusal));
#pragma once

#include <string>

#include "Foundation/Expected.h"
#include "Foundation/Json.h"
#include "Stats/ClaudeUsageFailure.h"
#include "Stats/ClaudeUsageStatusline.h"

namespace vessamire {

class ClaudeUsageInstallation {
 public:
  enum class Installed {
    installed,         // the capture became the statusLine
    alreadyInstalled,  // it already was, with this executable: nothing written
    updated,           // it was, with another executable: the command now names this one
  };
  enum class Uninstalled {
    restored,      // the previous statusLine is back (or none, as before)
    notInstalled,  // there was no installation record: nothing changed
  };

  ClaudeUsageInstallation(std::string settings, std::string directory)
      : settings_(std::move(settings)), directory_(std::move(directory)) {}

  ClaudeUsageStatusline statusline() const { return ClaudeUsageStatusline(directory_); }
  std::string usageFile() const { return statusline().usageFile(); }

  // The command line Claude Code runs: the executable, "--claude-statusline"
  // and the directory, each shell-quoted when it needs to be.
  static std::string captureCommand(const std::string& executable, const std::string& directory);

  // Whether the settings' statusLine is the one the record says was
  // installed (false without a record).
  [[nodiscard]] Expected<bool, ClaudeUsageError> isInstalled() const;

  // A statusLine that is absent or null becomes a command statusLine
  // running the capture; a command statusLine keeps its other members with
  // "command" replaced; anything else is `unsupportedStatusline` with
  // nothing written. The record is written before the settings, and
  // deleted again when the settings cannot be written.
  [[nodiscard]] Expected<Installed, ClaudeUsageError> install(const std::string& executable) const;

  // Puts back the statusLine the record holds (or removes the member when
  // there was none), then deletes the record and the usage file.
  [[nodiscard]] Expected<Uninstalled, ClaudeUsageError> uninstall() const;

 private:
  // How the settings' statusLine stands to an existing record.
  enum class Standing {
    installed,       // it is the record's "installed"
    stale,           // it is what was there before (the record outlived an interrupted change)
    changedOutside,  // a third statusLine
  };

  [[nodiscard]] Expected<Installed, ClaudeUsageError> freshInstall(const std::string& command) const;
  [[nodiscard]] Expected<Installed, ClaudeUsageError> reinstall(const Json& record, const std::string& command) const;
  [[nodiscard]] Expected<Standing, ClaudeUsageError> standing(const Json& record) const;

  std::string settings_;
  std::string directory_;
};

}  // namespace vessamire
