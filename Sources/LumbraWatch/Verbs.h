// The verbs of lumbra-watch besides watching, one file each, listed in one
// table. A verb takes the arguments after its name; the dispatcher has
// already checked that the name is known.
#pragma once

#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "Foundation/Environment.h"

namespace vessamire::watch {

struct VerbContext {
  const Environment& environment;
  std::ostream& output;  // what the verb reports
  std::ostream& error;   // the usage and refusals
};

struct Verb {
  std::string_view name;
  std::string_view usage;  // its usage lines, each ending in a line feed
  std::function<int(std::span<const std::string> arguments, const VerbContext& context)> run;
};

// Every verb, in the order the usage lists them.
std::span<const Verb> verbs();

}  // namespace vessamire::watch
