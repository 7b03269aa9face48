#include "Agents/ClaudeSettingsFile.h"

#include <nlohmann/json.hpp>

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
  if (!FileStatus::of(path, /*followingLinks=*/true)) return std::string();
  return platform::readFile(path);
}

}  // namespace

std::string ClaudeSettingsFile::user(const Environment& environment, const std::string& home) {
  const auto configured = nonEmptyValue(environment, "CLAUDE_CONFIG_DIR");
  return platform::joinPath(configured ? *configured : platform::joinPath(home, ".claude"), "settings.json");
}

std::string ClaudeSettingsFile::backupPath(const std::string& resolvedPath) { return resolvedPath + backupSuffix; }

Expected<Json, ClaudeSettingsFile::Failure> ClaudeSettingsFile::read() const {
  const auto bytes = currentBytes(path_);
  if (!bytes) return Failure::unreadable;
  if (isBlank(*bytes)) return Json::object();
  auto parsed = json::parse(*bytes);
  if (!parsed || !parsed->is_object()) return Failure::unreadable;
  return std::move(*parsed);
}

Expected<ClaudeSettingsFile::Change, ClaudeSettingsFile::Error> ClaudeSettingsFile::update(const ValueBody& body) const {
  auto current = read();
  if (!current) return Error{current.error()};
  Json changed = *current;
  if (auto done = body(changed); !done) return Error{done.error()};
  if (changed == *current) return Change::unchanged;
  if (!isEncodableSettingsValue(changed)) return Error{Failure::unencodable};
  return write(json::write(changed, {.pretty = true}) + "\n");
}

Expected<ClaudeSettingsFile::Change, ClaudeSettingsFile::Error> ClaudeSettingsFile::edit(const TextBody& body) const {
  const auto bytes = currentBytes(path_);
  if (!bytes) return Error{Failure::unreadable};
  auto editor = JSONTextEditor::make(*bytes);
  if (!editor) return Error{editor.error()};
  const std::string before = editor->text();
  if (auto done = body(*editor); !done) return Error{done.error()};
  if (editor->text() == before) return Change::unchanged;
  return write(editor->text());
}

Expected<ClaudeSettingsFile::Change, ClaudeSettingsFile::Error> ClaudeSettingsFile::write(const std::string& bytes) const {
  using Step = WriteFailure::Step;
  const auto resolved = platform::resolvingSymbolicLinks(path_);
  if (!resolved) return Error{WriteFailure{Step::resolveLinks, resolved.error()}};
  if (auto made = platform::createDirectories(platform::parentDirectory(*resolved), newDirectoryMode); !made) {
    return Error{WriteFailure{Step::createDirectory, made.error()}};
  }
  mode_t mode = newFileMode;
  if (FileStatus::of(*resolved, /*followingLinks=*/false)) {
    if (const auto existing = platform::permissionsOf(*resolved)) mode = *existing;
    // The first backup holds the user's own file; a later one would hold a
    // file this type had already edited, so an existing backup stays.
    const std::string backup = backupPath(*resolved);
    if (!FileStatus::of(backup, /*followingLinks=*/false)) {
      if (auto copied = platform::copyFile(*resolved, backup, mode); !copied) {
        return Error{WriteFailure{Step::backup, copied.error()}};
      }
    }
  }
  if (auto written = platform::writeFileAtomically(*resolved, bytes, mode); !written) {
    return Error{WriteFailure{Step::replace, written.error()}};
  }
  return Change::written;
}

}  // namespace vessamire
