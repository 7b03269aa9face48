// lumbra-herdr: resolves an agent's pane in Herdr, or focuses it, and
// prints one JSON line: the binding on standard output (status 0) or the
// failure on standard error (status 1).
#include <signal.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "HerdrCommand.h"
#include "JsonLines.h"

extern char** environ;

namespace {

using namespace vessamire::herdr;

// In seconds, the unit HerdrCommand takes.
constexpr double herdrTimeout = 5.0;

std::map<std::string, std::string> processEnvironment() {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text = *entry;
    const size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    // Splits at the first "=", so "A=b=c" gives A the value "b=c". emplace keeps the first entry
    // when a name occurs twice.
    environment.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return environment;
}

// The status is 1 even if the error line cannot be written.
int fail(const BridgeError& error) {
  (void)writeAll(STDERR_FILENO, failureLine(error));
  return 1;
}

// Only a BridgeError is shown as it is; any other failure gets this general message, so a
// SystemError's call name and number do not reach the output.
BridgeError reported(const BridgeFailure& failure) {
  if (const BridgeError* error = std::get_if<BridgeError>(&failure)) return *error;
  return {"bridge_failed", "Could not complete the Herdr request."};
}

int run(const std::vector<std::string>& arguments) {
  const std::map<std::string, std::string> environment = processEnvironment();
  const CommandLineReading reading = readCommandLine(arguments, environment);
  if (std::holds_alternative<ShowUsage>(reading)) {
    (void)writeAll(STDOUT_FILENO, usageText);
    return 0;
  }
  if (const BridgeError* error = std::get_if<BridgeError>(&reading)) return fail(*error);
  // The two checks above leave Invocation as the only alternative, so std::get cannot throw for a
  // wrong type.
  const Invocation& invocation = std::get<Invocation>(reading);

  const HerdrCommand command(invocation.herdrPath, environment, herdrTimeout);
  const Bridge bridge(command);
  const Attempt<Binding> binding = invocation.verb == Verb::resolve
                                       ? bridge.resolve(invocation.socket, invocation.target)
                                       : bridge.focus(invocation.socket, invocation.target);
  if (!binding) return fail(reported(binding.failure()));
  // The 0 is never printed, because reported replaces a SystemError with the general message.
  if (!writeAll(STDOUT_FILENO, bindingLine(*binding))) return fail(reported(SystemError{"write", 0}));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output is a failed write, reported, not a silent end.
  ::signal(SIGPIPE, SIG_IGN);
  // Skips the program's name. With argc 0 the range is empty instead of running backwards, and the
  // usage text is shown.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Exceptions that escape run, such as a failed allocation, still end in a JSON error line and
  // status 1.
  try {
    return run(arguments);
  } catch (...) {
    return fail({"bridge_failed", "Could not complete the Herdr request."});
  }
}
