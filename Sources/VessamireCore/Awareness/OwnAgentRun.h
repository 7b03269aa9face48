// The mark on every run of an agent's own program that this system starts
// itself (`claude mcp add` and the like). Such a run may fire the agent's
// lifecycle hooks, and the agent hands its environment down to them: the
// hook finds the mark in its own environment and stores no report, since
// the run is the system's errand and no session of the user's.
//
//   childEnvironment[OwnAgentRun::variable] = OwnAgentRun::value;
//   if (OwnAgentRun::marks(environment)) return;  // in the hook
#pragma once

#include "Foundation/Environment.h"

namespace vessamire {

struct OwnAgentRun {
  static constexpr const char* variable = "VESSAMIRE_OWN_RUN";
  static constexpr const char* value = "1";

  // True when the environment carries the mark, with any value but an empty one.
  static bool marks(const Environment& environment) { return nonEmptyValue(environment, variable).has_value(); }
};

}  // namespace vessamire
