// How the Claude Code status line capture and its installer fail: a refusal
// the user can act on (`ClaudeUsageRefusal`, with its sentence), a file step
// that failed with the system's call and errno, or a failed write of the
// settings file (links, backup, directory, replacement).
#pragma once

#include <string_view>
#include <variant>

#include "Agents/ClaudeSettingsFile.h"
#include "Platform/Files.h"

namespace vessamire {

enum class ClaudeUsageRefusal {
  invalidSettings,        // the settings or the installation record are not usable JSON objects
  changedStatusline,      // the installed statusLine was changed by someone else
  unsupportedStatusline,  // the statusLine in place is not a command
};

// The sentence shown to the user for a refusal.
std::string_view description(ClaudeUsageRefusal refusal);

struct ClaudeUsageFileFailure {
  enum class Step {
    readRecord,       // reading the installation record (ENOENT when there is none)
    parseRecord,      // the record is not JSON (code 0)
    createDirectory,  // creating the capture directory
    writeRecord,
    deleteRecord,
    deleteUsageFile,
    launchShell,      // starting the previous status line command
  };
  Step step = Step::readRecord;
  platform::SystemFailure system;
  bool operator==(const ClaudeUsageFileFailure&) const = default;
};

using ClaudeUsageError = std::variant<ClaudeUsageRefusal, ClaudeUsageFileFailure, ClaudeSettingsFile::WriteFailure>;

}  // namespace vessamire
