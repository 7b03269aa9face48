// Runs one shell command line as a link in a chain: "/bin/sh -c <command>"
// with the given bytes on its standard input, its standard output on a
// descriptor the caller owns (the caller's own standard output, usually)
// and its standard error on the caller's. Waits for the shell and returns
// how it ended; no time-out, no output captured.
//
// The input is fed from a thread of its own, so a command that never reads
// it, or reads only part of a large input, cannot block the wait; writing
// into a pipe whose reader is gone raises no SIGPIPE in this process. Once
// the shell has exited, feeding stops even when something it started still
// holds the pipe open. The shell inherits the caller's environment and
// working directory, default signal dispositions and an empty signal mask.
//
//   auto ended = platform::runShellChain("git status --short", input, STDOUT_FILENO);
//   if (ended) return ended->code;
#pragma once

#include <string>
#include <string_view>

#include "Foundation/Expected.h"
#include "Platform/Files.h"

namespace vessamire::platform {

struct ShellEnding {
  enum class Kind { exited, signalled };
  Kind kind = Kind::exited;
  int code = 0;  // the exit status, or the number of the signal that ended the shell
  bool operator==(const ShellEnding&) const = default;
};

// A failure means the shell never ran ("pipe2", "posix_spawn", ...); a
// command holding a NUL byte is "posix_spawn" with EINVAL.
[[nodiscard]] Expected<ShellEnding, SystemFailure> runShellChain(const std::string& command, std::string_view input,
                                                                 int outputFd);

}  // namespace vessamire::platform
