// Claude Code's per-process session records: for each running Claude Code
// process, "<pid>.json" in the "sessions" folder of its configuration
// directory names the session that process runs, which its arguments often
// do not. Only the pid and the session id are read; a record that names
// another pid, holds no canonical UUID, is larger than `maximumSize`, or
// was last modified before the process started (left by an earlier
// process with the same pid) gives nothing. Reading the file and its
// modification time is the caller's; everything here is pure and total.
//
//   const auto directory = ClaudeSessionRecord::directory(environment, home);
//   auto bytes = platform::readFile(ClaudeSessionRecord::url(pid, directory), ClaudeSessionRecord::maximumSize);
//   auto id = bytes ? ClaudeSessionRecord::sessionID(*bytes, pid, modified, process.startedAt) : std::nullopt;
//   if (id) known[pid] = *id;  // the map JumpResolver::resolve takes
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Environment.h"
#include "Foundation/Time.h"

namespace vessamire::ClaudeSessionRecord {

// Records larger than this many bytes are not read.
inline constexpr size_t maximumSize = 65'536;

// "sessions" in `CLAUDE_CONFIG_DIR` when it is set and not empty (used as
// it is), otherwise in ".claude" of `home`.
std::string directory(const Environment& environment, const std::string& home);

// The record of `pid`: "<pid>.json" in `directory`.
std::string url(int32_t pid, const std::string& directory);

// The session id the record names, exactly as stored, letter case
// included; none unless `record` is a JSON object whose "pid" is a number
// whose integer part is `pid` and whose "sessionId" is a canonical UUID,
// and (when both times are given) `modifiedAt` is not before
// `processStartedAt`.
[[nodiscard]] std::optional<std::string> sessionID(std::string_view record, int32_t pid,
                                                   std::optional<Time> modifiedAt,
                                                   std::optional<Time> processStartedAt);

}  // namespace vessamire::ClaudeSessionRecord
