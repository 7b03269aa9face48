#include "Platform/FileRange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace vessamire::platform {

namespace {

struct Descriptor {
  int fd = -1;
  ~Descriptor() { if (fd >= 0) ::close(fd); }
};

}  // namespace

std::variant<std::string, RangeFailure> readToEnd(const std::string& path, std::uint64_t offset,
                                                  std::size_t padding) {
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.fd < 0) return RangeFailure{RangeFailure::Step::open, errno};
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) return RangeFailure{RangeFailure::Step::open, errno};
  if (!S_ISREG(status.st_mode)) return RangeFailure{RangeFailure::Step::open, EINVAL};
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return RangeFailure{RangeFailure::Step::seek, EOVERFLOW};
  }
  if (::lseek(file.fd, static_cast<off_t>(offset), SEEK_SET) < 0) return RangeFailure{RangeFailure::Step::seek, errno};
  // Sized from the status so the usual read is one allocation; the file
  // may still grow while it is read, so reading goes on to the real end.
  const std::uint64_t size = status.st_size < 0 ? 0 : static_cast<std::uint64_t>(status.st_size);
  const std::size_t expected = size > offset ? static_cast<std::size_t>(size - offset) : 0;
  std::string bytes(expected + padding, '\0');
  std::size_t filled = 0;
  char chunk[65536];
  for (;;) {
    const std::size_t room = bytes.size() - padding - filled;
    char* target = room > 0 ? bytes.data() + filled : chunk;
    const ssize_t count = ::read(file.fd, target, room > 0 ? room : sizeof chunk);
    if (count < 0) {
      if (errno == EINTR) continue;
      return RangeFailure{RangeFailure::Step::read, errno};
    }
    if (count == 0) break;
    const auto got = static_cast<std::size_t>(count);
    if (room == 0) {
      bytes.resize(bytes.size() + std::max(got, bytes.size() / 2));
      std::copy(chunk, chunk + got, bytes.data() + filled);
    }
    filled += got;
  }
  bytes.resize(filled);  // shrinking keeps the capacity, hence the padding
  return bytes;
}

}  // namespace vessamire::platform
