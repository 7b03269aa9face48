/*
 * Pairs a reusable memory block with a reader that owns one descriptor. The caller reserves room
 * in the buffer, then has the reader fill it from a chosen offset. The reader keeps no position of
 * its own, so each read stands alone.
 */
#include "Platform/FileRange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace vessamire::platform {

// Never shrinks. Growing moves the bytes to a new block, so pointers from `data()` are invalid
// afterwards, and with `keep` left at 0 the old contents are dropped.
void ReadBuffer::reserve(std::size_t size, std::size_t keep) {
  if (size <= capacity_) return;
  auto grown = std::make_unique_for_overwrite<char[]>(size);
  // `keep` is capped at the old capacity: growing from 100 to 200 with `keep` 150 copies 100 bytes
  // and does not read past the old block.
  if (keep > 0) std::memcpy(grown.get(), bytes_.get(), std::min(keep, capacity_));
  bytes_ = std::move(grown);
  capacity_ = size;
}

void ReadBuffer::release() {
  bytes_.reset();
  capacity_ = 0;
}

std::variant<FileReader, RangeFailure> FileReader::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return RangeFailure{RangeFailure::Step::open, errno};
  return adopt(fd);
}

std::variant<FileReader, RangeFailure> FileReader::adopt(int fd) {
  // Owning the descriptor before the checks lets the destructor close it on both failure returns.
  FileReader reader(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) return RangeFailure{RangeFailure::Step::open, errno};
  if (!S_ISREG(status.st_mode)) return RangeFailure{RangeFailure::Step::open, EINVAL};
  return reader;
}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::uint64_t> FileReader::size() const {
  struct stat status {};
  if (::fstat(fd_, &status) != 0 || status.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::variant<std::size_t, RangeFailure> FileReader::readAt(std::uint64_t offset, char* into, std::size_t count) const {
  std::size_t filled = 0;
  while (filled < count) {
    const std::uint64_t at = offset + filled;
    // pread takes a signed off_t, in which a larger offset would turn negative.
    if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      return RangeFailure{RangeFailure::Step::read, EOVERFLOW};
    }
    // pread leaves the descriptor's shared offset alone, which is why this method can be const.
    const ssize_t got = ::pread(fd_, into + filled, count - filled, static_cast<off_t>(at));
    if (got < 0) {
      if (errno == EINTR) continue;
      // Bytes read before the failure stay in `into`, but their count is not reported.
      return RangeFailure{RangeFailure::Step::read, errno};
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

}  // namespace vessamire::platform
