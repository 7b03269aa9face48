#include "Terminal/AppleScriptRunner.h"

#include <limits>
#include <optional>

#include "Foundation/Text.h"
#include "Terminal/ReplyStep.h"

namespace vessamire {

namespace {

// An optional "+" or "-", then one or more ASCII digits, within 64 bits.
std::optional<int64_t> decimalInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate towards the negative side, which holds one more value.
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  if (value == std::numeric_limits<int64_t>::min()) return std::nullopt;
  return -value;
}

}  // namespace

Expected<std::string, TerminalTypingError> AppleScriptRunner::interpret(const CommandOutput& output) {
  if (output.status != 0) return TerminalTypingError::unavailable();
  std::string result = text::repairUTF8(output.standardOutput);
  if (!result.empty() && result.back() == '\n') result.pop_back();
  if (!result.starts_with("error")) return result;
  const std::string_view number = trimmedSpacesAndTabs(std::string_view(result).substr(5));
  const std::optional<int64_t> code = decimalInteger(number);
  if (code == notPermittedCode) return TerminalTypingError::notPermitted();
  return TerminalTypingError::refused(code);
}

Expected<std::string, TerminalTypingError> AppleScriptRunner::run(std::string_view script,
                                                                 const std::vector<std::string>& arguments) const {
  if (!runner_) return TerminalTypingError::unavailable();
  std::vector<std::string> vector{"-e", std::string(script), "--"};
  vector.insert(vector.end(), arguments.begin(), arguments.end());
  const auto output = runner_->run(std::string(executable), vector);
  if (!output) return TerminalTypingError::unavailable();
  return interpret(*output);
}

}  // namespace vessamire
