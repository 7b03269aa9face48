#include "Platform/FileMoving.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace vessamire::platform {

Expected<Written, SystemFailure> moveWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Written{};
  const int error = errno;
  if (error != EINVAL && error != ENOSYS) return SystemFailure{"renameat2", error};
  // The file system does not know the flag: a link fails on an existing name
  // just the same.
  if (::link(from.c_str(), to.c_str()) != 0) return SystemFailure{"link", errno};
  if (::unlink(from.c_str()) != 0) {
    const int unlinkError = errno;
    ::unlink(to.c_str());
    return SystemFailure{"unlink", unlinkError};
  }
  return Written{};
}

}  // namespace vessamire::platform
