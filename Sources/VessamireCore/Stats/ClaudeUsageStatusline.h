// The capture side of Claude Code's status line: Claude Code runs the
// capture command on every refresh with its status line JSON on standard
// input. The capture keeps the input's "rate_limits" in
// "claude-rate-limits.json" (when the subscription usage reader accepts
// them; anything wrong with the input or that file is ignored), then runs
// the status line the user had before, if it was a command, through
// "/bin/sh -c" with the same input and output, so the user still sees it.
//
//   ClaudeUsageStatusline capture(directory);
//   auto status = capture.captureAndChain(input, STDOUT_FILENO, now);
//   return status ? *status : 1;
#pragma once

#include <string>
#include <string_view>

#include "Foundation/Expected.h"
#include "Foundation/Json.h"
#include "Foundation/Time.h"
#include "Stats/ClaudeUsageFailure.h"

namespace vessamire {

class ClaudeUsageStatusline {
 public:
  static constexpr std::string_view usageFileName = "claude-rate-limits.json";
  static constexpr std::string_view recordFileName = "claude-statusline-installation.json";

  explicit ClaudeUsageStatusline(std::string directory) : directory_(std::move(directory)) {}

  const std::string& directory() const { return directory_; }
  std::string usageFile() const;
  std::string recordFile() const;

  // Saves the rate limits observed at `now`, then runs the previous status
  // line command with `input` on its standard input and `outputFd` as its
  // standard output, and gives its exit status (the signal's number when a
  // signal ended it). Without a previous command: 0 and no output. Fails
  // only on the installation record (missing, unreadable, not JSON: a file
  // failure; not an object: `invalidSettings`) and on starting the shell.
  [[nodiscard]] Expected<int, ClaudeUsageError> captureAndChain(std::string_view input, int outputFd, Time now) const;

  // The installation record's object. Shared with the installer.
  [[nodiscard]] Expected<Json, ClaudeUsageError> loadRecord() const;

 private:
  void capture(std::string_view input, Time now) const;
  std::string directory_;
};

}  // namespace vessamire
