// A program run once as a child process for tests that compare what it
// wrote: its standard input is read from a file (so the test can tell how
// much of it the program consumed), its standard output and error go to
// files, and its exit status is collected. A failsafe kills a program that
// outlives the test's patience, so a broken program fails the test instead
// of hanging it.
//
//   ProgramRun run(hook, {"lumbra-hook", "--help"}, "");
//   EXPECT_EQ(run.wait(), 0);
//   EXPECT_EQ(run.error(), "Usage: ...");
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Patience.h"
#include "TemporaryDirectory.h"

namespace vessamire::testing {

class ProgramRun {
 public:
  struct Options {
    std::optional<std::map<std::string, std::string>> environment;  // none: inherit
    // Standard output a pipe whose reading end is already closed.
    bool closedOutput = false;
  };

  // `arguments` holds argv[0] first. Fails the calling test when the
  // program cannot be executed.
  ProgramRun(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
             Options options);
  ProgramRun(const std::string& program, const std::vector<std::string>& arguments, const std::string& input)
      : ProgramRun(program, arguments, input, Options{}) {}
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  int pid() const { return pid_; }
  // Waits for the exit; -1 when the program was killed by a signal, the
  // failsafe's included.
  int wait(std::chrono::seconds failsafe = patience);
  bool killedByFailsafe() const { return killed_; }

  std::string output() const;
  std::string error() const;
  // The bytes of the input the program (and anything it started) read.
  uint64_t inputConsumed() const;

 private:
  TemporaryDirectory files_;
  int pid_ = -1;
  int input_ = -1;
  bool reaped_ = false;
  bool killed_ = false;
  int status_ = -1;
};

// Kills a process that is not its child (a grandchild left behind) unless
// cancelled within the time given; for waits that only end when the code
// under test works.
class Failsafe {
 public:
  Failsafe(int pid, std::chrono::seconds after);
  ~Failsafe();  // cancels
  Failsafe(const Failsafe&) = delete;
  Failsafe& operator=(const Failsafe&) = delete;
  void cancel();
  bool fired() const;

 private:
  struct State;
  State* state_;
};

}  // namespace vessamire::testing
