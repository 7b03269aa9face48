/*
 * Holds a directory open and resolves paths against its descriptor with the *at calls, reporting
 * failures as an empty optional or as the failed step with errno.
 */
#include "Platform/DirectoryHandle.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace vessamire::platform {

std::optional<DirectoryHandle> DirectoryHandle::open(const std::string& path) {
  // O_DIRECTORY makes the open itself fail on anything else, so no separate check is needed.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return DirectoryHandle(fd);
}

std::optional<FileStatus> DirectoryHandle::status(const char* relative, bool followingLinks) const {
  struct stat status {};
  if (::fstatat(fd_.get(), relative, &status, followingLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FileStatus::of(status);
}

std::variant<FileReader, RangeFailure> DirectoryHandle::openFile(const char* relative) const {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang.
  const int fd = ::openat(fd_.get(), relative, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return RangeFailure{RangeFailure::Step::open, errno};
  return FileReader::adopt(fd);
}

}  // namespace vessamire::platform
