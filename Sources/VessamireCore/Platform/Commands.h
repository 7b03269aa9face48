// Runs one outside program to its end and collects its standard output,
// (and, when asked, its standard error), with a deadline that nothing the
// program starts can outlive.
//
// The program runs as the leader of a process group of its own, so the
// time-out's SIGTERM and, a grace period later, SIGKILL reach the program
// and everything it started that stayed in its group. The leader is not
// reaped until signalling is over (its pid, and so its group id, cannot be
// reused meanwhile), so a signal never reaches an unrelated process. Output
// is read until end of file or until SIGKILL was sent, whichever is first:
// a descendant that left the group and still holds the pipe does not keep
// the call waiting. The child inherits only its standard input, output and
// error, default signal dispositions and an empty signal mask.
//
//   platform::CommandRequest request{.executable = "/usr/bin/tmux", .arguments = {"-V"}, .timeout = 5};
//   auto done = platform::runCommand(request);
//   if (done && done->ending == platform::FinishedCommand::Ending::exited && done->code == 0) use(done->standardOutput);
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Expected.h"
#include "Platform/Files.h"

namespace vessamire::platform {

struct CommandRequest {
  // Used unchanged: no search of PATH. A relative path is relative to the
  // caller's working directory, also when `workingDirectory` is given.
  std::string executable;
  // Without the program itself (argv[0] is `executable`).
  std::vector<std::string> arguments;
  // Written to the program's standard input through a pipe, which is then
  // closed; none: standard input is the null device. A program that does
  // not read it all is not disturbed and neither is the caller (no SIGPIPE).
  std::optional<std::string> input;
  // None: the caller's.
  std::optional<std::string> workingDirectory;
  // The whole environment; none: the caller's.
  std::optional<std::map<std::string, std::string>> environment;
  // Collect what the program writes to standard error too (into
  // `FinishedCommand::standardError`); otherwise it goes to the null device.
  bool capturesStandardError = false;
  // Seconds until SIGTERM. NaN and values below zero count as zero; values
  // beyond Timing::longestTimeout (infinity included) mean no time-out.
  double timeout = 0;

  struct Timing {
    // Seconds between the time-out's SIGTERM and the SIGKILL that follows.
    double killGrace = 1.0;
    double longestTimeout = 1e9;
    static const Timing standard;
  };
  Timing timing = Timing::standard;
};

struct FinishedCommand {
  enum class Ending { exited, signalled };
  Ending ending = Ending::exited;
  // The exit status, or the number of the signal that ended the program.
  int code = 0;
  // Everything read from standard output.
  std::string standardOutput;
  // Everything read from standard error when the request captures it; else empty.
  std::string standardError;
  // The time-out expired and SIGTERM was sent to the group.
  bool timeoutExpired = false;
  bool operator==(const FinishedCommand&) const = default;
};

// A failure means the program never ran: the failing call ("pipe2",
// "posix_spawn", ...) and errno (a missing program is "posix_spawn" with
// ENOENT); a path, argument or environment entry holding a NUL byte is
// "posix_spawn" with EINVAL. Blocks the calling thread until the end.
[[nodiscard]] Expected<FinishedCommand, SystemFailure> runCommand(const CommandRequest& request);

}  // namespace vessamire::platform
