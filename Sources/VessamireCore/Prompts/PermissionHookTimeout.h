// How long Claude Code lets the permission hook run before it gives up on
// it: the "timeout" the hook's settings entry carries, and the relay's own
// ceiling on its wait, so that a hook whose agent never stops it still ends.
#pragma once

#include <cstdint>

namespace vessamire {

// Seconds: one day.
inline constexpr int64_t permissionHookTimeoutSeconds = 86'400;

}  // namespace vessamire
