// Waiting for what outside programs (tmux, the panes' programs, child
// processes) do in their own time: a condition polled, never a measure of time.
#pragma once

#include <functional>

namespace vessamire::testing {

// Checks `condition` every 20 ms for at most 20 seconds; false when it never held.
bool eventually(const std::function<bool()>& condition);

}  // namespace vessamire::testing
