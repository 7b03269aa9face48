// A program run the way a user runs it in a terminal window: a child that
// leads a new session on a pseudo-terminal of a given size, the terminal
// being its standard input, output and error and its controlling terminal.
// A thread collects every byte it writes, so it never blocks on a full
// terminal. The terminal starts as a terminal emulator leaves it (echo and
// line editing on, Ctrl-C sends SIGINT) except that output processing is
// off: no LF is turned into CR LF, so `output` holds the program's bytes
// exactly. Waiting is for something to happen, with a generous deadline,
// never a measure of time. The process is killed and reaped when the
// object goes away.
//
//   PseudoTerminalProgram watch(program, {"lumbra-watch"}, {.environment = environment});
//   ASSERT_TRUE(watch.awaitOutput("AGENT"));
//   watch.resize(40, 24);  // the kernel sends the program SIGWINCH
//   watch.signal(SIGTERM);
//   EXPECT_EQ(watch.waitForExit(), 0);
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Patience.h"

namespace vessamire::testing {

class PseudoTerminalProgram {
 public:
  struct Options {
    std::map<std::string, std::string> environment;  // the whole environment
    int columns = 80;
    int rows = 24;
  };

  // The terminal's line discipline as the program left it.
  struct LineModes {
    bool echo = false;
    bool canonical = false;  // line editing
  };

  // `arguments` holds argv[0] first. Fails the calling test when the
  // terminal cannot be made or the program cannot be executed.
  PseudoTerminalProgram(const std::string& program, const std::vector<std::string>& arguments, Options options);
  ~PseudoTerminalProgram();
  PseudoTerminalProgram(const PseudoTerminalProgram&) = delete;
  PseudoTerminalProgram& operator=(const PseudoTerminalProgram&) = delete;

  int pid() const { return pid_; }
  bool started() const { return started_; }

  // Everything the program wrote so far.
  std::string output() const;
  // Waits until `condition` holds for the output; false when the output
  // ended without it, or `patience` (Patience.h) ran out.
  bool awaitOutput(const std::function<bool(const std::string& output)>& condition);
  // Waits until the output from byte `from` on contains `text`.
  bool awaitOutput(std::string_view text, size_t from = 0);

  // Types `bytes` on the terminal's keyboard.
  void send(std::string_view bytes);
  // Gives the terminal a new size; the kernel signals the program with
  // SIGWINCH, as it does when a terminal window is resized.
  void resize(int columns, int rows);
  void signal(int number);
  LineModes lineModes() const;

  // Waits until the program exits and everything it wrote has been read;
  // its exit status, -1 when a signal killed it. None when it did not exit
  // within `patience`: it is killed then.
  std::optional<int> waitForExit(std::chrono::seconds patience = testing::patience);

 private:
  void read();

  int pid_ = -1;
  int master_ = -1;
  bool started_ = false;
  bool reaped_ = false;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::string output_;
  bool ended_ = false;     // the terminal reported that nobody holds it any more
  bool stopping_ = false;  // the reader is asked to stop
  std::thread reader_;
};

}  // namespace vessamire::testing
