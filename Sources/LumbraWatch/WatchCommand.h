// lumbra-watch, the host of the agents' sessions for a terminal. With no
// verb it watches the agents until SIGINT or SIGTERM: a live table on a
// terminal, JSON lines otherwise (or with --json). The verbs `hooks` and
// `mcp` give the app's settings as commands. A wrong command line prints the
// usage on standard error and exits with status 64.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Environment.h"

namespace vessamire::watch {

struct ExitStatus {
  static constexpr int success = 0;
  static constexpr int failure = 1;  // a refusal, or a watch that cannot start
  static constexpr int usage = 64;   // a command line it does not know
};

// The usage text, ending in a line feed.
std::string usageText();

// Runs the command line after the program's name and returns the exit
// status. `startedBy`: the program's name as it was started (argv[0]), for
// the commands the screens show.
int run(const std::vector<std::string>& arguments, const Environment& environment,
        std::string_view startedBy = "lumbra-watch");

}  // namespace vessamire::watch
