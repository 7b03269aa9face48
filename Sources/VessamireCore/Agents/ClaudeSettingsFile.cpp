/*
 * Reads a JSON settings file and replaces it only if nobody else changed it since it was read.
 * Both update and edit wrap the caller's body in an attempt that turns the current bytes into new
 * ones, or into none for no change. The rewrite loop reads the file, runs the attempt and passes
 * the result to write together with the bytes it was made from; when those no longer match, it
 * starts over from a fresh read.
 */
#include "Agents/ClaudeSettingsFile.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <optional>

#include "Foundation/Text.h"
#include "Platform/FileReplacement.h"
#include "Platform/FileStatus.h"
#include "Platform/PrivateFiles.h"

namespace vessamire {

namespace {

// Directories this type creates hold settings that may be secret.
constexpr mode_t newDirectoryMode = 0700;

bool isBlank(std::string_view text) { return text.find_first_not_of(" \t\n\r") == std::string_view::npos; }

// The file's bytes, the empty text when no file exists (links followed),
// none when one exists but cannot be read.
std::optional<std::string> currentBytes(const std::string& path) {
  // A file that exists but cannot be read must not pass for an empty one, or a change would be
  // built on nothing and replace its content.
  if (!FileStatus::of(path, /*followingLinks=*/true)) return std::string();
  return platform::readFile(path);
}

// The object a file's bytes hold: blank bytes are the empty object.
Expected<Json, ClaudeSettingsFile::Failure> objectOf(const std::string& bytes) {
  // Empty text is not valid JSON, so it is handled before the parser could refuse it.
  if (isBlank(bytes)) return Json::object();
  auto parsed = json::parse(bytes);
  if (!parsed || !parsed->is_object()) return SettingsFailure::unreadable;
  return std::move(*parsed);
}

}  // namespace

const ClaudeSettingsFile::Limits ClaudeSettingsFile::Limits::standard{};

std::string ClaudeSettingsFile::user(const Environment& environment, const std::string& home) {
  const auto configured = nonEmptyValue(environment, "CLAUDE_CONFIG_DIR");
  return platform::joinPath(configured ? *configured : platform::joinPath(home, ".claude"), "settings.json");
}

std::string ClaudeSettingsFile::backupPath(const std::string& resolvedPath) { return resolvedPath + backupSuffix; }

Expected<Json, ClaudeSettingsFile::Failure> ClaudeSettingsFile::read() const {
  const auto bytes = currentBytes(path_);
  if (!bytes) return Failure::unreadable;
  return objectOf(*bytes);
}

Expected<ClaudeSettingsFile::Change, ClaudeSettingsFile::Error> ClaudeSettingsFile::update(const ValueBody& body) const {
  return rewrite([&](const std::string& bytes) -> Expected<std::optional<std::string>, Error> {
    const auto current = objectOf(bytes);
    if (!current) return Error{current.error()};
    Json changed = *current;
    if (auto done = body(changed); !done) return Error{done.error()};
    // Compared as values, so a body that sets what is already there does not cause the user's
    // formatting to be rewritten.
    if (changed == *current) return std::optional<std::string>();
    if (!isEncodableSettingsValue(changed)) return Error{Failure::unencodable};
    return std::optional<std::string>(json::write(changed, {.pretty = true}) + "\n");
  });
}

Expected<ClaudeSettingsFile::Change, ClaudeSettingsFile::Error> ClaudeSettingsFile::edit(const TextBody& body) const {
  return rewrite([&](const std::string& bytes) -> Expected<std::optional<std::string>, Error> {
    auto editor = JSONTextEditor::make(bytes);
    if (!editor) return Error{editor.error()};
    // Taken from the editor, not from the file's bytes: for an empty file the editor starts with
    // {} and a line feed, which a body that does nothing must not cause to be written.
    const std::string before = editor->text();
    if (auto done = body(*editor); !done) return Error{done.error()};
    if (editor->text() == before) return std::optional<std::string>();
    return std::optional<std::string>(editor->text());
  });
}

Expected<ClaudeSettingsFile::Change, ClaudeSettingsFile::Error> ClaudeSettingsFile::rewrite(
    const Attempt& attempt) const {
  for (int tried = 0; tried < Limits::standard.attempts; ++tried) {
    const auto bytes = currentBytes(path_);
    if (!bytes) return Error{Failure::unreadable};
    const auto changed = attempt(*bytes);
    // A failed body or unusable content ends the loop at once; only a change by another writer
    // leads to a new try.
    if (!changed) return changed.error();
    if (!*changed) return Change::unchanged;
    const auto written = write(**changed, *bytes);
    if (!written) return written.error();
    switch (*written) {
      case platform::Replacement::replaced:
        return Change::written;
      case platform::Replacement::changedMeanwhile:
        break;  // made again from the other writer's text
    }
  }
  // No system call reported this errno; it is filled in here after every try found the file
  // changed.
  return Error{WriteFailure{WriteFailure::Step::changedMeanwhile, {"rename", EAGAIN}}};
}

Expected<platform::Replacement, ClaudeSettingsFile::Error> ClaudeSettingsFile::write(const std::string& bytes,
                                                                                     const std::string& basis) const {
  using Step = WriteFailure::Step;
  // The later steps use the resolved path, so the backup and the replacement land beside the
  // link's target and the link itself stays.
  const auto resolved = platform::resolvingSymbolicLinks(path_);
  if (!resolved) return Error{WriteFailure{Step::resolveLinks, resolved.error()}};
  if (auto made = platform::createDirectories(platform::parentDirectory(*resolved), newDirectoryMode); !made) {
    return Error{WriteFailure{Step::createDirectory, made.error()}};
  }
  mode_t mode = newFileMode;
  // An existing file with mode 0640 keeps 0640; a new file, or one whose permissions cannot be
  // read, gets 0600.
  if (FileStatus::of(*resolved, /*followingLinks=*/false)) {
    if (const auto existing = platform::permissionsOf(*resolved)) mode = *existing;
    // The first backup holds the user's own file; a later one would hold a
    // file this type had already edited, so an existing backup stays.
    const std::string backup = backupPath(*resolved);
    if (!FileStatus::of(backup, /*followingLinks=*/false)) {
      // The copy must succeed before the replacement, since afterwards the user's original would
      // be gone.
      if (auto copied = platform::copyFile(*resolved, backup, mode); !copied) {
        return Error{WriteFailure{Step::backup, copied.error()}};
      }
    }
  }
  // A missing file and an empty one are both the empty text: replacing
  // either loses nothing.
  const auto replaced = platform::replaceFileIfUnchanged(*resolved, bytes, mode,
                                                         [&] { return currentBytes(*resolved) == basis; });
  if (!replaced) return Error{WriteFailure{Step::replace, replaced.error()}};
  // A file changed meanwhile comes back as a result, not as an error, which is what lets rewrite
  // try again.
  return *replaced;
}

}  // namespace vessamire
