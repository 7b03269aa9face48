#include "Platform/Threads.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vessamire::platform {

void lowerCurrentThreadPriority() {
  // On Linux a nice value applies to one thread when given its thread id.
  const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
  [[maybe_unused]] const int result = ::setpriority(PRIO_PROCESS, thread, 10);
}

}  // namespace vessamire::platform
