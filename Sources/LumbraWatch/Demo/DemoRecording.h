// The Claude Code session the demo plays: the lines Claude Code 2.1.346
// wrote in a real two-turn session in a small weather app. Asked why the
// forecast test fails, the agent runs the tests, reads a file and searches
// the sources, then answers; asked to fix it, it reads the config, asks
// which unit the forecast should show by default (Celsius or Fahrenheit),
// takes the user's answer 6.9 s later, edits the config and runs the tests
// again. Byte for byte but for a few large lines of listings and request
// bodies the watch never reads. The program carries them: they are
// compiled in from claude-code-fix-forecast.jsonl beside this file, so an
// installed lumbra-watch plays them without the sources.
#pragma once

#include <string_view>

namespace vessamire::watch {

// The recording, one JSON line per line, each ending in a line feed.
std::string_view demoRecording();

// Where Claude Code keeps that session's transcript below its projects
// folder: the session was run in /home/u/weather-app.
inline constexpr std::string_view demoProjectFolder = "-home-u-weather-app";
inline constexpr std::string_view demoSession = "0944a2a7-3cd7-4e08-8b29-b3c4a102b0d8";

}  // namespace vessamire::watch
