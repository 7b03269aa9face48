/*
 * Creates a randomly named directory with two capture files and ties their lifetime to one object.
 * That object owns the path and both write descriptors; an empty path or a descriptor of -1 means
 * there is nothing to release, so a half-built or moved-from object can be destroyed like a
 * complete one. Reading opens a file again by name, independently of the write ends, and so works
 * after closeFiles.
 */
#include "ScratchDirectory.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

namespace vessamire::herdr {

namespace {

// Trailing slashes are cut but a lone "/" stays: "/tmp//" gives "/tmp".
std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  std::string path = folder && *folder ? folder : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A random (version 4) UUID in upper case; none when the kernel's
// generator cannot be read.
std::optional<std::string> randomUUID() {
  std::array<unsigned char, 16> bytes{};
  size_t filled = 0;
  while (filled < bytes.size()) {
    // A call may deliver fewer bytes than asked, so the loop continues from what is already
    // filled.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    filled += static_cast<size_t>(got);
  }
  // The high four bits become the version and, in byte 8, the top two the variant: AB becomes 4B
  // here, and FF becomes BF there.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0xf];
  }
  return text;
}

// An empty file of mode 0600, open for writing on a descriptor above the
// standard three (so handing it on as standard output or error never
// overwrites the other); -1 when it cannot be made.
int createCaptureFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  // F_DUPFD_CLOEXEC takes the lowest free number from 3 up. If it fails, moved is -1 and differs
  // from fd, so the original is still closed.
  const int moved = fd > 2 ? fd : ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (moved != fd) ::close(fd);
  if (moved < 0) return -1;
  if (::fchmod(moved, 0600) != 0) {
    ::close(moved);
    return -1;
  }
  return moved;
}

}  // namespace

Attempt<ScratchDirectory> ScratchDirectory::make() {
  const std::optional<std::string> name = randomUUID();
  if (!name) return SystemError{"getrandom", errno};
  // Built before mkdir so that its destructor cleans up after any later failure.
  ScratchDirectory directory(temporaryFolder() + "/" + *name);
  if (::mkdir(directory.path_.c_str(), 0700) != 0) {
    const int number = errno;
    directory.path_.clear();  // not ours: nothing to remove
    return SystemError{"mkdir", number};
  }
  // The mode is exact whatever the creation mask.
  if (::chmod(directory.path_.c_str(), 0700) != 0) return SystemError{"chmod", errno};
  directory.output_ = createCaptureFile(directory.path_ + "/stdout");
  if (directory.output_ < 0) return BridgeError::captureFailed();
  directory.error_ = createCaptureFile(directory.path_ + "/stderr");
  if (directory.error_ < 0) return BridgeError::captureFailed();
  return directory;
}

ScratchDirectory::ScratchDirectory(ScratchDirectory&& other) noexcept
    : path_(std::move(other.path_)), output_(other.output_), error_(other.error_) {
  // Emptying the source leaves one owner; otherwise its destructor would delete the directory the
  // new object uses.
  other.path_.clear();
  other.output_ = other.error_ = -1;
}

ScratchDirectory::~ScratchDirectory() {
  closeFiles();
  if (path_.empty()) return;
  // The error_code overload reports file-system errors here instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::closeFiles() {
  if (output_ >= 0) ::close(output_);
  if (error_ >= 0) ::close(error_);
  // Resetting makes a second call harmless, as when the destructor follows an explicit closeFiles.
  output_ = error_ = -1;
}

Attempt<std::string> ScratchDirectory::read(const char* name, size_t limit) const {
  const std::string path = path_ + "/" + name;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return SystemError{"open", errno};
  std::string bytes;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && status.st_size > 0) {
    bytes.reserve(std::min(static_cast<size_t>(status.st_size), limit));
  }
  char buffer[65536];
  while (bytes.size() < limit) {
    // Never asks beyond the limit: with 70000 the requests are at most 65536, then 4464. A result
    // of exactly `limit` bytes does not tell whether more follow.
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int number = errno;
      ::close(fd);
      return SystemError{"read", number};
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return bytes;
}

}  // namespace vessamire::herdr
