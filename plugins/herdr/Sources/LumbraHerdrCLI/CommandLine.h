// lumbra-herdr's command line: the verb, then option and value pairs, with
// defaults from the environment, read into what to ask the bridge, the
// usage text, or the error to report. Checks run in a fixed order: the
// verb, the options, the socket, then the `herdr` program; the bridge
// checks the socket's form and the target itself.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "Bridge.h"

namespace vessamire::herdr {

enum class Verb { resolve, focus };

struct Invocation {
  Verb verb = Verb::resolve;
  std::string socket;
  Target target;
  std::string herdrPath;  // absolute
};

struct ShowUsage {};

using CommandLineReading = std::variant<ShowUsage, Invocation, BridgeError>;

// `arguments` excludes the program's name; `environment` is the process's.
CommandLineReading readCommandLine(const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& environment);

extern const char usageText[];

}  // namespace vessamire::herdr
