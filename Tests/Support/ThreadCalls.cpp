/*
 * Reads a thread's current system call from its /proc entry; awaitSystemCall polls that reading
 * until it matches, the thread is gone or time is up.
 */
#include "ThreadCalls.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "Patience.h"

namespace vessamire::testing {

pid_t currentThreadID() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

std::optional<long> currentSystemCall(pid_t tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  if (!file) return std::nullopt;
  long number = -1;
  if (!(file >> number)) return -1;  // "running"
  return number;
}

bool awaitSystemCall(pid_t tid, long number) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const auto call = currentSystemCall(tid);
    if (!call) return false;
    if (*call == number) return true;
    // Checked after the reading, so the thread is looked at once even when the time has already
    // passed.
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
}

}  // namespace vessamire::testing
