// When the demo writes each line of its recording, and how: the recorded
// pauses between the lines (read from their "timestamp"), with long pauses
// cut short so the whole plays in about half a minute, and a question left
// open long enough for the watch to raise its notice and for a newcomer to
// read it. Each line is written with its times made the moment it is
// written. Pure: the clock is the caller's.
//
//   for (const auto& step : DemoPace::plan(demoRecording())) {
//     sleep(step.delay);
//     append(DemoPace::stamped(step.line, now()));
//   }
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"

namespace vessamire::watch {

struct DemoPace {
  struct Timing {
    double leadIn = 2;          // before the first line: the empty table says where it looks
    double longestPause = 4;    // a recorded pause longer than this is cut to it
    double questionOpen = 8;    // a line that leaves the session waiting for you is followed by at least this
    static const Timing standard;
  };

  struct Step {
    std::string line;  // without its line feed
    double delay = 0;  // seconds after the previous step (after the start for the first)
    bool operator==(const Step&) const = default;
  };

  // One step per non-empty line of `recording`. A line without a
  // timestamp follows the line before it at once; a timestamp earlier than
  // the one before counts as no pause. Whether a line leaves the session
  // waiting is asked of the Claude Code transcript parser, as the watch
  // reads the line.
  static std::vector<Step> plan(std::string_view recording, const Timing& timing = Timing::standard);

  // The first "timestamp" value of the line, when it is one.
  static std::optional<Time> recordedAt(std::string_view line);

  // The line with every "timestamp" value replaced by `now` in Claude
  // Code's form; everything else byte for byte.
  static std::string stamped(std::string_view line, Time now);
};

}  // namespace vessamire::watch
