// lumbra-watch run with its standard output a file (JSON lines), and what
// the tests that meet it as scripts and agents do with it: wait for a
// session's status in its lines, install Claude Code's hooks through it,
// and speak MCP to lumbra-mcp.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Eventually.h"
#include "ProgramRun.h"
#include "WatchProgram.h"

namespace vessamire::testing {

// lumbra-watch with its standard output a file, not a terminal, until `stop`.
class PipedWatch {
 public:
  PipedWatch(const WatchHome& home, const std::vector<std::string>& arguments = {},
             const std::map<std::string, std::string>& environment = {})
      : run_(watchProgram(), withName(arguments), "", {.environment = home.environment(environment)}) {}

  std::string output() const { return run_.output(); }
  std::string error() const { return run_.error(); }
  int stop(std::chrono::seconds patience = testing::patience) {
    ::kill(run_.pid(), SIGTERM);
    return run_.wait(patience);
  }
  bool killedByFailsafe() const { return run_.killedByFailsafe(); }

 private:
  static std::vector<std::string> withName(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"lumbra-watch"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
  }

  ProgramRun run_;
};

// The whole lines of output written so far.
inline std::string wholeLines(const std::string& output) { return output.substr(0, output.rfind('\n') + 1); }

// Waits until the last session line about `id` has `status`.
inline bool awaitStatus(const std::function<std::string()>& output, const std::string& id, const std::string& status) {
  return eventually([&] {
    const auto statuses = statusesOf(sessionLines(jsonLines(wholeLines(output())), id));
    return !statuses.empty() && statuses.back() == status;
  });
}

// `lumbra-watch hooks install claude`, as the user runs it.
inline void installHooks(const WatchHome& home) {
  ProgramRun install(watchProgram(), {"lumbra-watch", "hooks", "install", "claude"}, "",
                     {.environment = home.environment()});
  ASSERT_EQ(install.wait(), 0) << install.error();
}

inline std::string mcpLine(const std::string& line) { return line + "\n"; }

// An MCP client's opening: initialize, then the initialized notification.
inline std::string mcpOpening() {
  return mcpLine(
             R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"shell","version":"1"}}})") +
         mcpLine(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
}

inline std::string toolCall(int id, const std::string& tool, const std::string& arguments = "{}") {
  return mcpLine(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" +
                 tool + R"(","arguments":)" + arguments + "}}");
}

}  // namespace vessamire::testing
