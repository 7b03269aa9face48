// Shared pieces of the lumbra-hook tests: where the built program is, the
// environment it runs in (a temporary home and data directory, nothing of
// the tester's terminal), and the usage text it prints.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

namespace vessamire::testing {

inline std::string hookProgram() {
  const char* build = std::getenv("VESSAMIRE_BUILD_DIR");
  return std::string(build && *build ? build : ".") + "/lumbra-hook";
}

// A clean environment: the home and data directory given, the sanitizer
// settings of the test run, nothing else.
inline std::map<std::string, std::string> hookEnvironment(const std::string& home, const std::string& dataDirectory) {
  std::map<std::string, std::string> environment{{"HOME", home}, {"VESSAMIRE_DATA_DIR", dataDirectory}};
  for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment[name] = value;
  }
  return environment;
}

inline const std::string hookUsageText =
    "Usage: lumbra-hook [--report claude|codex]\n\n"
    "Reports agent lifecycle events with --report; handles Claude Code permission requests with no arguments. "
    "Configure hooks in Lumbra's Settings.\n";

}  // namespace vessamire::testing
