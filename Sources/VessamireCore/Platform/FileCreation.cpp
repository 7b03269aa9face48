/*
 * Gives an installer its file operations as thin layers over system calls, with failures returned
 * as the call's name and its errno. Once creation has opened the file, a later failure passes
 * through one local cleanup that closes the descriptor if still open, unlinks the path and reports
 * the call.
 */
#include "Platform/FileCreation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vessamire::platform {

Expected<Written, SystemFailure> createFileExclusively(const std::string& path, std::string_view bytes, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return SystemFailure{"open", errno};
  // `code` is passed by value, so errno is captured before close and unlink here can overwrite it.
  const auto abandon = [&](const char* call, int code, bool closed) -> SystemFailure {
    if (!closed) ::close(fd);
    ::unlink(path.c_str());
    return SystemFailure{call, code};
  };
  // The umask strips bits from the mode given to open: under umask 077 a requested 0644 starts as
  // 0600, and this sets it to 0644.
  if (::fchmod(fd, mode) != 0) return abandon("fchmod", errno, false);
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return abandon("write", errno, false);
    if (count == 0) return abandon("write", EIO, false);
    written += static_cast<size_t>(count);
  }
  // Linux releases the descriptor even when close fails, so the cleanup must not close it again:
  // the number may already belong to another thread.
  if (::close(fd) != 0) return abandon("close", errno, true);
  return Written{};
}

Expected<Written, SystemFailure> setPermissions(const std::string& path, mode_t mode) {
  if (::chmod(path.c_str(), mode) != 0) return SystemFailure{"chmod", errno};
  return Written{};
}

bool isExecutableFile(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  return ::access(path.c_str(), X_OK) == 0;
}

}  // namespace vessamire::platform
