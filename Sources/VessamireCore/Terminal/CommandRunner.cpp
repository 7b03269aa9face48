/*
 * Turns finished processes into the results the callers work with. The two-argument `run` of
 * ProcessCommandRunner forwards to the one with input, which builds a platform request and maps
 * how the process ended; `succeed` sits on top of whichever `run` a subclass supplies and also
 * treats a non-zero status as an error.
 */
#include "Terminal/CommandRunner.h"

#include "Platform/Commands.h"

namespace vessamire {

Expected<std::string, MultiplexerError> CommandRunner::succeed(const std::string& executable,
                                                               const std::vector<std::string>& arguments,
                                                               const CommandErrorCode& errorCode) const {
  auto output = run(executable, arguments);
  // A program that could not start and one ended by a signal look the same from here on.
  if (!output) return MultiplexerError::unavailable();
  if (output->status == 0) return std::move(output->standardOutput);
  return MultiplexerError::failed(output->status, errorCode ? errorCode(output->standardOutput) : std::nullopt);
}

Expected<CommandOutput, CommandFailure> ProcessCommandRunner::run(const std::string& executable,
                                                                  const std::vector<std::string>& arguments) const {
  return run(executable, arguments, std::nullopt);
}

Expected<CommandOutput, CommandFailure> ProcessCommandRunner::run(const std::string& executable,
                                                                  const std::vector<std::string>& arguments,
                                                                  const std::optional<std::string>& input) const {
  // The public settings are read anew for each run, so a change applies from the next call. They
  // must not be changed while another thread is inside `run`.
  const platform::CommandRequest request{.executable = executable,
                                         .arguments = arguments,
                                         .input = input,
                                         .workingDirectory = workingDirectory,
                                         .environment = environment,
                                         .timeout = timeout};
  auto finished = platform::runCommand(request);
  if (!finished) return CommandFailure::couldNotStart;
  switch (finished->ending) {
    case platform::FinishedCommand::Ending::signalled:
      // Output gathered before the signal is dropped.
      return CommandFailure::timedOut;
    case platform::FinishedCommand::Ending::exited:
      return CommandOutput{finished->code, std::move(finished->standardOutput)};
  }
  // Reached only if `ending` holds neither value above; it keeps control from running off the end
  // without a result.
  return CommandFailure::timedOut;
}

}  // namespace vessamire
