// The readings of an agent program's answers on any bytes: the input up to
// its first NUL is standard error, the rest standard output. A reason that
// is empty or longer than 140 characters, or a command or path that is
// empty, aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Awareness/AgentCLI.h"
#include "Awareness/AgentCLILocator.h"
#include "Foundation/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  vessamire::AgentCLIOutput output;
  output.status = size > 0 ? static_cast<int8_t>(data[0]) : 0;
  output.standardError = input.substr(0, split);
  output.standardOutput = split == std::string::npos ? std::string() : input.substr(split + 1);

  const std::string reason = vessamire::AgentCLI::reason(output);
  if (reason.empty() || vessamire::text::characterCount(reason) > 140) {
    std::fprintf(stderr, "bad reason: %s\n", reason.c_str());
    std::abort();
  }
  if (const auto command = vessamire::AgentCLI::command(output.standardOutput); command && command->empty()) {
    std::abort();
  }
  if (const auto path = vessamire::AgentCLILocator::path(input, "claude"); path && !path->ends_with("/claude")) {
    std::abort();
  }
  for (const auto agent : {vessamire::AgentKind::claudeCode, vessamire::AgentKind::codex}) {
    (void)vessamire::AgentCLI::cli(agent)->state(output, "/opt/tools/lumbra-mcp", "/home/u");
  }
  (void)vessamire::AgentCLI::samePath(output.standardError, output.standardOutput, "/home/u");
  return 0;
}
