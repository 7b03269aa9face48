// An exclusive advisory lock (flock) on a lock file, held for the lifetime
// of the object and released when it goes away. Writers of one shared file
// take the lock file beside it; they wait a bounded time, never forever.
// Writers that replace files they do not own (where no lock file may be
// added) lock the directory instead. A holder may leave a short record in
// its lock file (who holds it) for those who find the lock taken.
//
//   auto lock = platform::FileLock::acquire(path + ".lock", FileLock::Timing::standard);
//   if (!lock) return lock.error();   // FileLockFailure
#pragma once

#include <sys/types.h>

#include <string>

#include <string_view>

#include "Foundation/Expected.h"
#include "Platform/Files.h"

namespace vessamire::platform {

struct FileLockFailure {
  enum class Step {
    open,  // the lock file could not be opened or created
    lock,  // the lock was held elsewhere past the wait, or flock failed
  };
  Step step = Step::open;
  int code = 0;  // errno of the failing call (EWOULDBLOCK after the wait)
  bool operator==(const FileLockFailure&) const = default;
};

class [[nodiscard]] FileLock {
 public:
  struct Timing {
    double wait = 1.0;        // seconds of monotonic time before giving up
    double retryEvery = 0.005;  // seconds between attempts
    static const Timing standard;
  };

  // Opens (creating with `mode`, never following a symbolic link, never
  // waiting on a pipe) the lock file and takes an exclusive lock, retrying
  // while another holder has it.
  static Expected<FileLock, FileLockFailure> acquire(const std::string& path, const Timing& timing,
                                                     mode_t mode = 0600);
  // The same on an existing directory, which is opened for reading only
  // and never created.
  static Expected<FileLock, FileLockFailure> acquireDirectory(const std::string& path, const Timing& timing);

  // Replaces the lock file's bytes with `record`, in place: the lock lives
  // on the file itself, so it cannot be written whole and renamed. A reader
  // may see it empty or half written meanwhile. Fails on the lock of a
  // directory, which is open for reading only.
  [[nodiscard]] Expected<Written, SystemFailure> replaceRecord(std::string_view record);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  // Locks the open descriptor `fd`, which the result owns; closed on failure.
  static Expected<FileLock, FileLockFailure> locking(int fd, const Timing& timing);
  void release();
  int fd_ = -1;
};

}  // namespace vessamire::platform
