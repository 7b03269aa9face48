// The one test of whether a running process is a coding agent of a given
// kind: by its executable's name, by the file name of argv[0], or, for the
// script runtimes node, bun and deno, by the first non-option argument (its
// file name, or a package path fragment such as "/claude-code/"). Names
// compare after full Unicode lowercasing. Grok Bot and Warp processes are
// never agents.
//
//   if (JumpResolver::isAgent(process, AgentKind::codex)) ...
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Jump/RunningProcess.h"
#include "Sessions/AgentKind.h"

namespace vessamire::JumpResolver {

// "node", "bun" and "deno".
const std::set<std::string, std::less<>>& runtimes();

// Pure and total.
[[nodiscard]] bool isAgent(const RunningProcess& process, AgentKind kind);
// Whether it is an agent of any kind.
[[nodiscard]] bool isAnyAgent(const RunningProcess& process);

// The GUI application whose own agent workers run outside any terminal:
// "cursor" for Cursor, none for every other kind.
std::optional<std::string_view> backgroundApplication(AgentKind kind);

// The last non-empty "/"-separated component of `path`, lowercased; the
// whole path lowercased when it has none.
std::string fileName(std::string_view path);

}  // namespace vessamire::JumpResolver
