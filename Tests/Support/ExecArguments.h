// What a child needs to execute a program, built before it is started: a
// forked child may only make async-signal-safe calls, so no allocation
// happens there. Also the parent's side of the "did exec succeed" pipe.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vessamire::testing {

class ExecArguments {
 public:
  // `arguments` holds argv[0] first; no environment: the child inherits ours.
  ExecArguments(const std::vector<std::string>& arguments,
                const std::optional<std::map<std::string, std::string>>& environment);
  ExecArguments(const ExecArguments&) = delete;
  ExecArguments& operator=(const ExecArguments&) = delete;

  // In the child: replaces the process with `program`; returns the errno
  // of the failed exec only when that fails.
  int execute(const std::string& program) const;

  // How a spawned child is set up before it executes the program.
  struct ChildSetup {
    bool newSession = false;  // setsid()
    // Opened as standard input after setsid(), before `duplicates`: a
    // session leader's first terminal becomes its controlling terminal.
    std::optional<std::string> terminal;
    std::vector<std::pair<int, int>> duplicates;  // dup2(from, to), in order
    bool clearSignalMask = false;
  };
  struct Spawned {
    pid_t pid = -1;
    int error = 0;  // of what failed, the exec included; no child is left then
  };
  // Starts `program` with posix_spawn, whose child shares this process's
  // memory until it executes, where fork copied the page tables of a
  // sanitized test program and tore them down again at the exec: most of
  // the system time of the tests that start programs.
  Spawned spawn(const std::string& program, const ChildSetup& setup) const;

 private:
  std::vector<std::string> arguments_;
  std::vector<std::string> environmentTexts_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
  bool inherit_;
};

// Reads the close-on-exec pipe a child writes its exec errno into, then
// closes `readEnd`: the errno when the exec failed, none once it succeeded.
std::optional<int> execFailure(int readEnd);

}  // namespace vessamire::testing
