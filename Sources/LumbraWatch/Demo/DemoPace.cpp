/*
 * Splits the recording into lines with delays, and rewrites the times in a line when it is played.
 * `plan` works in one pass, carrying the parser's state, the last timestamp and whether the
 * session waits from line to line. Timestamps are found by text search, not by parsing JSON, which
 * lets `stamped` leave all other bytes as they are.
 */
#include "Demo/DemoPace.h"

#include <algorithm>
#include <variant>

#include "Listeners/ClaudeCodeTranscriptParser.h"
#include "Listeners/TranscriptState.h"
#include "Sessions/ToolCatalog.h"

namespace vessamire::watch {

const DemoPace::Timing DemoPace::Timing::standard{};

namespace {

// Matches only this exact spelling, with no space after the colon. A timestamp inside an escaped
// JSON string has backslashes before its quotes and is not matched.
constexpr std::string_view stampKey = R"("timestamp":")";

// Each value of "timestamp" in the line: where it starts and how long it is.
std::vector<std::pair<size_t, size_t>> stampValues(std::string_view line) {
  std::vector<std::pair<size_t, size_t>> values;
  for (size_t at = line.find(stampKey); at != std::string_view::npos; at = line.find(stampKey, at)) {
    const size_t value = at + stampKey.size();
    const size_t end = line.find('"', value);
    // A value without a closing quote ends the search, so `stamped` copies it unchanged.
    if (end == std::string_view::npos) break;
    values.emplace_back(value, end - value);
    at = end;
  }
  return values;
}

bool leavesWaiting(const std::vector<AgentActivity>& activities) {
  return std::ranges::any_of(activities, [](const AgentActivity& activity) {
    return std::holds_alternative<events::WaitingForUser>(activity.event);
  });
}

}  // namespace

std::optional<Time> DemoPace::recordedAt(std::string_view line) {
  const auto values = stampValues(line);
  if (values.empty()) return std::nullopt;
  return parseISO8601(line.substr(values.front().first, values.front().second));
}

std::string DemoPace::stamped(std::string_view line, Time now) {
  const std::string stamp = internetDateTimeText(now);
  std::string out;
  size_t copied = 0;
  // Copies the text between values and puts the new stamp in place of each, so the stamp may
  // differ in length from the old value.
  for (const auto& [value, length] : stampValues(line)) {
    out.append(line.substr(copied, value - copied)).append(stamp);
    copied = value + length;
  }
  out.append(line.substr(copied));
  return out;
}

std::vector<DemoPace::Step> DemoPace::plan(std::string_view recording, const Timing& timing) {
  ClaudeCodeTranscriptParser parser(ToolCatalog::standard());
  TranscriptState state;
  std::vector<Step> steps;
  std::optional<Time> previous;
  bool waiting = false;
  std::uint64_t offset = 0;
  size_t start = 0;
  while (start < recording.size()) {
    // The last line may lack its line feed: `find` then gives `npos`, which is cut to the
    // recording's size.
    const size_t end = std::min(recording.find('\n', start), recording.size());
    const std::string line(recording.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    double delay = steps.empty() ? timing.leadIn : 0;
    const auto at = recordedAt(line);
    // With a longest pause of 4, a gap of 0.5 s stays, 90 s becomes 4 and -3 s becomes 0. The
    // first line has no previous time and keeps the lead-in.
    if (at && previous) delay = std::clamp(*at - *previous, 0.0, timing.longestPause);
    // Comes after the cut, so that the cut cannot shorten an open question: a gap of 6.9 s is
    // first cut to 4, then raised to 8.
    if (waiting) delay = std::max(delay, timing.questionOpen);
    if (at) previous = at;
    // The parser may read past the line's end (a string's spare room is readable).
    waiting = leavesWaiting(parser.activities(line, offset, state));
    offset += line.size() + 1;
    steps.push_back(Step{line, delay});
  }
  return steps;
}

}  // namespace vessamire::watch
