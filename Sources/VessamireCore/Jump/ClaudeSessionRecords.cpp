/*
 * Walks the process table and collects the session id that each Claude Code agent's record yields,
 * keyed by pid. This is the part that touches the file system; ClaudeSessionRecord supplies the
 * path and judges the bytes.
 */
#include "Jump/ClaudeSessionRecords.h"

#include "Jump/ClaudeSessionRecord.h"
#include "Platform/FileStatus.h"
#include "Platform/Files.h"

namespace vessamire::ClaudeSessionRecords {

JumpResolver::SessionOfAgent sessionOfAgent(const ProcessTable& table, const std::string& directory) {
  JumpResolver::SessionOfAgent known;
  for (const RunningProcess& process : table.processes) {
    // When a pid is listed twice, the first entry that yields an id is kept; one that yielded
    // nothing does not stop the later entry from being tried.
    if (known.contains(process.pid) || !JumpResolver::isAgent(process, AgentKind::claudeCode)) continue;
    const std::string path = ClaudeSessionRecord::url(process.pid, directory);
    const auto bytes = platform::readFile(path, ClaudeSessionRecord::maximumSize);
    if (!bytes) continue;
    // Without a status the modification time stays empty, so the record is still accepted on its
    // pid and id alone.
    const auto status = FileStatus::of(path, /*followingLinks=*/true);
    const std::optional<Time> modified =
        status ? std::optional<Time>(TimeBase::fromUnixSeconds(status->modified.unixSeconds())) : std::nullopt;
    if (auto id = ClaudeSessionRecord::sessionID(*bytes, process.pid, modified, process.startedAt)) {
      known.emplace(process.pid, std::move(*id));
    }
  }
  return known;
}

}  // namespace vessamire::ClaudeSessionRecords
