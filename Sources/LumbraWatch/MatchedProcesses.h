// The agent processes lumbra-watch matched to sessions without hooks, kept
// in "agent-processes.json" in the data directory, so that a watch started
// later still knows which process ran each session and can tell that it has
// gone, as it can from a hooked session's report. Written whole; a file
// that is missing, unreadable or of another shape reads as nothing known,
// and an entry it cannot read is passed over alone.
//
// JSON: {"schemaVersion":1,"sessions":{"codex:019…":{"pid":42,"startedAt":1765500000.25}}}
//
//   auto known = MatchedProcesses::read(dataDirectory);
//   (void)MatchedProcesses::write(dataDirectory, known);
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "Awareness/ProcessReference.h"

namespace vessamire::watch::MatchedProcesses {

inline constexpr std::string_view fileName = "agent-processes.json";

using Known = std::map<std::string, ProcessReference>;  // by session id

// The entries of the file's text; none for text it cannot read.
[[nodiscard]] Known parse(std::string_view text);
[[nodiscard]] std::string encode(const Known& known);

[[nodiscard]] Known read(const std::string& dataDirectory);
// False when the file could not be written; the watch then tries again at
// the next change and knows less after a restart, which is all it loses.
[[nodiscard]] bool write(const std::string& dataDirectory, const Known& known);

}  // namespace vessamire::watch::MatchedProcesses
