// The Cursor transcript parser over a whole transcript, with its prompt-time
// and prompt-text readers and the path reader on every line. A line
// "@<seconds>" sets when the following lines were written (since 2001), a
// line "@subagent" makes the file a sub-agent's; every other line is a
// transcript line.
#include <charconv>
#include <cmath>

#include "FuzzSupport.h"
#include "Listeners/CursorTranscriptParser.h"
#include "TranscriptChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  static const CursorTranscriptParser parser(ToolCatalog::standard());
  CursorTranscriptParser::Thread thread{"c1", std::nullopt};
  TranscriptState state;
  std::optional<Time> writtenBy;
  std::uint64_t offset = 0;
  for (const auto line : fuzz::lines(fuzz::text(data, size))) {
    offset += line.size() + 1;
    if (line == "@subagent") {
      thread.subagentID = "s1";
      continue;
    }
    if (line.starts_with('@')) {
      double seconds = 0;
      const auto [end, error] = std::from_chars(line.data() + 1, line.data() + line.size(), seconds);
      if (error == std::errc() && std::isfinite(seconds)) writtenBy = seconds;
      continue;
    }
    fuzz::checkActivities(parser.activities(line, offset - line.size() - 1, thread, writtenBy, state));
    if (const auto time = CursorTranscriptParser::promptTimestamp(line)) {
      fuzz::check(std::isfinite(*time), "a prompt time is finite");
    }
    (void)CursorTranscriptParser::promptSummary(line);
    (void)CursorTranscriptParser::Thread::of(std::string(line), "/transcripts");
  }
  return 0;
}
