/*
 * Helpers for tests that look at files as the system sees them, set their times, or need opening a
 * file to fail.
 */
#include "FileSystemFixtures.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "Platform/Files.h"

namespace vessamire::testing {

// lstat does not follow a link, so a dangling symbolic link exists too.
bool exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// A missing path gives 0, the same as a file with no permission bits.
unsigned modeOf(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

std::string contents(const std::string& path) { return platform::readFile(path).value_or("<none>"); }

bool isWatchedByInotify(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  char inode[40];
  // fdinfo writes inodes in hexadecimal; the spaces around the field keep 1a from matching 1ab.
  std::snprintf(inode, sizeof inode, " ino:%llx ", static_cast<unsigned long long>(status.st_ino));
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(entry.path(), linkError).string() != "anon_inode:inotify") continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    for (std::string line; std::getline(info, line);) {
      if (line.starts_with("inotify ") && line.find(inode) != std::string::npos) return true;
    }
  }
  return false;
}

void setModificationTime(const std::string& path, double unixSeconds) {
  // floor keeps the nanoseconds from going negative before 1970: -0.25 becomes -1 s and 750000000
  // ns.
  const double whole = std::floor(unixSeconds);
  timespec time{};
  time.tv_sec = static_cast<time_t>(whole);
  time.tv_nsec = static_cast<long>(std::lround((unixSeconds - whole) * 1e9));
  // Rounding can reach a full second, as for 1.9999999999, and utimensat refuses that many
  // nanoseconds, so it is carried over.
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
  // If the probe got 7, descriptors 0 to 6 are taken and a limit of 7 allows no higher one. The
  // limit holds for the whole process, and closing a lower descriptor would let an open succeed
  // again.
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
