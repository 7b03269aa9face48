// Where another thread of this process waits, read from /proc: the system
// call it sits in. For tests that must act while a thread waits (a signal
// that interrupts a read, a write that comes during a wait) however late
// the scheduler runs either thread.
//
//   const pid_t waiter = currentThreadID();
//   std::thread writer([&] { awaitSystemCall(waiter, SYS_futex); write(); });
#pragma once

#include <sys/types.h>

#include <optional>

namespace vessamire::testing {

pid_t currentThreadID();

// The number of the system call thread `tid` waits in; -1 while it runs;
// none once it has ended.
std::optional<long> currentSystemCall(pid_t tid);

// Waits until thread `tid` sits in system call `number`; false when it
// ended first or the patience (Patience.h) ran out.
bool awaitSystemCall(pid_t tid, long number);

}  // namespace vessamire::testing
