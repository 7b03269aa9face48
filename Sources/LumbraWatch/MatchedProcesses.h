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
// With each shown session goes what the watch knew of when its last line
// was written: by its own clock, and the line's stamp by the agent's. A
// later watch that finds that same line last knows the session was written
// no later, not merely before it started: an agent started in between did
// not write it, and is no run it could rival another session for. Where
// the line was read while watched ("heard"), the session was written then,
// and without an agent that can be its run it has lost the run that wrote
// it, as the earlier watch would have found. A session with no run found
// is kept for this alone, with no "pid" (which a watch that knows nothing
// of it passes over); "pid":0 of a run not gone reads the same.
//
// JSON: {"schemaVersion":1,"sessions":{"codex:019…":{"pid":42,"startedAt":1765500000.25},
//                                      "pi:8f…":{"pid":51,"startedAt":1765500100.5,"guess":true},
//                                      "codex:01a…":{"pid":0,"gone":true},
//                                      "codex:01b…":{"writtenBy":787193000.5,"lastLineAt":787192999.75},
//                                      "pi:9a…":{"writtenBy":787193100.5,"lastLineAt":787193100.25,"heard":true}}}
// ("startedAt" in seconds since 1970, as a process's start is given
// everywhere; "writtenBy" and "lastLineAt" since 2001, as sessions' times)
//
//   auto known = MatchedProcesses::read(dataDirectory);
//   (void)MatchedProcesses::write(dataDirectory, known);
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Awareness/ProcessReference.h"
#include "Foundation/Time.h"

namespace vessamire::watch::MatchedProcesses {

inline constexpr std::string_view fileName = "agent-processes.json";

// When a session's last line was written, at the latest.
struct Written {
  Time by = 0;          // by the watch's clock
  Time lastLineAt = 0;  // that line's stamp, by the agent's
  bool heard = false;   // read while a watch watched: written then, not before it started
  bool operator==(const Written&) const = default;
};

// What one session's run was.
struct Kept {
  // Of a gone session, the one that went (pid 0: none of its own); of
  // another, pid 0: none found, only when it was written is kept.
  ProcessReference process;
  bool guess = false;  // by where its agent works, not by what it held or was told
  bool gone = false;
  std::optional<Written> written;
  bool operator==(const Kept&) const = default;
  // The same run, whenever its session was written.
  bool sameRun(const Kept& other) const {
    return process == other.process && guess == other.guess && gone == other.gone;
  }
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
