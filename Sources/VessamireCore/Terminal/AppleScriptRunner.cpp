/*
 * Hands a script and its arguments to the injected runner as one argument vector, then sorts the
 * outcome: runs that failed, non-zero statuses, and finally the printed text. `run` does the
 * launching and leaves the reading of a finished command to the static `interpret`, which needs no
 * process.
 */
#include "Terminal/AppleScriptRunner.h"

#include <limits>
#include <optional>

#include "Foundation/Text.h"
#include "Terminal/ListingText.h"
#include "Terminal/ReplyStep.h"

namespace vessamire {


Expected<std::string, TerminalTypingError> AppleScriptRunner::interpret(const CommandOutput& output) {
  if (output.status != 0) return TerminalTypingError::unavailable();
  std::string result = text::repairUTF8(output.standardOutput);
  if (!result.empty() && result.back() == '\n') result.pop_back();
  if (!result.starts_with("error")) return result;
  // "error -1743" leaves " -1743" after the five letters, and the trim gives "-1743" for the
  // parser.
  const std::string_view number = trimmedSpacesAndTabs(std::string_view(result).substr(5));
  const std::optional<int64_t> code = listing::decimalInt64(number);
  // An empty `code` compares unequal to the constant, so text that is no number falls through to a
  // refusal without a code.
  if (code == notPermittedCode) return TerminalTypingError::notPermitted();
  return TerminalTypingError::refused(code);
}

Expected<std::string, TerminalTypingError> AppleScriptRunner::run(std::string_view script,
                                                                 const std::vector<std::string>& arguments) const {
  if (!runner_) return TerminalTypingError::unavailable();
  // The "--" ends the options, so an argument starting with "-" still reaches the script's argv.
  std::vector<std::string> vector{"-e", std::string(script), "--"};
  vector.insert(vector.end(), arguments.begin(), arguments.end());
  const auto output = runner_->run(std::string(executable), vector);
  if (!output) return TerminalTypingError::unavailable();
  return interpret(*output);
}

}  // namespace vessamire
