// How the multiplexer drivers, the focus queries and the AppleScript runner
// run short outside programs (tmux, herdr, osascript) and read what they
// print. They never start a process themselves: each is handed a
// CommandRunner, so tests hand in a fake that records what was asked.
// ProcessCommandRunner runs real processes with a time-out that nothing the
// program starts outlives (see Platform/Commands.h).
//
//   auto runner = std::make_shared<ProcessCommandRunner>(5.0);
//   auto listing = runner->succeed("/usr/bin/tmux", {"list-panes", "-a"});
//   if (!listing) handle(listing.error());  // a MultiplexerError
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Expected.h"
#include "Terminal/MultiplexerError.h"

namespace vessamire {

struct CommandOutput {
  int32_t status = 0;          // the program's exit status
  std::string standardOutput;  // every byte written to standard output
  bool operator==(const CommandOutput&) const = default;
};

enum class CommandFailure {
  couldNotStart,  // missing, not executable, refused by the system
  timedOut,       // ended by a signal: the time-out's or any other
};

// Maps a failed command's standard output to its machine-readable error code.
using CommandErrorCode = std::function<std::optional<std::string>(std::string_view standardOutput)>;

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;

  // Runs `executable` (a path, used unchanged) with `arguments` (without the
  // program itself) and blocks until it has finished. A non-zero exit
  // status is not a failure here. Safe to call from several threads.
  [[nodiscard]] virtual Expected<CommandOutput, CommandFailure> run(const std::string& executable,
                                                                    const std::vector<std::string>& arguments) const = 0;

  // `run`, then: exit status 0 gives the standard output; another status
  // is MultiplexerError::failed with that status and the code `errorCode`
  // reads from the output (none without `errorCode`); a run that failed,
  // however, is MultiplexerError::unavailable.
  [[nodiscard]] Expected<std::string, MultiplexerError> succeed(const std::string& executable,
                                                                const std::vector<std::string>& arguments,
                                                                const CommandErrorCode& errorCode = nullptr) const;
};

// Starts real processes. The environment and working directory are the
// caller's unless given. Standard error is discarded; standard input is
// the null device unless `input` is given.
class ProcessCommandRunner final : public CommandRunner {
 public:
  // `timeout`: seconds until the program's process group gets SIGTERM;
  // SIGKILL follows one second later. NaN and negative values count as 0.
  explicit ProcessCommandRunner(double timeout) : timeout(timeout) {}

  double timeout;
  std::optional<std::string> workingDirectory;
  std::optional<std::map<std::string, std::string>> environment;

  [[nodiscard]] Expected<CommandOutput, CommandFailure> run(const std::string& executable,
                                                            const std::vector<std::string>& arguments) const override;
  // The same, with bytes for the program's standard input; a program that
  // does not read them all is not disturbed.
  [[nodiscard]] Expected<CommandOutput, CommandFailure> run(const std::string& executable,
                                                            const std::vector<std::string>& arguments,
                                                            const std::optional<std::string>& input) const;
};

}  // namespace vessamire
