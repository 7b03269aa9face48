// A CommandRunner for tests of the code that runs outside programs: it
// records every command line it is asked to run and answers from a script
// of results, one per call in order (the last one repeats; with none, every
// run succeeds with status 0 and no output). With a delegate it passes each
// call on instead (for instance to a real ProcessCommandRunner) and still
// records it. Safe to call from several threads.
//
//   auto runner = std::make_shared<RecordingCommandRunner>();
//   runner->answers = {CommandOutput{1, ""}};
//   ... EXPECT_EQ(runner->calls(), (std::vector<RecordedCommand>{{"/usr/bin/tmux", {"-L", "t", ...}}}));
#pragma once

#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "Terminal/CommandRunner.h"

namespace vessamire {

// Readable failures in test output.
inline void PrintTo(const MultiplexerError& error, std::ostream* out) { *out << debugDescription(error); }

}  // namespace vessamire

namespace vessamire::testing {

struct RecordedCommand {
  std::string executable;
  std::vector<std::string> arguments;
  bool operator==(const RecordedCommand&) const = default;
};

class RecordingCommandRunner final : public CommandRunner {
 public:
  using Answer = Expected<CommandOutput, CommandFailure>;

  RecordingCommandRunner() = default;
  explicit RecordingCommandRunner(std::shared_ptr<const CommandRunner> delegate) : delegate_(std::move(delegate)) {}

  // Set before the runner is used.
  std::vector<Answer> answers;

  Expected<CommandOutput, CommandFailure> run(const std::string& executable,
                                              const std::vector<std::string>& arguments) const override;

  std::vector<RecordedCommand> calls() const;

 private:
  std::shared_ptr<const CommandRunner> delegate_;
  mutable std::mutex mutex_;
  mutable std::vector<RecordedCommand> calls_;
};

}  // namespace vessamire::testing
