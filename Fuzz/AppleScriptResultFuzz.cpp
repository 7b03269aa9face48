// What osascript printed, on any bytes and both exit statuses: reading it
// must not fail; a result is valid UTF-8 that does not begin with "error",
// and a failure is one of the convention's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Foundation/Text.h"
#include "Terminal/AppleScriptRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const vessamire::CommandOutput output{data[0] & 1, std::string(reinterpret_cast<const char*>(data + 1), size - 1)};
  const auto result = vessamire::AppleScriptRunner::interpret(output);
  if (result) {
    if (output.status != 0 || result->starts_with("error") || !vessamire::text::isValidUTF8(*result)) std::abort();
    return 0;
  }
  using E = vessamire::TerminalTypingError;
  const E& error = result.error();
  const bool expected = output.status != 0
                            ? error == E::unavailable()
                            : std::holds_alternative<E::Refused>(error.value) || error == E::notPermitted();
  if (!expected) std::abort();
  return 0;
}
