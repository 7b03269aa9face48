// Real child processes for tests: a program started with a chosen argument
// vector and environment, its standard input and output on pipes the test
// holds, optionally as the leader of a new session on a pseudo-terminal.
// The constructor returns once the program has been executed (not merely
// started).
// The process is killed and reaped when the object goes away.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vessamire::testing {

class ExecArguments;

class SpawnedProcess {
 public:
  struct Options {
    std::optional<std::map<std::string, std::string>> environment;  // none: inherit
    bool newSession = false;                      // setsid(): no controlling terminal
    std::optional<std::string> controllingTerminal;  // opened after setsid(), becomes the terminal
    std::optional<unsigned> userID;               // setresuid() before executing
  };

  // `arguments` holds argv[0] first. Fails the calling test when the
  // program cannot be executed.
  SpawnedProcess(const std::string& program, const std::vector<std::string>& arguments, Options options);
  SpawnedProcess(const std::string& program, const std::vector<std::string>& arguments)
      : SpawnedProcess(program, arguments, Options{}) {}
  ~SpawnedProcess();
  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;

  int pid() const { return pid_; }
  bool started() const { return started_; }
  // One line of the child's standard output without its newline; none at
  // the end of output.
  std::optional<std::string> readLine();
  void closeInput();
  // Waits for the exit and returns the exit status (-1 when killed).
  int wait();

 private:
  int startAsUser(const std::string& program, const ExecArguments& exec, int input, int output,
                  const Options& options);

  int pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool started_ = false;
  bool reaped_ = false;
  std::string pending_;
};

// Copies an executable (following links) to `destination` with mode 0755.
void copyExecutable(const std::string& source, const std::string& destination);

// The path of the running test program.
std::string currentExecutable();

// Sets the process's file mode creation mask for the object's lifetime.
class ScopedUmask {
 public:
  explicit ScopedUmask(unsigned mask);
  ~ScopedUmask();
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  unsigned previous_;
};

// A pseudo-terminal pair; the slave's path is e.g. "/dev/pts/3".
class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  bool isOpen() const { return master_ >= 0; }
  const std::string& slavePath() const { return slave_; }

 private:
  int master_ = -1;
  std::string slave_;
};

// Runs `body` in a forked child, which exits with its result without
// returning into the test framework. Returns the child's pid.
int forkRunning(const std::function<int()>& body);
// The exit status of a child that has exited (-1 when it was killed);
// none while it still runs.
std::optional<int> reapIfExited(int pid);
// Waits for the child and returns its exit status (-1 when it was killed).
int reap(int pid);
// Waits for the child and returns the signal that killed it; 0 when it exited.
int reapKillingSignal(int pid);

// For a forked child: from now on the process is killed with SIGKILL the
// moment a write would take a file past `bytes` bytes (a writer killed in
// the middle of a file), and leaves no core file.
void killWhenAFileGrowsPast(size_t bytes);

// Children that wait for one start, so that they run at the same time:
// each calls `await` in its body, the test calls `fire` once all are forked.
class StartingGun {
 public:
  StartingGun();
  ~StartingGun();
  StartingGun(const StartingGun&) = delete;
  StartingGun& operator=(const StartingGun&) = delete;
  void await();
  void fire();

 private:
  int read_ = -1;
  int write_ = -1;
};

bool isSuperUser();

// Changes a file's owner without following links.
bool changeOwner(const std::string& path, unsigned userID);
// Changes a path's permission bits.
bool changeMode(const std::string& path, unsigned mode);
// Creates a symbolic link.
bool makeSymbolicLink(const std::string& target, const std::string& path);

}  // namespace vessamire::testing
