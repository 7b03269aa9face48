// Thread scheduling: background work yields to the host's own threads.
#pragma once

namespace vessamire::platform {

// Lowers the calling thread's scheduling priority (a background class).
// Failure is ignored: the thread then keeps its priority.
void lowerCurrentThreadPriority();

}  // namespace vessamire::platform
