#include "Platform/RegularFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace vessamire::platform {

std::optional<RegularFileReader> RegularFileReader::open(const std::string& path) {
  // The system would stop at a NUL and open another file than the one named.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  RegularFileReader file{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return file;
}

RegularFileReader::~RegularFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

RegularFileReader::RegularFileReader(RegularFileReader&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

RegularFileReader& RegularFileReader::operator=(RegularFileReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::optional<uint64_t> RegularFileReader::size() const {
  struct stat status {};
  if (::fstat(fd_, &status) != 0 || status.st_size < 0) return std::nullopt;
  return static_cast<uint64_t>(status.st_size);
}

std::optional<std::string> RegularFileReader::read(uint64_t offset, size_t count) const {
  if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return std::nullopt;
  std::string bytes(count, '\0');
  size_t got = 0;
  while (got < count) {
    const uint64_t at = offset + got;
    if (at > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) break;
    const ssize_t n = ::pread(fd_, bytes.data() + got, count - got, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace vessamire::platform
