/*
 * Loops over read and write that hide short transfers and EINTR from the caller. Reads grow a
 * string and cut it back to what arrived; writes drop the sent prefix and go on with the rest.
 */
#include "Platform/StandardStreams.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vessamire::platform {

BoundedInput readBounded(int fd, size_t limit, size_t chunk) {
  BoundedInput input;
  chunk = std::max<size_t>(chunk, 1);
  while (input.bytes.size() < limit) {
    // With a limit of 10 and a chunk of 4, full reads ask for 4, 4 and then 2 bytes.
    const size_t wanted = std::min(chunk, limit - input.bytes.size());
    const size_t held = input.bytes.size();
    input.bytes.resize(held + wanted);
    const ssize_t count = ::read(fd, input.bytes.data() + held, wanted);
    // Also drops the unused room after a failed or interrupted read, so only bytes really read
    // remain.
    input.bytes.resize(held + (count > 0 ? static_cast<size_t>(count) : 0));
    if (count < 0) {
      if (errno == EINTR) continue;
      input.failed = true;
      return input;
    }
    if (count == 0) return input;
  }
  // Input of exactly `limit` bytes ends here too, as no further read looks for its end; a limit of
  // 0 gets here without reading.
  input.reachedLimit = true;
  return input;
}

BoundedInput readOnce(int fd, size_t chunk) {
  BoundedInput input;
  input.bytes.resize(std::max<size_t>(chunk, 1));
  for (;;) {
    const ssize_t count = ::read(fd, input.bytes.data(), input.bytes.size());
    if (count < 0 && errno == EINTR) continue;
    input.failed = count < 0;
    input.bytes.resize(count > 0 ? static_cast<size_t>(count) : 0);
    return input;
  }
}

BoundedInput readStandardInput(size_t limit, size_t chunk) { return readBounded(STDIN_FILENO, limit, chunk); }

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(count));
  }
  return true;
}

bool writeStandardOutput(std::string_view bytes) { return writeAll(STDOUT_FILENO, bytes); }
bool writeStandardError(std::string_view bytes) { return writeAll(STDERR_FILENO, bytes); }

// An ignored signal stays ignored across exec, so children inherit this unless their spawn resets
// it.
void ignoreBrokenPipe() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace vessamire::platform
