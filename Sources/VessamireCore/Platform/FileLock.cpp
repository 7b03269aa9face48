/*
 * Both ways of acquiring open a descriptor and hand it to one retry loop, which either wraps it in
 * a lock object or closes it. From then on `fd_` is the lock: moving passes it on and leaves -1,
 * and release unlocks and closes it once. The lock file itself stays on disk, since deleting it
 * could let two holders lock different inodes under one name.
 */
#include "Platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

namespace vessamire::platform {

const FileLock::Timing FileLock::Timing::standard{};

Expected<FileLock, FileLockFailure> FileLock::acquire(const std::string& path, const Timing& timing, mode_t mode) {
  // O_NONBLOCK: a pipe planted at the path must not hold the caller until a
  // reader comes; it fails (ENXIO) instead. flock ignores the flag.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return FileLockFailure{FileLockFailure::Step::open, errno};
  return locking(fd, timing);
}

Expected<FileLock, FileLockFailure> FileLock::acquireDirectory(const std::string& path, const Timing& timing) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FileLockFailure{FileLockFailure::Step::open, errno};
  return locking(fd, timing);
}

Expected<FileLock, FileLockFailure> FileLock::locking(int fd, const Timing& timing) {
  const auto start = std::chrono::steady_clock::now();
  const auto wait = std::chrono::duration<double>(timing.wait);
  const auto pause = std::chrono::duration<double>(timing.retryEvery);
  for (;;) {
    // LOCK_NB makes flock return at once, so the time limit is kept by this loop and not by the
    // kernel.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return FileLock(fd);
    const int code = errno;
    if (code == EINTR) continue;
    // Checked after an attempt, so a wait of 0 still tries once. With 1.0 and 0.005 there are at
    // most about 200 attempts, and the last pause may run slightly past the limit.
    if (code != EWOULDBLOCK || std::chrono::steady_clock::now() - start >= wait) {
      ::close(fd);
      return FileLockFailure{FileLockFailure::Step::lock, code};
    }
    std::this_thread::sleep_for(pause);
  }
}

Expected<Written, SystemFailure> FileLock::replaceRecord(std::string_view record) {
  if (fd_ < 0) return SystemFailure{"write", EBADF};
  // Emptied first so that a shorter record leaves no tail of the old one. Truncating does not move
  // the file offset, hence the explicit positions in pwrite below.
  if (::ftruncate(fd_, 0) != 0) return SystemFailure{"ftruncate", errno};
  size_t done = 0;
  while (done < record.size()) {
    const ssize_t wrote = ::pwrite(fd_, record.data() + done, record.size() - done, static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return SystemFailure{"write", wrote < 0 ? errno : EIO};
    done += static_cast<size_t>(wrote);
  }
  return Written{};
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // The lock held so far is given up before the other's is taken over; without this its
    // descriptor would leak and stay locked.
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() { release(); }

// The flock belongs to the open file description, which a forked child shares: unlocking
// explicitly frees it even while such a copy is open, where close alone would not.
void FileLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace vessamire::platform
