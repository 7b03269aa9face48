// The Claude Code session the demo plays: the lines Claude Code 2.1.346
// wrote in a real two-turn session (a prompt answered with text, then a
// prompt whose answer asks a question with two options, the user's answer
// 2.2 s later and the end of the turn), byte for byte but for a few lines
// of prompt and request bodies the watch never reads. The program carries
// them: they are compiled in from claude-code-two-turns.jsonl beside this
// file, so an installed lumbra-watch plays them without the sources.
#pragma once

#include <string_view>

namespace vessamire::watch {

// The recording, one JSON line per line, each ending in a line feed.
std::string_view demoRecording();

// Where Claude Code keeps that session's transcript below its projects
// folder: the session was run in /home/u/projB.
inline constexpr std::string_view demoProjectFolder = "-home-u-projB";
inline constexpr std::string_view demoSession = "fd5b2161-0569-47eb-9988-b2f064b2fbac";

}  // namespace vessamire::watch
