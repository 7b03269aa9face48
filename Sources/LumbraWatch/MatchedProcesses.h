// The agent processes lumbra-watch matched to sessions without hooks, kept
// in "agent-processes.json" in the data directory, so that a watch started
// later still knows which process ran each session and can tell that it has
// gone, as it can from a hooked session's report. Written whole; a file
// that is missing, unreadable or of another shape reads as nothing known,
// and an entry it cannot read is passed over alone.
//
// A run the watch only guessed by where its agent works is marked so: a
// watch started later guesses again rather than hold it as a verdict. So
// is a run the watch concluded went: a later watch shows its session ended
// until a line or a report says a new run continues it, as this one would.
//
// JSON: {"schemaVersion":1,"sessions":{"codex:019…":{"pid":42,"startedAt":1765500000.25},
//                                      "pi:8f…":{"pid":51,"startedAt":1765500100.5,"guess":true},
//                                      "codex:01a…":{"pid":0,"gone":true}}}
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

// What one session's run was.
struct Kept {
  ProcessReference process;  // of a gone session, the one that went (pid 0: none of its own)
  bool guess = false;        // by where its agent works, not by what it held or was told
  bool gone = false;
  bool operator==(const Kept&) const = default;
};

using Known = std::map<std::string, Kept>;  // by session id

// The entries of the file's text; none for text it cannot read.
[[nodiscard]] Known parse(std::string_view text);
[[nodiscard]] std::string encode(const Known& known);

[[nodiscard]] Known read(const std::string& dataDirectory);
// False when the file could not be written; the watch then tries again at
// the next change and knows less after a restart, which is all it loses.
[[nodiscard]] bool write(const std::string& dataDirectory, const Known& known);

}  // namespace vessamire::watch::MatchedProcesses
