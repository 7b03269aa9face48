/*
 * Sorts the outcome of a single unlink by errno, so that repeating a removal still counts as
 * success.
 */
#include "Platform/FileRemoval.h"

#include <unistd.h>

#include <cerrno>

namespace vessamire::platform {

Expected<Removal, SystemFailure> removeFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return Removal::removed;
  if (errno == ENOENT) return Removal::absent;
  return SystemFailure{"unlink", errno};
}

}  // namespace vessamire::platform
