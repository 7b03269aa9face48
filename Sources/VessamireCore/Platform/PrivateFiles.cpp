/*
 * Writes new files that vanish unless renamed into place, and reads directories whose owner and
 * mode were checked first. A PrivateFile is created, written, then moved; moved_ records whether
 * the destructor still has a file to delete. TrustedDirectory keeps the descriptor it checked and
 * resolves entry names against it, so a later swap of the path does not redirect its reads. Both
 * types own their descriptor and hand it over when moved from.
 */
#include "Platform/PrivateFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vessamire::platform {

Expected<PrivateFile, SystemFailure> PrivateFile::create(const std::string& path, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return SystemFailure{"open", errno};
  // The umask may have taken bits away (or a wider mode have been asked of
  // open by the kernel's defaults); the file has its final mode before it
  // holds a single byte.
  if (::fchmod(fd, mode) != 0) {
    // Saved first, because close and unlink may overwrite errno.
    const int code = errno;
    ::close(fd);
    ::unlink(path.c_str());
    return SystemFailure{"fchmod", code};
  }
  return PrivateFile(fd, path);
}

Expected<Written, SystemFailure> PrivateFile::write(std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd_, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return SystemFailure{"write", errno};
    }
    // Without this a write that keeps returning 0 would loop forever.
    if (count == 0) return SystemFailure{"write", EIO};
    written += static_cast<size_t>(count);
  }
  return Written{};
}

Expected<Written, SystemFailure> PrivateFile::moveTo(const std::string& target) {
  // On failure moved_ stays false, so the destructor still deletes the temporary file. The
  // descriptor stays open either way.
  if (::rename(path_.c_str(), target.c_str()) != 0) return SystemFailure{"rename", errno};
  moved_ = true;
  return Written{};
}

// The source is left with no descriptor and marked as moved, so its destructor neither closes the
// file nor unlinks the path now held here.
PrivateFile::PrivateFile(PrivateFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), moved_(std::exchange(other.moved_, true)) {}

PrivateFile::~PrivateFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!moved_ && !path_.empty()) ::unlink(path_.c_str());
}

std::optional<TrustedDirectory> TrustedDirectory::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  // Checks the opened descriptor rather than the path, so the directory examined is the one later
  // read. Mode 0755 passes; 0775 leaves the group write bit, 0020, and is refused.
  if (::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
      (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return TrustedDirectory(fd);
}

// Opening "." anew gives each call its own read position, so repeated calls list from the start.
// An empty result can also mean that the listing could not be opened.
std::vector<std::string> TrustedDirectory::entryNames() const {
  std::vector<std::string> names;
  // fdopendir takes over the descriptor it is given; list through a copy.
  const int copy = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return names;
  DIR* listing = ::fdopendir(copy);
  if (!listing) {
    ::close(copy);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  return names;
}

std::optional<std::string> TrustedDirectory::readOwnedFile(const std::string& name, size_t limit) const {
  // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; the fstat below then rejects
  // it as not regular.
  const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
      status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > limit) {
    return std::nullopt;
  }
  // One byte more than the limit tells a file that grew since fstat.
  std::string bytes(limit + 1, '\0');
  size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t count = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (count == 0) break;
    filled += static_cast<size_t>(count);
  }
  // With a limit of 4 the buffer holds 5 bytes: a file grown to 6 fills all 5 and is refused,
  // while one of exactly 4 ends at 4 and is returned.
  if (filled > limit) return std::nullopt;
  bytes.resize(filled);
  return bytes;
}

TrustedDirectory::TrustedDirectory(TrustedDirectory&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TrustedDirectory::~TrustedDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<mode_t> permissionsOf(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  // Drops the file type but keeps the set-id and sticky bits: 0100600 becomes 0600.
  return status.st_mode & 07777;
}

}  // namespace vessamire::platform
