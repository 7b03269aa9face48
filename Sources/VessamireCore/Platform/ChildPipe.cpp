/*
 * Makes a close-on-exec pipe whose two ends are moved, where needed, out of the range 0 to 2.
 */
#include "Platform/ChildPipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vessamire::platform {

namespace {

using sockets::Descriptor;

Expected<Descriptor, SystemFailure> aboveStandardStreams(int fd) {
  if (fd > 2) return Descriptor{fd};
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  // Saved before close(), which may overwrite errno.
  const int error = errno;
  ::close(fd);
  if (moved < 0) return SystemFailure{"fcntl", error};
  return Descriptor{moved};
}

}  // namespace

Expected<ChildPipe, SystemFailure> makeChildPipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return SystemFailure{"pipe2", errno};
  auto readEnd = aboveStandardStreams(fds[0]);
  // The helper has already closed fds[0] on failure, so just the raw write end is left to close
  // here.
  if (!readEnd) {
    ::close(fds[1]);
    return readEnd.error();
  }
  auto writeEnd = aboveStandardStreams(fds[1]);
  if (!writeEnd) return writeEnd.error();
  return ChildPipe{std::move(readEnd).value(), std::move(writeEnd).value()};
}

}  // namespace vessamire::platform
