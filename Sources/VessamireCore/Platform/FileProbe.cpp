/*
 * Reads a file's beginning into a string sized up front and cut down to what arrived, looping
 * because one read may return less than asked.
 */
#include "Platform/FileProbe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vessamire::platform {

std::optional<std::string> readPrefix(const std::string& path, std::size_t count) {
  // Without O_NONBLOCK, opening a pipe that has no writer would hang here.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return std::nullopt;
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  bool failed = false;
  while (filled < count) {
    const ssize_t got = ::read(descriptor, bytes.data() + filled, count - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) { failed = true; break; }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(descriptor);  // nothing to do about a failed close of a read-only file
  // A failure partway discards the bytes already read; an empty file still gives an empty string,
  // not none.
  if (failed) return std::nullopt;
  bytes.resize(filled);
  return bytes;
}

}  // namespace vessamire::platform
