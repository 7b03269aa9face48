/*
 * Finds the real location behind a path and makes protected copies. Resolution follows the final
 * component link by link, then canonicalises only the directory, so the file itself need not
 * exist. Copying reads the whole source into memory before the destination is written.
 */
#include "Platform/FileReplacement.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace vessamire::platform {

namespace {

constexpr int maximumLinks = 40;  // the kernel's own limit for one lookup

// Gives "b" for "/a/b/" and "a" for "a"; the root "/" gives an empty string.
std::string lastComponent(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const auto slash = trimmed.find_last_of('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

Expected<std::string, SystemFailure> resolvingSymbolicLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0;; ++hops) {
    struct stat status {};
    // A failing lstat ends the walk without an error: a name that does not exist yet is a valid
    // result.
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    // Forty links are followed; a forty-first, or a cycle, ends here.
    if (hops == maximumLinks) return SystemFailure{"readlink", ELOOP};
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0) return SystemFailure{"readlink", errno};
    target.resize(static_cast<size_t>(length));
    // A relative target counts from the link's own directory, not the working directory: "../b" in
    // a link at /x/a/link leads to /x/b.
    current = !target.empty() && target.front() == '/' ? target : joinPath(parentDirectory(current), target);
  }
  // realpath fails on a missing final name, so it gets only the directory. It allocates the result
  // with malloc, hence `free` as the deleter.
  const std::unique_ptr<char, decltype(&::free)> directory(::realpath(parentDirectory(current).c_str(), nullptr), &::free);
  if (!directory) return current;
  return joinPath(directory.get(), lastComponent(current));
}

Expected<Written, SystemFailure> copyFile(const std::string& source, const std::string& destination, mode_t mode) {
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return SystemFailure{"open", errno};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  // Asked of the open descriptor, not the path, so the check concerns the very file that is read.
  if (::fstat(fd, &status) != 0) return SystemFailure{"fstat", errno};
  if (!S_ISREG(status.st_mode)) return SystemFailure{"open", EINVAL};
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return SystemFailure{"read", errno};
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<size_t>(count));
  }
  return writeFileAtomically(destination, bytes, mode);
}

}  // namespace vessamire::platform
