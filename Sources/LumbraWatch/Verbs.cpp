/*
 * Builds the verb table once, on the first call; the returned span stays valid.
 */
#include "Verbs.h"

#include <array>

#include "HooksVerb.h"
#include "McpVerb.h"

namespace vessamire::watch {

std::span<const Verb> verbs() {
  static const std::array<Verb, 2> table = {hooksVerb(), mcpVerb()};
  return table;
}

}  // namespace vessamire::watch
