#include "Platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace vessamire::platform {

namespace {

struct Descriptor {
  int fd = -1;
  ~Descriptor() { if (fd >= 0) ::close(fd); }
};

std::string temporaryName(const std::string& path) {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(10, 'x');
  for (auto& c : suffix) c = letters[generator() % (sizeof letters - 1)];
  const std::string directory = parentDirectory(path);
  const auto slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return joinPath(directory, "." + name + ".tmp-" + suffix);
}

}  // namespace

std::optional<std::string> readFile(const std::string& path, std::optional<size_t> limit) {
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<size_t>(count));
    if (limit && bytes.size() > *limit) return std::nullopt;
  }
  return bytes;
}

Expected<Written, SystemFailure> writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
  const std::string temporary = temporaryName(path);
  Descriptor file{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode)};
  if (file.fd < 0) return SystemFailure{"open", errno};
  // The umask may have narrowed the mode; set it before any byte is written.
  if (::fchmod(file.fd, mode) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return SystemFailure{"fchmod", code};
  }
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(file.fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::unlink(temporary.c_str());
      return SystemFailure{"write", code};
    }
    written += static_cast<size_t>(count);
  }
  if (::fsync(file.fd) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return SystemFailure{"fsync", code};
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return SystemFailure{"rename", code};
  }
  return Written{};
}

Expected<Written, SystemFailure> createDirectories(const std::string& path, mode_t mode) {
  if (path.empty()) return SystemFailure{"mkdir", ENOENT};
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return Written{};
    return SystemFailure{"mkdir", ENOTDIR};
  }
  const std::string parent = parentDirectory(path);
  if (parent != path && parent != "." && parent != "/") {
    auto made = createDirectories(parent, mode);
    if (!made) return made;
  }
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return SystemFailure{"mkdir", errno};
  return Written{};
}

std::string parentDirectory(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const auto slash = trimmed.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return trimmed.substr(0, slash);
}

std::string joinPath(const std::string& directory, std::string_view component) {
  if (directory.empty()) return std::string(component);
  std::string result = directory;
  if (result.back() != '/') result += '/';
  result += component;
  return result;
}

}  // namespace vessamire::platform
