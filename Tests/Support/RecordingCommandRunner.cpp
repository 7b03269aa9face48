/*
 * Logs the call first, then asks the delegate or picks the scripted answer, with the lock already
 * released.
 */
#include "RecordingCommandRunner.h"

namespace vessamire::testing {

Expected<CommandOutput, CommandFailure> RecordingCommandRunner::run(const std::string& executable,
                                                                    const std::vector<std::string>& arguments) const {
  size_t index = 0;
  {
    std::lock_guard lock(mutex_);
    // Index and append share one lock, so concurrent calls get distinct indexes; with two answers,
    // index 2 falls back to 1.
    index = calls_.size();
    calls_.push_back(RecordedCommand{executable, arguments});
  }
  if (delegate_) return delegate_->run(executable, arguments);
  if (answers.empty()) return CommandOutput{0, ""};
  return answers[std::min(index, answers.size() - 1)];
}

std::vector<RecordedCommand> RecordingCommandRunner::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

}  // namespace vessamire::testing
