#include "FileSystemFixtures.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <stdexcept>

namespace vessamire::testing {

void setModificationTime(const std::string& path, double unixSeconds) {
  const double whole = std::floor(unixSeconds);
  timespec time{};
  time.tv_sec = static_cast<time_t>(whole);
  time.tv_nsec = static_cast<long>(std::lround((unixSeconds - whole) * 1e9));
  if (time.tv_nsec >= 1000000000L) {
    time.tv_sec += 1;
    time.tv_nsec -= 1000000000L;
  }
  const timespec times[2] = {time, time};
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::runtime_error("utimensat failed for " + path);
  }
}

OpenFailureWindow::OpenFailureWindow() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) throw std::runtime_error("getrlimit failed");
  soft_ = limit.rlim_cur;
  hard_ = limit.rlim_max;
  // The lowest free descriptor: with the soft limit there, no open succeeds.
  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe < 0) throw std::runtime_error("open /dev/null failed");
  ::close(probe);
  limit.rlim_cur = static_cast<rlim_t>(probe);
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

OpenFailureWindow::~OpenFailureWindow() {
  rlimit limit{};
  limit.rlim_cur = static_cast<rlim_t>(soft_);
  limit.rlim_max = static_cast<rlim_t>(hard_);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace vessamire::testing
