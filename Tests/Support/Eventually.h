// Waiting for what outside programs (tmux, the panes' programs, child
// processes) do in their own time: a condition polled, never a measure of time.
#pragma once

#include <functional>

namespace vessamire::testing {

// Checks `condition` every 20 ms until it holds; false when it still did
// not once `patience` (Patience.h) ran out.
bool eventually(const std::function<bool()>& condition);

}  // namespace vessamire::testing
