/*
 * Puts a capture command into the statusLine member of a JSON settings file and takes it out
 * again, with a record file in the capture directory holding what was there before. Each operation
 * first looks for the record; when there is one, it is loaded and compared with the settings, and
 * the outcome decides between going on, dropping the record and refusing. An install writes the
 * record before the settings, while an uninstall changes the settings before it deletes the
 * record. The checks that matter run again inside the edit callback, on the text being edited,
 * because the settings may have changed since the first read.
 */
#include "Stats/ClaudeUsageInstallation.h"

#include <nlohmann/json.hpp>

#include <optional>

#include "Agents/ClaudeSettingsFile.h"
#include "Listeners/CodexSessionParser.h"
#include "Platform/FileRemoval.h"
#include "Platform/FileStatus.h"

namespace vessamire {

namespace {

using Step = ClaudeUsageFileFailure::Step;
constexpr std::string_view statusLineKey = "statusLine";
// The capture directory holds what the user's status line saw.
constexpr mode_t directoryMode = 0700;

// An empty path, so members are set and removed directly in the root object.
const JSONTextEditor::Path topLevel{};

ClaudeUsageError fileFailure(Step step, platform::SystemFailure system) {
  return ClaudeUsageFileFailure{step, std::move(system)};
}

// The statusLine member of a settings object; null pointer when absent.
const Json* statusLineOf(const Json& settings) {
  const auto found = settings.find(statusLineKey);
  // The pointer looks into `settings` and is good only while that object lives. A member holding
  // JSON null gives a non-null pointer, which lets callers tell null from absent.
  return found == settings.end() ? nullptr : &*found;
}

// Two absent members are not equal here, nor are two nulls or two strings, so a record without an
// "installed" object can never pass as installed.
bool isObjectEqual(const Json* a, const Json* b) {
  return a != nullptr && b != nullptr && a->is_object() && b->is_object() && *a == *b;
}

std::string recordText(const Json& record) {
  return json::write(record, {.pretty = true, .escapeSlashes = true});
}

// Turns the settings file's own failure into this installer's: content it
// cannot use is `invalidSettings`, a failed write passes through.
ClaudeUsageError settingsError(const ClaudeSettingsFile::Error& error) {
  if (const auto* write = std::get_if<ClaudeSettingsFile::WriteFailure>(&error)) return *write;
  return ClaudeUsageRefusal::invalidSettings;
}

// Runs `decide` on the settings object inside an edit; a failure it stashes
// wins over the settings file's own error.
template <class Decide>
Expected<ClaudeSettingsFile::Change, ClaudeUsageError> editSettings(const std::string& path, Decide decide) {
  // The callback can only answer with a SettingsResult, so the precise error leaves it through
  // this variable.
  std::optional<ClaudeUsageError> stashed;
  const auto edited = ClaudeSettingsFile(path).edit([&](JSONTextEditor& editor) -> SettingsResult {
    const auto settings = json::parse(editor.text());
    if (!settings || !settings->is_object()) return SettingsFailure::unreadable;
    // Assigned on every run of the callback, so a refusal from an earlier run does not linger when
    // the edit is repeated on newer text.
    stashed = decide(*settings, editor);
    if (stashed) return SettingsFailure::unreadable;
    return SettingsEdited{};
  });
  if (stashed) return *stashed;
  if (!edited) return settingsError(edited.error());
  return *edited;
}

}  // namespace

// `reinstall` compares this string with the recorded command, so a change to the argument order or
// quoting makes existing installations take the update path.
std::string ClaudeUsageInstallation::captureCommand(const std::string& executable, const std::string& directory) {
  return CodexSessionParser::commandLine({executable, "--claude-statusline", directory});
}

// Compares the statusLine with "installed" first and with the earlier state second. With
// hadSetting false and "installed" X, settings holding X give `installed`, settings without a
// statusLine give `stale`, and settings holding Y give `changedOutside`.
Expected<ClaudeUsageInstallation::Standing, ClaudeUsageError> ClaudeUsageInstallation::standing(
    const Json& record) const {
  const auto settings = ClaudeSettingsFile(settings_).read();
  if (!settings) return ClaudeUsageError{ClaudeUsageRefusal::invalidSettings};
  const Json* current = statusLineOf(*settings);
  const auto installed = record.find("installed");
  if (isObjectEqual(current, installed == record.end() ? nullptr : &*installed)) return Standing::installed;
  // What uninstall would have put back: "previous" when the record says
  // there was a statusLine, else none.
  const auto hadSetting = record.find("hadSetting");
  const auto previous = record.find("previous");
  // A missing or non-boolean "hadSetting" counts as false, and then only an absent statusLine
  // matches.
  const bool hadPrevious = hadSetting != record.end() && *hadSetting == true && previous != record.end();
  const bool holdsPrevious = hadPrevious ? current != nullptr && *current == *previous : current == nullptr;
  return holdsPrevious ? Standing::stale : Standing::changedOutside;
}

Expected<bool, ClaudeUsageError> ClaudeUsageInstallation::isInstalled() const {
  // Checked before loading, because `loadRecord` reports a missing file as a failure.
  if (!FileStatus::of(statusline().recordFile(), true)) return false;
  const auto record = statusline().loadRecord();
  if (!record) return record.error();
  const auto found = standing(*record);
  if (!found) return found.error();
  // A stale record and an outside change both give false here, not an error.
  return *found == Standing::installed;
}

Expected<ClaudeUsageInstallation::Installed, ClaudeUsageError> ClaudeUsageInstallation::install(
    const std::string& executable) const {
  const std::string command = captureCommand(executable, directory_);
  if (!FileStatus::of(statusline().recordFile(), true)) return freshInstall(command);
  const auto record = statusline().loadRecord();
  if (!record) return record.error();
  const auto found = standing(*record);
  if (!found) return found.error();
  switch (*found) {
    case Standing::installed:
      return reinstall(*record, command);
    case Standing::stale:
      // Deleted up front, so that a `freshInstall` that refuses before writing its own record
      // leaves none behind.
      if (auto removed = platform::removeFile(statusline().recordFile()); !removed) {
        return fileFailure(Step::deleteRecord, removed.error());
      }
      return freshInstall(command);
    case Standing::changedOutside:
      return ClaudeUsageError{ClaudeUsageRefusal::changedStatusline};
  }
  return ClaudeUsageError{ClaudeUsageRefusal::changedStatusline};
}

Expected<ClaudeUsageInstallation::Installed, ClaudeUsageError> ClaudeUsageInstallation::freshInstall(
    const std::string& command) const {
  const std::string recordFile = statusline().recordFile();
  // Lives outside the callback and is never reset, so the cleanup below also covers a record
  // written by an earlier run of it.
  bool recordWritten = false;
  const auto edited = editSettings(settings_, [&](const Json& settings,
                                                  JSONTextEditor& editor) -> std::optional<ClaudeUsageError> {
    const Json* previous = statusLineOf(settings);
    Json statusLine;
    if (previous == nullptr || previous->is_null()) {
      statusLine = Json{{"type", "command"}, {"command", command}};
    } else {
      // For a non-object, `end()` is only a placeholder: the condition below tests `is_object`
      // first and never dereferences it.
      const auto type = previous->is_object() ? previous->find("type") : previous->end();
      const auto oldCommand = previous->is_object() ? previous->find("command") : previous->end();
      if (!previous->is_object() || type == previous->end() || *type != "command" || oldCommand == previous->end() ||
          !oldCommand->is_string()) {
        return ClaudeUsageRefusal::unsupportedStatusline;
      }
      // Copying keeps the other members: {"type":"command","command":"a.sh","padding":0} changes
      // only in "command".
      statusLine = *previous;
      statusLine["type"] = "command";
      statusLine["command"] = command;
    }
    // Comes after the refusal above, so an unsupported statusLine creates no directory, and before
    // the record, which is written into it.
    if (auto made = platform::createDirectories(directory_, directoryMode); !made) {
      return fileFailure(Step::createDirectory, made.error());
    }
    // An absent statusLine gives false and null, one holding null gives true and null. Only the
    // flag tells uninstall whether to remove the member or write null back.
    const Json record{{"hadSetting", previous != nullptr},
                      {"installed", statusLine},
                      {"previous", previous == nullptr ? Json(nullptr) : *previous}};
    if (auto written = platform::writeFileAtomically(recordFile, recordText(record), 0600); !written) {
      return fileFailure(Step::writeRecord, written.error());
    }
    recordWritten = true;
    if (auto set = editor.set(statusLineKey, statusLine, topLevel); !set) return ClaudeUsageRefusal::invalidSettings;
    return std::nullopt;
  });
  if (!edited) {
    // Without the settings written the capture is not installed: the record
    // would otherwise claim it is, and hide the user's own status line.
    if (recordWritten) (void)platform::removeFile(recordFile);
    return edited.error();
  }
  return Installed::installed;
}

// The capture is in place; a different executable updates its command (the
// record first, so it always names what the settings hold or are about to).
Expected<ClaudeUsageInstallation::Installed, ClaudeUsageError> ClaudeUsageInstallation::reinstall(
    const Json& record, const std::string& command) const {
  // `at` throws on a missing member. `install` comes here only for `Standing::installed`, which
  // requires "installed" to be an object.
  const Json& oldInstalled = record.at("installed");
  const auto oldCommand = oldInstalled.find("command");
  if (oldCommand != oldInstalled.end() && *oldCommand == command) return Installed::alreadyInstalled;
  Json newInstalled = oldInstalled;
  newInstalled["type"] = "command";
  newInstalled["command"] = command;
  // Only "installed" is replaced; "previous" must go on holding the user's original, not the
  // capture's older command.
  Json newRecord = record;
  newRecord["installed"] = newInstalled;
  const std::string recordFile = statusline().recordFile();
  // Must be read before the record is overwritten; these bytes are what the rollback below writes
  // back.
  const auto oldRecordBytes = platform::readFile(recordFile);
  if (auto written = platform::writeFileAtomically(recordFile, recordText(newRecord), 0600); !written) {
    return fileFailure(Step::writeRecord, written.error());
  }
  const auto edited = editSettings(settings_, [&](const Json& settings,
                                                  JSONTextEditor& editor) -> std::optional<ClaudeUsageError> {
    // The settings still hold the old command at this point, so the comparison is with the old
    // object, not the new one.
    if (!isObjectEqual(statusLineOf(settings), &oldInstalled)) return ClaudeUsageRefusal::changedStatusline;
    if (auto set = editor.set(statusLineKey, newInstalled, topLevel); !set) return ClaudeUsageRefusal::invalidSettings;
    return std::nullopt;
  });
  if (!edited) {
    // If the settings still hold the old command, a record naming the new one would match neither
    // "installed" nor "previous", and `standing` would report an outside change.
    if (oldRecordBytes) (void)platform::writeFileAtomically(recordFile, *oldRecordBytes, 0600);
    return edited.error();
  }
  return Installed::updated;
}

Expected<ClaudeUsageInstallation::Uninstalled, ClaudeUsageError> ClaudeUsageInstallation::uninstall() const {
  const std::string recordFile = statusline().recordFile();
  if (!FileStatus::of(recordFile, true)) return Uninstalled::notInstalled;
  const auto loaded = statusline().loadRecord();
  if (!loaded) return loaded.error();
  const Json& record = *loaded;
  const auto found = standing(record);
  if (!found) return found.error();
  switch (*found) {
    case Standing::installed:
      break;
    case Standing::stale:
      // The settings already hold the earlier statusLine, so only the record has to go.
      if (auto removed = platform::removeFile(recordFile); !removed) {
        return fileFailure(Step::deleteRecord, removed.error());
      }
      return Uninstalled::notInstalled;
    case Standing::changedOutside:
      return ClaudeUsageError{ClaudeUsageRefusal::changedStatusline};
  }
  const auto edited = editSettings(settings_, [&](const Json& settings,
                                                  JSONTextEditor& editor) -> std::optional<ClaudeUsageError> {
    const auto installed = record.find("installed");
    if (!isObjectEqual(statusLineOf(settings), installed == record.end() ? nullptr : &*installed)) {
      return ClaudeUsageRefusal::changedStatusline;
    }
    const auto hadSetting = record.find("hadSetting");
    const auto previous = record.find("previous");
    // The same rule as in `standing`, so what is put back here is exactly what `standing` would
    // recognise as the earlier state.
    const bool restores = hadSetting != record.end() && *hadSetting == true && previous != record.end();
    const auto changed = restores ? editor.set(statusLineKey, *previous, topLevel) : editor.remove(statusLineKey, topLevel);
    if (!changed) return ClaudeUsageRefusal::invalidSettings;
    return std::nullopt;
  });
  // Returning before the deletions keeps the record, and with it the original statusLine, for
  // another attempt.
  if (!edited) return edited.error();
  if (auto removed = platform::removeFile(recordFile); !removed) return fileFailure(Step::deleteRecord, removed.error());
  if (auto removed = platform::removeFile(usageFile()); !removed) {
    return fileFailure(Step::deleteUsageFile, removed.error());
  }
  return Uninstalled::restored;
}

}  // namespace vessamire
