// lumbra-hook, the program the coding agents run from their hooks. With
// "--report claude" or "--report codex" it stores one lifecycle report from
// the hook input on standard input; with no argument it relays a Claude Code
// permission request to the app over "prompts.sock" and prints the app's
// decision line; anything else prints the usage. It never fails an agent:
// every ending but an unknown argument is status 0, and a failure prints
// nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vessamire::hook {

struct ExitStatus {
  static constexpr int success = 0;
  static constexpr int usage = 64;  // an argument it does not know
};

struct Limits {
  // The report mode holds one byte more than a report accepts, so an input
  // that is too long is seen to be too long without reading all of it.
  size_t reportInputBytes = 1'048'577;
  size_t reportChunkBytes = 65'536;
  size_t relayChunkBytes = 65'536;
  static const Limits standard;
};

// The usage text, ending in a line feed.
std::string usageText();

// Runs one mode for the arguments after the program's name and returns the
// exit status.
int run(const std::vector<std::string>& arguments);

}  // namespace vessamire::hook
