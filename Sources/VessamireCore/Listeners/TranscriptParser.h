// What an agent-specific transcript parser provides to the listener frame:
// which files are transcripts, the activities of one line, and an optional
// side file that describes a transcript. A parser does no I/O and never
// fails: a line it cannot use gives no activities.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Listeners/LineText.h"
#include "Listeners/TranscriptState.h"
#include "Sessions/AgentActivity.h"

namespace vessamire {

class TranscriptParser {
 public:
  virtual ~TranscriptParser() = default;

  // Whether a newly found regular file (its path, raw bytes) is a transcript.
  virtual bool isTranscript(const std::string& path) const = 0;

  // The activities of one complete line at byte `offset` of its file.
  // Lines from the tailer have readable bytes behind them, so a JSON reader
  // can parse them in place; any other text works too, at the cost of one
  // copy. Not const: a parser may keep one reusable JSON reader.
  virtual std::vector<AgentActivity> activities(LineText line, std::uint64_t offset, TranscriptState& state) = 0;
  // The same activities, appended to `out` after what it already holds,
  // which stays untouched. By default it moves those of `activities`; a
  // parser that reads many lines in a row may write into `out` directly.
  virtual void appendActivities(LineText line, std::uint64_t offset, TranscriptState& state,
                                std::vector<AgentActivity>& out);

  // The side file describing the transcript at `path`; none by default.
  virtual std::optional<std::string> metadataFile(const std::string& path) const;
  // Reads a side file's bytes into the state; does nothing by default.
  virtual void apply(std::string_view metadata, TranscriptState& state) const;
};

// Whether the path's extension (after the last "." of its last component,
// that component not being only the extension) is exactly `extension`.
bool hasPathExtension(std::string_view path, std::string_view extension);
// The last component of a path.
std::string_view fileName(std::string_view path);

}  // namespace vessamire
