/*
 * File system helpers that report a failure as the name of the failed call with its error code.
 * They are independent of each other and keep no state.
 */
#include "Platform/TemporaryTrees.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vessamire::platform {

Expected<std::string, SystemFailure> makeTemporaryDirectory(const std::string& parent, std::string_view prefix) {
  std::string pattern = joinPath(parent, std::string(prefix) + "-XXXXXX");
  // mkdtemp overwrites the X's in place, so it needs a writable copy ending in NUL.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) return SystemFailure{"mkdtemp", errno};
  return std::string(buffer.data());
}

Expected<Written, SystemFailure> removeTree(const std::string& path) {
  // remove_all unlinks symbolic links themselves and does not descend into them.
  std::error_code error;
  // A path that does not exist is no error here and counts as removed.
  std::filesystem::remove_all(path, error);
  if (error) return SystemFailure{"remove_all", error.value()};
  return Written{};
}

Expected<Written, SystemFailure> appendToFile(const std::string& path, std::string_view bytes, mode_t mode) {
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link. `mode` matters
  // only when the file is created, and the umask still applies.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return SystemFailure{"open", errno};
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // Taken before close can change errno; a write of 0 bytes sets none, so EIO stands in. Bytes
      // already appended stay in the file.
      const int code = count < 0 ? errno : EIO;
      ::close(fd);
      return SystemFailure{"write", code};
    }
    written += static_cast<size_t>(count);
  }
  if (::close(fd) != 0) return SystemFailure{"close", errno};
  return Written{};
}

}  // namespace vessamire::platform
