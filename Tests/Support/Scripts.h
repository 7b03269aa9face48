// Small executable shell scripts for tests that run real programs, and a
// look at whether a process still lives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "TemporaryDirectory.h"

namespace vessamire::testing {

// Writes "#!/bin/sh\n" and `body` to `name` in `directory`, mode 0755;
// returns its path.
std::string writeScript(const TemporaryDirectory& directory, std::string_view name, std::string_view body);

// True while the process exists and is not a zombie.
bool isRunning(int pid);

// Waits (checking every 10 ms) until `pid` no longer runs; true when it
// stopped, false when `patience` (Patience.h) ran out first. For conditions
// that only hold once the code under test works, not for measuring time.
bool awaitEnd(int pid);

// Reads a decimal pid from the first line of `text`; none when there is none.
std::optional<int> leadingPID(std::string_view text);

}  // namespace vessamire::testing
