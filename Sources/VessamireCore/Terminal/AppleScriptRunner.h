// Runs an AppleScript through the system's script runner (osascript) on an
// injected CommandRunner and reads its printed result. Scripts report their
// own errors by returning "error " and the AppleScript error number; the
// runner turns that, a runner that did not run, or a non-zero exit status,
// into a TerminalTypingError. A plain value; blocks while the script runs;
// safe to use from several threads when its CommandRunner is.
//
//   AppleScriptRunner script(std::make_shared<ProcessCommandRunner>(5.0));
//   auto result = script.run("on run argv\nreturn item 1 of argv\nend run", {"hello"});
//   if (!result) log(debugDescription(result.error()));  // e.g. notPermitted
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Expected.h"
#include "Terminal/CommandRunner.h"
#include "Terminal/TerminalTypingError.h"

namespace vessamire {

class AppleScriptRunner {
 public:
  // The program every script runs through.
  static constexpr std::string_view executable = "/usr/bin/osascript";
  // The AppleScript error number of a missing automation permission.
  static constexpr int64_t notPermittedCode = -1743;

  explicit AppleScriptRunner(std::shared_ptr<const CommandRunner> runner) : runner_(std::move(runner)) {}

  // Runs `executable` once with "-e", `script`, "--", then `arguments`
  // (the script's argv items 1, 2, ...), without standard input. Gives the
  // printed result, UTF-8 repaired, less one final line feed; fails as
  // `interpret` says.
  [[nodiscard]] Expected<std::string, TerminalTypingError> run(std::string_view script,
                                                               const std::vector<std::string>& arguments) const;

  // How a finished run reads: a non-zero status is `unavailable`; a result
  // beginning with "error" is `notPermitted` for -1743, `refused` with the
  // number for any other decimal integer after it (spaces and tabs
  // around it allowed), and `refused` without a code otherwise.
  [[nodiscard]] static Expected<std::string, TerminalTypingError> interpret(const CommandOutput& output);

  const std::shared_ptr<const CommandRunner>& runner() const { return runner_; }

 private:
  std::shared_ptr<const CommandRunner> runner_;
};

}  // namespace vessamire
