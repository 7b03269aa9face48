/*
 * Condenses the system's stat record into the program's own snapshot: the path form makes the
 * system call and passes the record to the other, which does the conversion without further calls.
 */
#include "Platform/FileStatus.h"

#include <sys/stat.h>

namespace vessamire {

std::optional<FileStatus> FileStatus::of(const std::string& path, bool followingLinks) {
  struct stat status {};
  const int result = followingLinks ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
  if (result != 0) return std::nullopt;
  return of(status);
}

FileStatus FileStatus::of(const struct stat& status) {
  FileStatus snapshot;
  if (S_ISDIR(status.st_mode)) {
    snapshot.kind = Kind::directory;
  } else if (S_ISREG(status.st_mode)) {
    snapshot.kind = Kind::file;
  } else {
    // Without following links, a symbolic link lands here, as do pipes, sockets and devices.
    snapshot.kind = Kind::other;
  }
  snapshot.isHidden = false;
  // A negative size would wrap when made unsigned: -1 would become 2^64 - 1.
  snapshot.size = status.st_size < 0 ? 0 : static_cast<std::uint64_t>(status.st_size);
  snapshot.modified = Stamp{static_cast<std::int64_t>(status.st_mtim.tv_sec),
                            static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
  snapshot.inode = static_cast<std::uint64_t>(status.st_ino);
  return snapshot;
}

}  // namespace vessamire
